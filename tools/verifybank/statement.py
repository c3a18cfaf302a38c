"""The problem as the pupil sees it: the typeset line computed or solved with SymPy and compared
with the problem's `#=` line.

What is compared, from the typeset line's shape and the letters:
  - a calculation (the line ends in `=`): its value; a division of whole numbers whose text
    asks for the remainder (あまり) or the quotient (商) gives that; with "√２＝１.４１４として"
    in the text, the value with that decimal, rounded as far as #= is written;
  - an equation, inequality or system: its real solutions for the letters the #= line answers
    (a pair's keys, a range's letter, the one letter of the line for a value or a set of values,
    the letter a #= expression leaves out when the relation is solved for it), or the
    coefficients that make an equation an identity in its other letter;
  - a function ｙ＝f(χ) whose text asks a question the verifier knows (a derivative, a
    tangent, a rate of change, a slope, an intercept, zeros, a vertex, an axis, extreme values,
    a range): the answer worked out here;
  - an expression: its value when the text gives the letters' values, the remainder or
    quotient of a division of polynomials the text asks for, else only whether #= keeps its
    value (a differing #= is no fault: the text may ask for something else).
The text gives values ("χ＝３のとき", "点（２，５）") and picks solutions (正の, 負の, ０以外,
整数, 自然数, "χ＞０", もう１つ/他の/残りの解, 反例, 個数). A text that asks about the solutions
(解の和, 解の積, α, β, 判別式), another question on a function, or a line with more letters
than the text and #= fix is skipped with a reason. An author's `#式` line gives values and
conditions, or says why there is no comparison (`#式 なし 理由`); see docs/problem-banks.md.
"""

import re

import sympy

from bankcodes import (Parser, CodeError, LETTERS, OPS, same, set_equal, condition_set,
                       parse_solution)


class Verdict:
    """status: 'checked', 'skipped', 'fault' or 'none' (no typeset line);
    kind: what was compared (for the statistics); text: the fault or the reason for a skip."""

    def __init__(self, status, kind, text="", line=0):
        self.status, self.kind, self.text, self.line = status, kind, text, line


class NotMath(Exception):
    pass


def _one(values):
    if len(values) != 1:
        raise NotMath("± in the typeset line")
    return values[0]


def read_statement(codes):
    """('calc', expr) for a line ending in =, ('expr', expr) for a bare expression, or
    ('rel', [relations]) for equations, inequalities and systems ([ or a chain a=b=c)."""
    if "," in codes:
        raise NotMath("a list in the typeset line (a comma)")
    if "..." in codes:
        raise NotMath("a row of dots in the typeset line")
    pieces = codes.split("[")
    if len(pieces) > 2:
        raise NotMath("more than one [")
    rels = []
    for piece in pieces:
        if piece.endswith("=") and not re.search(r"[=<>nm]", piece[:-1]):
            if len(pieces) > 1:
                raise NotMath("a calculation inside a system")
            exprs, r = Parser(piece[:-1]).chain()
            return "calc", _one(exprs[0])
        exprs, r = Parser(piece).chain()
        if not r:
            if len(pieces) > 1:
                raise NotMath("an expression inside a system")
            return "expr", _one(exprs[0])
        values = [_one(e) for e in exprs]
        for k, op in enumerate(r):
            rels.append(OPS[op](values[k], values[k + 1]))
    return "rel", rels


# ------------------------------------------------------------------------- the notes

class Notes:
    def __init__(self):
        self.none = None  # the reason of `#式 なし …`
        self.values = {}  # letter -> value the text gives
        self.equations = []  # further equations (expressions equal to 0)
        self.conditions = []  # inequalities the wanted solutions meet
        self.from_text = False  # the values were read from the text, not from a #式 line


_REL = re.compile(r"(<=|>=|==|!=|=|<|>)")


def _split_top(text):
    out, depth, cur = [], 0, ""
    for ch in text:
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        if ch in ",、" and depth == 0:
            out.append(cur)
            cur = ""
        else:
            cur += ch
    out.append(cur)
    return [p.strip() for p in out if p.strip()]


def _sym(text):
    v = parse_solution(text)
    if isinstance(v, (set, dict)):
        raise ValueError("a set or a pair where a value is expected")
    return sympy.sympify(v)


def read_notes(lines):
    """The record's `#式` lines -> Notes; raises ValueError with a message."""
    notes = Notes()
    for _, text in lines:
        m = re.match(r"^なし[\s\u3000:：]*(.*)$", text)
        if m:
            notes.none = m.group(1).strip() or "no reason given"
            continue
        for piece in _split_top(text):
            parts = _REL.split(piece)
            if len(parts) != 3:
                raise ValueError("write relations like x = 3, y > 0, not %r" % piece)
            left, op, right = _sym(parts[0]), parts[1], _sym(parts[2])
            if op in ("=", "=="):
                if left in LETTERS.values() and right.free_symbols == set():
                    notes.values[left] = right
                else:
                    notes.equations.append(left - right)
            elif op == "!=":
                notes.conditions.append(sympy.Ne(left, right))
            else:
                notes.conditions.append(OPS[op](left, right))
    return notes


