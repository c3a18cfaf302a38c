"""Cross-check of the game's own judge with SymPy (used by verifybank.py --judge TALORIX).

The game reads an answer's codes as mathematics to know a right answer typed in a form the bank
did not list (`talorix --judge`). For every problem this module
  - asks the game about every listed answer and fails where the game and SymPy disagree on
    whether the answer means the solution;
  - types the solution in the natural forms a pupil would (values with or without x=, in either
    order; a pair in either order, with [ or a comma, or as a point; a range in either order or
    mirrored; a coefficient written before its letter or root) and fails where the game would
    take hit points for one of them.
"""

import subprocess

import sympy

X, Y, A, B, C = sympy.symbols("x y a b c")
CODE_OF = {X: "x", Y: "y", A: "a", B: "b", C: "c"}


class NoCodes(Exception):
    """The value has no code string a pupil could type (π, a logarithm …)."""


def _integer(n):
    return str(int(n))


def _fraction(p, q, inside=""):
    """k q k p(inside) k: the engine's fraction, denominator first."""
    return "k%sk%s%sk" % (q, p, inside)


def codes(expr, coefficient_first=False):
    """A code string for a SymPy value, as a pupil would type it."""
    expr = sympy.sympify(expr)
    if expr.is_Integer:
        return _integer(expr)
    if expr.is_Rational:
        p, q = int(expr.p), int(expr.q)
        return ("-" if p < 0 else "") + _fraction(abs(p), q)
    if expr in CODE_OF:
        return CODE_OF[expr]
    if expr.is_Pow:
        base, e = expr.as_base_exp()
        if e == sympy.Rational(1, 2) and base.is_Integer and base > 0:
            return "r%sr" % base
        if e.is_Integer and 2 <= int(e) <= 4 and base in CODE_OF:
            return "%s%dj" % (CODE_OF[base], int(e))
        if e.is_Integer and 2 <= int(e) <= 4 and base.is_Add:
            return "(%s)%dj" % (codes(base, coefficient_first), int(e))
        raise NoCodes(str(expr))
    if expr.is_Mul:
        coeff, rest = expr.as_coeff_Mul()
        if rest == 1:
            return codes(coeff)
        body = "".join(_factor(f, coefficient_first) for f in sympy.Mul.make_args(rest))
        sign = "-" if coeff < 0 else ""
        coeff = abs(coeff)
        if coeff == 1:
            return sign + body
        if coeff.is_Integer:
            return sign + _integer(coeff) + body
        p, q = int(coeff.p), int(coeff.q)
        if coefficient_first:
            return sign + "(" + _fraction(p, q) + ")" + body
        return sign + _fraction("" if p == 1 else p, q, body)
    if expr.is_Add:
        out = ""
        for k, term in enumerate(sympy.Add.make_args(expr)):
            t = codes(term, coefficient_first)
            if k and not t.startswith("-"):
                out += "+"
            out += t
        return out
    raise NoCodes(str(expr))


def _factor(f, coefficient_first):
    t = codes(f, coefficient_first)
    return "(" + t + ")" if f.is_Add else t


def _values_forms(values, letter):
    vals = list(values)
    forms = []
    for order in (vals, list(reversed(vals))):
        plain = [codes(v) for v in order]
        forms.append(",".join(plain))
        forms.append(",".join(letter + "=" + p for p in plain))
    return forms


def _relation_codes(rel):
    ops = {sympy.StrictLessThan: "<", sympy.LessThan: "n",
           sympy.StrictGreaterThan: ">", sympy.GreaterThan: "m"}
    mirror = {"<": ">", "n": "m", ">": "<", "m": "n"}
    op = ops.get(type(rel))
    if op is None:
        raise NoCodes(str(rel))
    lhs, rhs = codes(rel.lhs), codes(rel.rhs)
    return [lhs + op + rhs, rhs + mirror[op] + lhs]


def _chain(conj):
    """-2 < x < 3 from And(-2 < x, x < 3): both ways round."""
    parts = list(conj.args)
    if len(parts) != 2:
        raise NoCodes(str(conj))
    lows, highs = [], []
    for rel in parts:
        # normalise to "bound op x" or "x op bound"
        sym = list(rel.free_symbols)
        if len(sym) != 1:
            raise NoCodes(str(rel))
        s = sym[0]
        if rel.rhs == s:
            rel = rel.reversed
        if rel.lhs != s:
            raise NoCodes(str(rel))
        if isinstance(rel, (sympy.StrictGreaterThan, sympy.GreaterThan)):
            lows.append(("<" if isinstance(rel, sympy.StrictGreaterThan) else "n", rel.rhs, s))
        else:
            highs.append(("<" if isinstance(rel, sympy.StrictLessThan) else "n", rel.rhs, s))
    if len(lows) != 1 or len(highs) != 1:
        raise NoCodes(str(conj))
    (lo_op, lo, s), (hi_op, hi, _) = lows[0], highs[0]
    up = codes(lo) + lo_op + CODE_OF[s] + hi_op + codes(hi)
    down = codes(hi) + {"<": ">", "n": "m"}[hi_op] + CODE_OF[s] + {"<": ">", "n": "m"}[lo_op] + codes(lo)
    return [up, down]