# ------------------------------------------------------------------------- comparing

def _fmt(v):
    if isinstance(v, dict):
        return "{" + ", ".join("%s: %s" % (k, v[k]) for k in sorted(v, key=str)) + "}"
    if isinstance(v, (list, tuple, set, frozenset)):
        return "{" + ", ".join(_fmt(x) for x in v) + "}"
    return str(v)


def _is_number(v):
    return isinstance(v, sympy.Basic) and not v.free_symbols and not isinstance(
        v, (sympy.Rel, sympy.And, sympy.Or, sympy.Set))


def _values(sol):
    """The #= line as a list of numbers, or None."""
    if isinstance(sol, (set, frozenset)):
        vals = [sympy.sympify(v) for v in sol]
    elif isinstance(sol, dict) or isinstance(sol, (sympy.Rel, sympy.And, sympy.Or)):
        return None
    else:
        vals = [sympy.sympify(sol)]
    return vals if all(_is_number(v) for v in vals) else None


def _real(v):
    try:
        return sympy.im(sympy.N(v, 30)) == 0 or abs(sympy.im(sympy.N(v, 30))) < 1e-25
    except TypeError:
        return False


SUBSET_WORDS = [
    (re.compile(r"正の"), "positive", lambda v: sympy.N(v) > 0),
    (re.compile(r"負の"), "negative", lambda v: sympy.N(v) < 0),
    (re.compile(r"[０0]以外"), "other than 0", lambda v: not same(v, 0)),
    (re.compile(r"自然数"), "natural", lambda v: _integer(v) and sympy.N(v) > 0),
    (re.compile(r"整数"), "integer", lambda v: _integer(v)),
]
OTHER_ROOT = re.compile(r"(もう|ほかの|他の|残りの|別の)(１つ|1つ|一つ|ひとつ)?の?解|もう(１|1|一|ひと)つ"
                        r"|反例|(１|1|一|ひと)つ(求め|答え|あげ|選)")
COUNT_WORDS = re.compile(r"個数|何個|いくつあ")
DERIVED_WORDS = re.compile(r"解の(和|積|差)|和と積|α|β|判別式")


def _integer(v):
    n = sympy.N(v, 30)
    return abs(n - round(n)) < 1e-20


def _pick(text, rows, env):
    """The solutions the text picks (env(row) gives the row's letters and values); None when
    the text picks none."""
    picked, how = rows, []
    for pattern, name, keep in SUBSET_WORDS:
        if pattern.search(text):
            picked = [r for r in picked if all(keep(v) for v in env(r).values())]
            how.append(name)
    for letter, cond in text_conditions(text):
        picked = [r for r in picked if letter not in env(r) or bool(cond.subs(env(r)))]
        how.append(str(cond))
    return (picked, how) if how else (None, how)


def compare_rows(rows, want, text, describe, env, equal):
    """rows: every solution the line has; want: those #= names. -> (ok, fault)."""
    def same_rows(a, b):
        left = list(b)
        for x in a:
            for k, y in enumerate(left):
                if equal(x, y):
                    del left[k]
                    break
            else:
                return False
        return not left

    if same_rows(rows, want):
        return True, ""
    picked, how = _pick(text, rows, env)
    if picked is not None and same_rows(picked, want):
        return True, ""
    subset = all(any(equal(w, r) for r in rows) for w in want)
    if subset and want and len(want) < len(rows) and OTHER_ROOT.search(text):
        return True, ""
    if COUNT_WORDS.search(text) and len(want) == 1 and not isinstance(want[0], dict) \
            and _is_number(want[0]) and same(want[0], len(rows)):
        return True, ""
    if not rows:
        has = "no real solution"
    elif len(rows) == 1:
        has = "the solution " + _fmt(rows[0])
    else:
        has = "the solutions " + _fmt(rows)
    return False, "the typeset line %s has %s, but #= says %s" % (
        describe, has, _fmt(want[0]) if len(want) == 1 else _fmt(want))


# ------------------------------------------------------------ values the text gives

_LETTER = {"χ": "x", "ｘ": "x", "ｙ": "y", "ａ": "a", "ｂ": "b", "ｃ": "c"}
_DIGITS = "[０-９0-9]+(?:[．.][０-９0-9]+)?"
_NUM = r"[－\-]?(?:[０-９0-9]+分の[０-９0-9]+|√?%s)(?:\s*[＋－]\s*√?%s)*" % (_DIGITS, _DIGITS)
_NOT_AFTER = r"(?<![χｘｙａｂｃ＋－×÷／０-９0-9）)])"
_ASSIGN = re.compile(_NOT_AFTER + r"([χｘｙａｂｃ])(?:座標)?\s*(?:＝|が)\s*(%s)" % _NUM)
_GIVEN_END = re.compile(r"\s*(のとき|です|となる|になる|の点の)")
_GIVEN_JOIN = re.compile(r"\s*[、，,]\s*")
_CONDITION = re.compile(_NOT_AFTER + r"([χｘｙａｂｃ])\s*([＞＜≧≦])\s*(%s)(?![０-９0-9≦≧＜＞])" % _NUM)
_POINT = re.compile(r"点[Ａ-ＺA-Z]?\s*（\s*(%s)\s*[，,、]\s*(%s)\s*）" % (_NUM, _NUM))
_REL_TEXT = {"＞": ">", "＜": "<", "≧": ">=", "≦": "<="}


def text_number(text):
    """A number written in the text (full-width digits, －, √, 「２分の１」) as SymPy."""
    t = text.translate(str.maketrans("０１２３４５６７８９．－＋", "0123456789.-+")).replace(" ", "")
    t = re.sub(r"(\d+)分の(\d+)", r"(\2)/(\1)", t)
    t = re.sub(r"√(\d+(?:\.\d+)?)", r"sqrt(\1)", t)
    return sympy.sympify(parse_solution(t))


def text_values(text):
    """The letters' values the text gives before のとき, です, となる, になる ("χ＝３のとき",
    "ａ＝３、ｂ＝４のとき") and the one point it names ("点（２，５）"): {letter: value}, or
    None when it gives a letter two values."""
    found = list(_ASSIGN.finditer(text))
    accepted = [False] * len(found)
    for i in range(len(found) - 1, -1, -1):
        end = found[i].end()
        if _GIVEN_END.match(text, end):
            accepted[i] = True
        else:
            j = _GIVEN_JOIN.match(text, end)
            if j and i + 1 < len(found) and found[i + 1].start() == j.end() and accepted[i + 1]:
                accepted[i] = True
    values = {}
    points = list(_POINT.finditer(text))
    if len(points) == 1:
        try:
            values = {LETTERS["x"]: text_number(points[0].group(1)),
                      LETTERS["y"]: text_number(points[0].group(2))}
        except Exception:
            return None
    for ok, m in zip(accepted, found):
        if not ok:
            continue
        letter = LETTERS[_LETTER[m.group(1)]]
        try:
            v = text_number(m.group(2))
        except Exception:
            return None
        if letter in values and not same(values[letter], v):
            return None
        values[letter] = v
    return values


def text_conditions(text):
    """Conditions the text puts on a letter ("χ＞０、ｙ＞０ で"): [(letter, relation)]."""
    out = []
    for m in _CONDITION.finditer(text):
        letter = LETTERS[_LETTER[m.group(1)]]
        try:
            out.append((letter, OPS[_REL_TEXT[m.group(2)]](letter, text_number(m.group(3)))))
        except Exception:
            continue
    return out


def _solve_one(eqs, conds, letter):
    """Real solutions of equations and inequalities in one letter: a list, or a SymPy set when
    they are not finitely many; None when SymPy cannot tell."""
    real = sympy.Symbol(letter.name, real=True)
    region = sympy.S.Reals
    for e in eqs:
        s = sympy.solveset(e.subs(letter, real), real, domain=sympy.S.Reals)
        region = sympy.Intersection(region, s)
    for c in conds:
        region = sympy.Intersection(region, c.subs(letter, real).as_set())
    region = sympy.simplify(region) if not isinstance(region, sympy.FiniteSet) else region
    if isinstance(region, sympy.ConditionSet):
        return None
    if isinstance(region, sympy.FiniteSet) or region == sympy.S.EmptySet:
        vals = [v.subs(real, letter) for v in region]
        return [v for v in vals if not v.free_symbols]
    return region


def _lone(rel, letter):
    """The relation is `letter = expression without it` (a function y = …)."""
    if not isinstance(rel, sympy.Eq):
        return False
    for a, b in ((rel.lhs, rel.rhs), (rel.rhs, rel.lhs)):
        if a == letter and letter not in b.free_symbols:
            return True
    return False