def natural_forms(sol, letter="x"):
    """Code strings a pupil might type for the solution; [] where none can be made. `letter`
    is the unknown of a list of values."""
    try:
        if isinstance(sol, dict):
            keys = list(sol)
            if len(keys) != 2:
                return []
            a, b = keys
            ea, eb = CODE_OF[a] + "=" + codes(sol[a]), CODE_OF[b] + "=" + codes(sol[b])
            forms = [ea + "[" + eb, eb + "[" + ea, ea + "," + eb]
            if set(keys) == {X, Y}:
                forms.append("(" + codes(sol[X]) + "," + codes(sol[Y]) + ")")
            return forms
        if isinstance(sol, (set, frozenset, sympy.FiniteSet)):
            return _values_forms(sol, letter) if len(sol) >= 2 else []
        if isinstance(sol, sympy.Or):
            pieces = []
            for arg in sol.args:
                pieces.append(_relation_codes(arg) if isinstance(arg, sympy.Rel) else _chain(arg))
            if len(pieces) != 2:
                return []
            (a1, a2), (b1, b2) = pieces
            return [a1 + "," + b1, b1 + "," + a1, a2 + "," + b2, a1 + "," + b2]
        if isinstance(sol, sympy.And):
            return _chain(sol)
        if isinstance(sol, sympy.Rel) and not isinstance(sol, sympy.Eq):
            return _relation_codes(sol)
        if isinstance(sol, sympy.Eq):
            return [codes(sol.lhs) + "=" + codes(sol.rhs), codes(sol.rhs) + "=" + codes(sol.lhs)]
        value = sympy.sympify(sol)
        forms = [codes(value)]
        try:
            first = codes(value, coefficient_first=True)
            if first not in forms:
                forms.append(first)
        except NoCodes:
            pass
        return forms
    except (NoCodes, TypeError, ValueError, AttributeError):
        return []


def _readings(code):
    """The answer, then the same written more plainly: a repeated value once, "value = letter"
    turned round (SymPy's reading takes neither as the solution, the game's judge does)."""
    pieces = code.split(",")
    seen = []
    for p in pieces:
        if "=" in p and p.count("=") == 1:
            left, right = p.split("=")
            if right in CODE_OF.values() and left not in CODE_OF.values():
                p = right + "=" + left
        if p not in seen:
            seen.append(p)
    out = [code]
    for form in (",".join(seen), ",".join(dict.fromkeys(
            p[2:] if len(p) > 2 and p[1] == "=" and p[0] in CODE_OF.values() else p for p in seen))):
        if form not in out:
            out.append(form)
    return out


def judge(talorix, bank_path, queries):
    """Runs `talorix --judge BANK -` on (problem, codes) pairs; returns one
    (verdict, value, meaning) per query."""
    if not queries:
        return []
    text = "".join("%d\t%s\n" % (p, c) for p, c in queries)
    run = subprocess.run([talorix, "--judge", bank_path, "-"], input=text.encode("utf-8"),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    lines = run.stdout.decode("utf-8").splitlines()
    if len(lines) != len(queries):
        raise RuntimeError("talorix --judge answered %d lines for %d questions: %s"
                           % (len(lines), len(queries), run.stderr.decode("utf-8", "replace")))
    out = []
    for line in lines:
        parts = line.split("\t")
        out.append((parts + ["", "", ""])[:3])
    return out


def cross_check(talorix, path, records, solutions, equal_to_solution, read_answer, faults):
    """solutions: record → parsed SymPy solution (or None). Appends (path, line, message)."""
    queries, about = [], []
    for n, rec in enumerate(records, start=1):
        sol = solutions.get(id(rec))
        if sol is None:
            continue
        for line, code, value, _ in rec.answers:
            cas = None  # SymPy cannot read it: nothing to compare
            for reading in _readings(code):
                try:
                    cas = cas or equal_to_solution(read_answer(reading), sol)
                except Exception:
                    pass
            queries.append((n, code))
            about.append(("listed", line, code, value, cas))
        listed = set(code for _, code, _, _ in rec.answers)
        letter = "x"
        for _, code, value, _ in rec.answers:
            if value == -1 and len(code) > 1 and code[1] == "=" and code[0] in "xyabc":
                letter = code[0]
                break
        for form in natural_forms(sol, letter):
            if form in listed:
                continue
            queries.append((n, form))
            about.append(("form", rec.line, form, None, True))
    for (kind, line, code, value, cas), (verdict, same, meaning) in zip(about, judge(talorix, path, queries)):
        if kind == "listed":
            if cas is None or same == "読めない" and value not in (-1,):
                continue
            game = same == "同値"
            if value == -1 and not game:
                faults.append((path, line, "the game's judge does not read the right answer %s as the "
                               "solution (%s: %s)" % (code, same, meaning)))
            elif value != -1 and cas != game and same != "読めない":
                faults.append((path, line, "the game's judge and SymPy disagree on %s: SymPy %s, the game %s (%s)"
                               % (code, "equal" if cas else "not equal", same, meaning)))
        elif verdict not in ("正解", "形ちがい"):
            faults.append((path, line, "the right answer typed as %s would cost hit points (%s: %s %s)"
                           % (code, verdict, same, meaning)))