def check_relations(rels, sol, text, notes, line, codes):
    describe = codes.replace("[", " and ")
    if len(rels) == 1 and (notes.from_text or not notes.values) and not notes.equations:
        verdict = check_function(rels[0], sol, text, line, describe)
        if verdict is not None:
            return verdict
    rels = [r.subs(notes.values) if notes.values else r for r in rels]
    if any(r in (sympy.true, sympy.false) for r in rels):
        if any(r == sympy.false for r in rels):
            return Verdict("fault", "equation", "the typeset line %s does not hold with %s"
                           % (describe, _fmt(notes.values)), line)
        rels = [r for r in rels if r != sympy.true]
    eqs = [r.lhs - r.rhs for r in rels if isinstance(r, sympy.Eq)] + list(notes.equations)
    conds = [r for r in rels if not isinstance(r, sympy.Eq)]
    letters = set()
    for r in rels:
        letters |= r.free_symbols
    for e in notes.equations:
        letters |= e.free_symbols
    if not letters:
        return Verdict("skipped", "equation", "no letter left to solve for")
    kind = "inequality" if not eqs else "system" if len(rels) > 1 else "equation"
    ordered = sorted(letters, key=str)
    if ROUNDING_WORDS.search(text):
        return Verdict("skipped", kind, "the text asks about rounding")

    # What #= answers.
    if isinstance(sol, dict):
        targets = set(sol)
        if not targets <= letters:
            return Verdict("skipped", kind, "#= names letters the line does not hold")
        others = letters - targets
        if others:
            return _identity(eqs, conds, sol, others, describe, line)
        if len(eqs) < len(targets):
            return Verdict("skipped", kind, "fewer equations than letters: the text fixes the "
                           "rest (a centre, a point…)")
        return _system(eqs, conds, notes, sol, targets, text, describe, line, kind)
    if isinstance(sol, (sympy.Rel, sympy.And, sympy.Or)) and not isinstance(sol, sympy.Eq):
        syms = sol.free_symbols
        if syms != letters or len(syms) != 1:
            return Verdict("skipped", kind, "#= is a condition on %s, the line is in %s"
                           % (_fmt(sorted(syms, key=str)), _fmt(ordered)))
        letter = syms.pop()
        region = _solve_one(eqs, conds + notes.conditions, letter)
        want = condition_set(sol)
        if region is None or want is None:
            return Verdict("skipped", kind, "SymPy cannot solve the line")
        if isinstance(region, list):
            region = sympy.FiniteSet(*[v.subs(letter, sympy.Symbol(letter.name, real=True))
                                       for v in region])
        if region == want or (sympy.simplify(sympy.Complement(region, want)) == sympy.S.EmptySet
                              and sympy.simplify(sympy.Complement(want, region))
                              == sympy.S.EmptySet):
            return Verdict("checked", kind)
        return Verdict("fault", kind, "the typeset line %s gives %s, but #= says %s"
                       % (describe, region, sol), line)
    if isinstance(sol, sympy.Eq):
        return Verdict("skipped", kind, "#= is an equation")
    want = _values(sol)
    if want is None:
        # an expression: the relation solved for the one letter it leaves out
        expr = sympy.sympify(sol)
        missing = letters - expr.free_symbols
        if len(missing) != 1 or not expr.free_symbols <= letters:
            return Verdict("skipped", kind, "#= is an expression in %s, the line is in %s"
                           % (_fmt(sorted(expr.free_symbols, key=str)), _fmt(ordered)))
        letter = missing.pop()
        if len(rels) != 1 or conds or notes.equations:
            return Verdict("skipped", kind, "#= is an expression; the line is no single equation")
        if _lone(rels[0], letter):
            return Verdict("skipped", "function", "a function %s: the text asks about it (a slope, "
                           "an extreme value, an area…)" % describe)
        found = sympy.solve(eqs[0], letter)
        if len(found) == 1 and same(found[0], expr):
            return Verdict("checked", "changed subject")
        if any(same(f, expr) for f in found):
            return Verdict("skipped", "changed subject", "#= is one of several forms %s"
                           % _fmt(found))
        return Verdict("fault", "changed subject", "the typeset line %s solved for %s gives %s, "
                       "but #= says %s" % (describe, letter, _fmt(found) if len(found) != 1
                                           else found[0], expr), line)
    if len(letters) == 1:
        letter = ordered[0]
        if len(rels) == 1 and _lone(rels[0], letter) and not notes.values:
            return Verdict("skipped", kind, "the line gives %s outright" % letter)
        if DERIVED_WORDS.search(text):
            return Verdict("skipped", kind, "the text asks about the solutions (sum, product…)")
        region = _solve_one(eqs, conds + notes.conditions, letter)
        if region is None:
            return Verdict("skipped", kind, "SymPy cannot solve the line")
        if not isinstance(region, list):
            return _range(region, want, text, describe, line, kind, bool(eqs))
        ok, note = compare_rows(region, want, text, describe, lambda v: {letter: v}, same)
        if ok:
            return Verdict("checked", kind)
        return Verdict("fault", kind, note, line)
    # several letters, #= numbers: a determined system answered by one letter's values
    if len(eqs) >= len(letters) and not notes.equations:
        rows = _solve_system(eqs, conds + notes.conditions, ordered)
        if rows is None:
            return Verdict("skipped", kind, "SymPy cannot solve the system")
        for letter in ordered:
            vals = [r[letter] for r in rows]
            if set_equal(vals, want) or (len(set(map(str, vals))) == len(want)
                                          and set_equal(_dedup(vals), want)):
                return Verdict("checked", kind)
        return Verdict("skipped", kind, "#= is no letter's values (the text asks for something "
                       "the solutions give)")
    if len(rels) == 1 and any(_lone(rels[0], v) for v in letters) and not notes.values:
        return Verdict("skipped", "function", "a function %s: the text asks about it (a slope, "
                       "an extreme value, an area…)" % describe)
    return Verdict("skipped", "letters given", "several letters (%s): the text gives the others; "
                   "a #式 line names them" % ", ".join(str(s) for s in ordered))


# ------------------------------------------------------------- questions on a function

_X, _Y = LETTERS["x"], LETTERS["y"]
_FROM_TO = re.compile(r"(?:χ\s*[＝が]\s*)?(%s)\s*(?:秒後|秒)?\s*から\s*(?:χ\s*＝\s*)?(%s)"
                      % (_NUM, _NUM))
_AT = re.compile(r"χ\s*＝\s*(%s)\s*(?:の点|における)|ｆ'\s*（\s*(%s)\s*）" % (_NUM, _NUM))
_INCREASE = re.compile(r"χの増加量が\s*(%s)" % _NUM)
_X_RANGE = re.compile(r"(%s)\s*([≦＜])\s*χ\s*([≦＜])\s*(%s)" % (_NUM, _NUM))


def _x_at(text):
    """The χ of the point the text names ("χ＝２ の点", "点（１、１）", "ｆ'（２）")."""
    m = _AT.search(text)
    if m:
        return text_number(m.group(1) or m.group(2))
    points = list(_POINT.finditer(text))
    if len(points) == 1:
        return text_number(points[0].group(1))
    return None


def _x_range(text):
    m = _X_RANGE.search(text)
    if not m:
        return sympy.S.Reals
    lo, hi = text_number(m.group(1)), text_number(m.group(4))
    return sympy.Interval(lo, hi, m.group(2) == "＜", m.group(3) == "＜")


def _extremes(f, x, kind):
    """The local maxima or minima of f: [values], None when the second derivative cannot tell."""
    d1, d2 = sympy.diff(f, x), sympy.diff(f, x, 2)
    out = []
    for c in sympy.solveset(d1, x, domain=sympy.S.Reals):
        curve = d2.subs(x, c)
        if curve == 0:
            return None
        if (curve < 0) == (kind == "max"):
            out.append(sympy.simplify(f.subs(x, c)))
    return out


def function_answer(f, text, sol):
    """What the text asks about the function y = f(χ): (what, value), or None when the text asks
    nothing the verifier knows."""
    x = _X
    poly = f.is_polynomial(x)
    degree = sympy.degree(f, x) if poly else None
    if "導関数" in text:
        return "has the derivative", sympy.diff(f, x)
    if "接線" in text:
        x0 = _x_at(text)
        if x0 is None:
            return None
        slope = sympy.diff(f, x).subs(x, x0)
        if "傾き" in text:
            return "has a tangent of slope", slope
        return "has the tangent ｙ =", sympy.expand(slope * (x - x0) + f.subs(x, x0))
    if re.search(r"ｆ'", text):
        x0 = _x_at(text)
        return None if x0 is None else ("has f'(%s) =" % x0, sympy.diff(f, x).subs(x, x0))
    if re.search(r"変化の割合|変化率|平均の速さ", text):
        m = _FROM_TO.search(text)
        if m:
            a, b = text_number(m.group(1)), text_number(m.group(2))
            return "changes from χ = %s to %s at the rate" % (a, b), (f.subs(x, b) - f.subs(x, a)) / (b - a)
        if degree == 1:
            return "changes at the rate", sympy.diff(f, x)
        return None
    m = _INCREASE.search(text)
    if m and degree == 1:
        d = text_number(m.group(1))
        return "grows by χ %s at ｙ +" % d, sympy.diff(f, x) * d
    if "傾き" in text and degree == 1 and "χ座標" not in text:
        return "has the slope", sympy.diff(f, x)
    if "切片" in text and "χ切片" not in text and poly:
        return "has the intercept", f.subs(x, 0)
    if re.search(r"χ軸との(共有点|交点)", text) and "χ座標" in text:
        return "meets the χ axis at χ =", sorted(
            sympy.solveset(f, x, domain=sympy.S.Reals), key=lambda v: sympy.N(v)) \
            if isinstance(sympy.solveset(f, x, domain=sympy.S.Reals), sympy.FiniteSet) else None
    if degree == 2:
        a, b = sympy.Poly(f, x).all_coeffs()[:2]
        h = -b / (2 * a)
        vertex = {x: h, _Y: sympy.simplify(f.subs(x, h))}
        if "頂点" in text:
            if "ｙ座標" in text:
                return "has its vertex at ｙ =", vertex[_Y]
            if "χ座標" in text:
                return "has its vertex at χ =", vertex[x]
            return "has the vertex", vertex
        if "軸" in text and "χ軸" not in text and "ｙ軸" not in text:
            return "has the axis χ =", h
    for word, kind in (("極大値", "max"), ("極小値", "min")):
        if word in text:
            found = _extremes(f, x, kind)
            return None if found is None else ("has the local %sima" % kind, found)
    for word, kind in (("最大値", "max"), ("最小値", "min")):
        if word in text:
            from sympy.calculus.util import maximum, minimum
            domain = _x_range(text)
            value = (maximum if kind == "max" else minimum)(f, x, domain)
            return "has on %s the %simum" % (domain, kind), value
    if "変域" in text and isinstance(sol, (sympy.Rel, sympy.And)):
        domain = _x_range(text)
        if domain == sympy.S.Reals:
            return None
        from sympy.calculus.util import function_range
        return "takes on %s the values" % domain, function_range(f, x, domain)
    return None


def check_function(rel, sol, text, line, describe):
    """A question on a function ｙ＝f(χ) the verifier knows (a derivative, a tangent, a rate of
    change, a slope, an intercept, where it meets the χ axis, a vertex, an axis, extreme
    values, a range): None when the line is no such function or the text asks another thing."""
    if not isinstance(rel, sympy.Eq) or rel.free_symbols != {_X, _Y} or not _lone(rel, _Y):
        return None
    f = rel.rhs if rel.lhs == _Y else rel.lhs
    try:
        asked = function_answer(f, text, sol)
    except (ValueError, NotImplementedError, TypeError, ZeroDivisionError):
        return Verdict("skipped", "function", "SymPy could not answer the question on %s"
                       % describe)
    if asked is None or asked[1] is None:
        return None
    what, value = asked
    if isinstance(value, sympy.Set):
        ok = isinstance(sol, (sympy.Rel, sympy.And)) and condition_set(sol) is not None and \
            condition_set(sol) == value.subs(_X, sympy.Symbol("y", real=True))
        if not ok and condition_set(sol) is not None:
            ok = sympy.simplify(sympy.Complement(condition_set(sol), value)) == sympy.S.EmptySet \
                and sympy.simplify(sympy.Complement(value, condition_set(sol))) == sympy.S.EmptySet
    elif isinstance(value, dict):
        ok = isinstance(sol, dict) and set(sol) == set(value) and all(
            same(sol[k], value[k]) for k in value)
    elif isinstance(value, list):
        want = _values(sol)
        ok = want is not None and set_equal(want, value)
    elif isinstance(sol, (set, dict)) or isinstance(sol, (sympy.Rel, sympy.And, sympy.Or)):
        ok = False
    else:
        ok = same(value, sol)
    if ok:
        return Verdict("checked", "function")
    return Verdict("fault", "function", "the function %s %s %s, but #= says %s"
                   % (describe, what, _fmt(value), _fmt(sol) if isinstance(sol, (set, dict))
                      else sol), line)


BIGGEST = re.compile(r"最大|いちばん大きい|一番大きい|もっとも大きい")
SMALLEST = re.compile(r"最小|いちばん小さい|一番小さい|もっとも小さい")


def _range(region, want, text, describe, line, kind, equation):
    """#= against a line that holds on a whole range: the number of whole numbers in it, or
    its biggest or smallest whole number, where the text asks for them."""
    whole = re.search(r"自然数|整数", text)
    if len(want) == 1 and whole:
        natural = whole.group(0) == "自然数"
        lo = sympy.ceiling(region.inf) if region.inf.is_finite else None
        hi = sympy.floor(region.sup) if region.sup.is_finite else None
        if natural:
            lo = max(lo, 1) if lo is not None else 1
        inside = (lambda n: region.contains(n) == sympy.true)
        name = "natural numbers" if natural else "integers"
        got = None
        if COUNT_WORDS.search(text) and lo is not None and hi is not None:
            got = sum(1 for n in range(int(lo), int(hi) + 1) if inside(n))
            what = "holds for %d %s" % (got, name)
        elif BIGGEST.search(text) and hi is not None:
            got = next((n for n in range(int(hi), int(hi) - 3, -1) if inside(n)), None)
            what = "has the biggest of its %s %s" % (name, got)
        elif SMALLEST.search(text) and lo is not None:
            got = next((n for n in range(int(lo), int(lo) + 3) if inside(n)), None)
            what = "has the smallest of its %s %s" % (name, got)
        if got is not None:
            if same(want[0], got):
                return Verdict("checked", kind)
            return Verdict("fault", kind, "the typeset line %s %s, but #= says %s"
                           % (describe, what, want[0]), line)
    if not equation:
        return Verdict("skipped", kind, "the line holds on a range; the text asks for a number "
                       "in it")
    return Verdict("fault", kind, "the typeset line %s has the solutions %s, but #= says %s"
                   % (describe, region, _fmt(want)), line)


def _dedup(vals):
    out = []
    for v in vals:
        if not any(same(v, w) for w in out):
            out.append(v)
    return out


def _solve_system(eqs, conds, letters):
    try:
        found = sympy.solve(eqs, letters, dict=True)
    except (NotImplementedError, ValueError):
        return None
    rows = []
    for f in found:
        if set(f) != set(letters) or any(v.free_symbols for v in f.values()):
            return None
        if not all(_real(v) for v in f.values()):
            continue
        if all(bool(c.subs(f)) for c in conds):
            rows.append(f)
    return rows


def _system(eqs, conds, notes, sol, targets, text, describe, line, kind):
    letters = sorted(targets, key=str)
    rows = _solve_system(eqs, conds + notes.conditions, letters)
    if rows is None:
        return Verdict("skipped", kind, "SymPy cannot solve the system for every letter")
    if DERIVED_WORDS.search(text):
        return Verdict("skipped", kind, "the text asks about the solutions")

    def equal(a, b):
        return all(same(a[k], b[k]) for k in letters)

    ok, note = compare_rows(rows, [sol], text, describe, lambda r: r, equal)
    if ok:
        return Verdict("checked", kind)
    return Verdict("fault", kind, note, line)


def _identity(eqs, conds, sol, others, describe, line):
    """#= gives some letters; the line holds for every value of the others (an identity):
    the coefficients fix the letters #= names."""
    if len(eqs) != 1 or conds:
        return Verdict("skipped", "identity", "#= names some letters of a system; the text "
                       "fixes the others")
    num = sympy.numer(sympy.together(eqs[0]))
    try:
        coeffs = sympy.Poly(sympy.expand(num), *sorted(others, key=str)).coeffs()
    except sympy.PolynomialError:
        return Verdict("skipped", "identity", "not a polynomial identity")
    targets = sorted(sol, key=str)
    found = sympy.solve(coeffs, targets, dict=True)
    if len(found) != 1 or set(found[0]) != set(targets):
        return Verdict("skipped", "letters given", "not an identity in %s: the text gives more "
                       "(a solution, a point…)" % ", ".join(str(s) for s in sorted(others, key=str)))
    if all(same(found[0][k], sol[k]) for k in targets):
        return Verdict("checked", "identity")
    return Verdict("fault", "identity", "the typeset line %s holds for every %s only with %s, "
                   "but #= says %s" % (describe, ", ".join(str(s) for s in sorted(others, key=str)),
                                       _fmt(found[0]), _fmt(sol)), line)


_APPROX = re.compile(r"√\s*([０-９0-9]+)\s*[＝=]\s*(%s)\s*として" % _DIGITS)


def text_approximations(text):
    """The roots the text lets the pupil replace by decimals ("√３＝１.７３２として")."""
    out = {}
    for m in _APPROX.finditer(text):
        try:
            out[sympy.sqrt(text_number(m.group(1)))] = text_number(m.group(2))
        except Exception:
            continue
    return out


def approximately(value, want, text):
    """The value with the text's approximations, rounded as far as #= is written."""
    approx = text_approximations(text)
    if not approx or value.free_symbols:
        return False
    v = sympy.expand(value).subs(approx)
    if same(v, want):
        return True
    if not want.is_Rational:
        return False
    step = sympy.Integer(1)
    while (want / step).q != 1 and step > sympy.Rational(1, 10 ** 12):
        step /= 10
    return abs(sympy.N(v - want, 30)) <= step / 2


REMAINDER = re.compile(r"^(\d+)/(\d+)$")
ROUNDING_WORDS = re.compile(r"四捨五入|がい数|概数|およそ|見積|切り捨て|切り上げ|上から")


def check_calculation(value, sol, text, notes, line, codes):
    calc = codes[:-1]
    if notes.values:
        value = value.subs(notes.values)
    want = _values(sol)
    if want is None:
        if isinstance(sol, (set, dict)) or isinstance(sol, (sympy.Rel, sympy.And, sympy.Or)):
            return Verdict("skipped", "calculation", "#= is not a value")
        want = [sympy.sympify(sol)]  # an expression: a calculation in letters
    if len(want) != 1:
        return Verdict("skipped", "calculation", "#= names several values")
    m = REMAINDER.match(calc)
    if m and "あまり" in text:
        a, b = int(m.group(1)), int(m.group(2))
        if b and same(want[0], a % b):
            return Verdict("checked", "calculation")
        return Verdict("fault", "calculation", "the remainder of %s is %d, but #= says %s"
                       % (calc, a % b, want[0]), line)
    if m and "商" in text:
        a, b = int(m.group(1)), int(m.group(2))
        if b and same(want[0], a // b):
            return Verdict("checked", "calculation")
    if same(value, want[0]) or approximately(value, want[0], text):
        return Verdict("checked", "calculation")
    if ROUNDING_WORDS.search(text) and not value.free_symbols:
        return Verdict("skipped", "calculation", "the text asks for a rounded value")
    return Verdict("fault", "calculation", "the typeset calculation %s gives %s, but #= says %s"
                   % (codes, value, want[0]), line)


DIVISION = re.compile(r"^\((.+)\)/\((.+)\)$")


def check_expression(value, sol, text, notes, line, codes):
    if notes.values:
        v = value.subs(notes.values)
        want = _values(sol)
        if want is None or len(want) != 1 or v.free_symbols:
            return Verdict("skipped", "values given", "#= is not the expression's value")
        if same(v, want[0]):
            return Verdict("checked", "values given")
        return Verdict("fault", "values given", "the typeset expression %s with %s is %s, but #= "
                       "says %s" % (codes, _fmt(notes.values), v, want[0]), line)
    if isinstance(sol, (set, dict)) or isinstance(sol, (sympy.Rel, sympy.And, sympy.Or)):
        return Verdict("skipped", "expression", "an expression; #= is no value")
    m = DIVISION.match(codes)
    if m and re.search(r"余り|あまり|商", text):
        p, q = (_one(Parser(part).chain()[0][0]) for part in m.groups())
        letters = sorted((p.free_symbols | q.free_symbols), key=str)
        if len(letters) == 1:
            quo, rem = sympy.div(p, q, letters[0])
            got = rem if re.search(r"余り|あまり", text) else quo
            if same(got, sol):
                return Verdict("checked", "division")
            return Verdict("fault", "division", "the division %s gives the %s %s, but #= says %s"
                           % (codes, "remainder" if got is rem else "quotient", got, sol), line)
    try:
        if same(value, sol) or approximately(value, sympy.sympify(sol), text):
            return Verdict("checked", "expression")
    except (TypeError, ValueError):
        pass
    return Verdict("skipped", "expression", "an expression without =: the text asks about it")


def check_statement(rec, sol):
    """The verdict on one record whose #= line reads as sol."""
    lines = rec.typeset
    if not lines:
        return Verdict("none", "plain text")
    try:
        notes = read_notes(rec.notes)
    except Exception as e:  # SymPy raises many kinds
        return Verdict("fault", "note", "the #式 line cannot be read: %s" % e,
                       rec.notes[0][0] if rec.notes else rec.line)
    if notes.none is not None:
        return Verdict("skipped", "author", "#式 なし: " + notes.none)
    text = "".join(t for _, t in rec.texts())
    given = ""
    if not notes.values and not notes.equations:
        notes.values = text_values(text) or {}
        notes.from_text = bool(notes.values)
        if notes.values:
            given = " (with %s from the text)" % ", ".join(
                "%s = %s" % (k, notes.values[k]) for k in sorted(notes.values, key=str))
    read = []
    for line, codes in lines:
        try:
            read.append((line, codes) + read_statement(codes))
        except (CodeError, NotMath) as e:
            continue  # a line that is no mathematics (a list, a shown number)
        except (TypeError, ZeroDivisionError) as e:
            return Verdict("skipped", "unreadable", "typeset line %s: %s" % (codes, e))
    if not read:
        return Verdict("skipped", "not mathematics", "the typeset line is no calculation, "
                       "equation or expression (a list, dots…)")
    kinds = set(r[2] for r in read)
    try:
        if kinds == {"rel"}:
            rels = [rel for r in read for rel in r[3]]
            codes = "[".join(r[1] for r in read)
            verdict = check_relations(rels, sol, text, notes, read[0][0], codes)
        elif len(read) != 1:
            return Verdict("skipped", "two lines", "two typeset lines of different kinds")
        else:
            line, codes, kind, value = read[0]
            if kind == "calc":
                verdict = check_calculation(value, sol, text, notes, line, codes)
            else:
                verdict = check_expression(value, sol, text, notes, line, codes)
        if verdict.status == "fault":
            verdict.text += given
        elif verdict.status == "checked" and notes.values and verdict.kind in (
                "equation", "system", "inequality"):
            verdict.kind = "values given"
        return verdict
    except (NotImplementedError, TypeError, ValueError, AttributeError) as e:
        return Verdict("skipped", "sympy", "SymPy could not compare: %s" % e)
