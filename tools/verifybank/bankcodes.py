"""Answer codes read as mathematics, and the comparison of values with SymPy.

The code strings are the ones the pupil types and the typeset lines show: `k3k2k` is 2/3 (the
denominator first), `r5r` is the square root of 5, `x2j` is x squared, `p` is plus-or-minus.
"""

import sympy
from sympy.parsing.sympy_parser import parse_expr, standard_transformations, rationalize

X, Y, A, B, C = sympy.symbols("x y a b c")
LETTERS = {"x": X, "y": Y, "a": A, "b": B, "c": C}
CODES = set("0123456789+-p*/()xyabc=<>nm,.rjk[")
RELATIONS = {"=": "==", "<": "<", ">": ">", "n": "<=", "m": ">="}


class CodeError(Exception):
    pass


# ---------------------------------------------------------------- answer codes

class Parser:
    """Reads one line of answer codes (no comma, no [) into a chain of
    expressions joined by relations. A value is a list of branches, since ±
    splits one expression into two."""

    def __init__(self, text):
        self.s = text
        self.i = 0
        self.root_depth = 0
        self.frac_depth = 0

    def peek(self):
        return self.s[self.i] if self.i < len(self.s) else ""

    def take(self):
        c = self.peek()
        self.i += 1
        return c

    def chain(self):
        exprs = [self.expr()]
        rels = []
        while self.peek() in RELATIONS and self.peek():
            rels.append(RELATIONS[self.take()])
            exprs.append(self.expr())
        if self.i < len(self.s):
            raise CodeError("unexpected code %r" % self.peek())
        return exprs, rels

    def expr(self, stop=""):
        c = self.peek()
        if c in ("+", "-", "p") and c:
            self.take()
            first = self.term()
            if c == "-":
                values = [-v for v in first]
            elif c == "p":
                values = [v for v in first] + [-v for v in first]
            else:
                values = first
        else:
            values = self.term()
        while self.peek() in ("+", "-", "p") and self.peek():
            op = self.take()
            right = self.term()
            if op == "+":
                values = [a + b for a in values for b in right]
            elif op == "-":
                values = [a - b for a in values for b in right]
            else:
                values = [a + b for a in values for b in right] + \
                         [a - b for a in values for b in right]
        return values

    def starts_factor(self, c):
        # inside a root the next r closes it; inside a fraction a k ends the part
        if c == "r":
            return self.root_depth == 0
        if c == "k":
            return self.frac_depth == 0
        return c != "" and (c.isdigit() or c in "xyabc(.")

    def term(self):
        values = self.power()
        while True:
            c = self.peek()
            if c == "*":
                self.take()
                right = self.power()
                values = [a * b for a in values for b in right]
            elif c == "/":
                # a divisor written as a monomial (12a2jb/4a) is divided by as a whole
                self.take()
                right = self.power()
                while self.starts_factor(self.peek()):
                    more = self.power()
                    right = [a * b for a in right for b in more]
                if any(b == 0 for b in right):
                    raise CodeError("division by zero")
                values = [a / b for a in values for b in right]
            elif self.starts_factor(c):
                right = self.power()
                values = [a * b for a in values for b in right]
            else:
                return values

    def power(self):
        start = self.i
        values, was_integer = self.factor()
        # A whole number right before a fraction of whole numbers is a mixed number.
        if was_integer and self.frac_depth == 0 and self.peek() == "k":
            frac, simple = self.fraction()
            if simple:
                return [v + f for v in values for f in frac]
            return [v * f for v in values for f in frac]
        return values

    def number_token(self):
        start = self.i
        while self.peek().isdigit() or self.peek() == ".":
            self.i += 1
        text = self.s[start:self.i]
        if self.peek() == "j":
            # the digit before j is an exponent
            if len(text) < 2 or not text[-1].isdigit():
                self.i -= 1 if text else 0
                return None
            self.i -= 1
            text = text[:-1]
        if text.count(".") > 1 or text.startswith(".") or text.endswith("."):
            raise CodeError("malformed number %r" % text)
        return text

    def factor(self):
        c = self.peek()
        if c.isdigit() or c == ".":
            text = self.number_token()
            if text is None:
                raise CodeError("power j without a base")
            value = sympy.Rational(text)
            base = [value]
            integer = "." not in text
        elif c in LETTERS:
            self.take()
            base, integer = [LETTERS[c]], False
        elif c == "(":
            self.take()
            inner = self.expr()
            if self.take() != ")":
                raise CodeError("parenthesis not closed")
            base, integer = inner, False
        elif c == "r":
            self.take()
            if self.root_depth:
                raise CodeError("root inside a root")
            self.root_depth += 1
            inner = self.expr()
            self.root_depth -= 1
            nxt = self.peek()
            if nxt == "r":
                self.take()
            elif nxt != "":
                raise CodeError("root not closed before %r" % nxt)
            base, integer = [sympy.sqrt(v) for v in inner], False
        elif c == "k":
            base, _ = self.fraction()
            integer = False
        elif c == "":
            raise CodeError("answer ends where a number is expected")
        else:
            raise CodeError("unexpected code %r" % c)
        # exponent: a digit 2, 3 or 4 followed by j
        while self.peek().isdigit() and self.i + 1 < len(self.s) and self.s[self.i + 1] == "j":
            e = int(self.take())
            self.take()
            if e not in (2, 3, 4):
                raise CodeError("exponent %d cannot be typed (only 2, 3, 4)" % e)
            base = [b ** e for b in base]
            integer = False
        if self.peek() == "j":
            raise CodeError("power j without an exponent digit")
        return base, integer

    def fraction(self):
        """k denominator k numerator k; returns (values, both parts whole numbers)."""
        if self.take() != "k":
            raise CodeError("fraction expected")
        self.frac_depth += 1
        d0 = self.i
        den = self.expr()
        d_text = self.s[d0:self.i]
        if self.take() != "k":
            raise CodeError("fraction: the denominator is not closed with k")
        n0 = self.i
        num = self.expr()
        n_text = self.s[n0:self.i]
        if self.peek() != "k":
            raise CodeError("fraction not closed (k denominator k numerator k)")
        self.take()
        self.frac_depth -= 1
        if any(d == 0 for d in den):
            raise CodeError("fraction with denominator 0")
        simple = d_text.isdigit() and n_text.isdigit()
        return [n / d for n in num for d in den], simple


def read_item(text):
    """One comma-free, bracket-free piece: ('rel', exprs, rels)."""
    if text == "":
        raise CodeError("empty part of the answer")
    exprs, rels = Parser(text).chain()
    return exprs, rels


def read_answer(code):
    """The answer's code string (q already a comma) as a list of items."""
    bad = sorted(set(c for c in code if c not in CODES))
    if bad:
        raise CodeError("characters that are no codes: %s" % " ".join(bad))
    lines = code.split("[")
    if len(lines) > 2:
        raise CodeError("more than one [")
    items = []
    for line in lines:
        for piece in line.split(","):
            items.append(read_item(piece))
    return items


# ------------------------------------------------------------------- comparing

def same(a, b):
    a, b = sympy.sympify(a), sympy.sympify(b)
    d = a - b
    if d == 0:
        return True
    if not d.free_symbols:
        try:
            if abs(sympy.N(d, 60)) > sympy.Rational(1, 10 ** 40):
                return False
        except TypeError:
            pass
    d = sympy.expand(d)
    if d == 0:
        return True
    return sympy.simplify(d) == 0


class Mismatch(Exception):
    """The answer's shape does not fit the solution's (it is not equal)."""


def as_value(item):
    exprs, rels = item
    if not rels:
        return exprs[0]
    if rels == ["=="] and len(exprs[0]) == 1 and exprs[0][0] in LETTERS.values():
        return exprs[1]
    raise Mismatch("not a value")


def as_assignment(item):
    exprs, rels = item
    if rels == ["=="] and len(exprs[0]) == 1 and exprs[0][0] in LETTERS.values() \
            and len(exprs[1]) == 1:
        return exprs[0][0], exprs[1][0]
    raise Mismatch("not an equation letter = value")


OPS = {"==": sympy.Eq, "<": sympy.Lt, ">": sympy.Gt, "<=": sympy.Le, ">=": sympy.Ge}


def as_condition(items):
    parts = []
    for exprs, rels in items:
        if not rels or any(len(e) != 1 for e in exprs):
            raise Mismatch("not a relation")
        conj = [OPS[r](exprs[k][0], exprs[k + 1][0]) for k, r in enumerate(rels)]
        parts.append(sympy.And(*conj))
    return sympy.Or(*parts)


def condition_set(cond):
    syms = cond.free_symbols
    if len(syms) != 1:
        return None
    sym = syms.pop()
    real = sympy.Symbol(sym.name, real=True)
    return sympy.Intersection(cond.subs(sym, real).as_set(), sympy.S.Reals)


def equal_to_solution(items, sol):
    """True when the answer's items mean the solution."""
    try:
        if isinstance(sol, dict):
            got = {}
            for item in items:
                k, v = as_assignment(item)
                if k in got:
                    return False
                got[k] = v
            if set(got) != set(sol):
                return False
            return all(same(got[k], sol[k]) for k in sol)
        if isinstance(sol, (set, frozenset, sympy.FiniteSet)):
            want = list(sol)
            got = []
            for item in items:
                got.extend(as_value(item))
            return set_equal(got, want)
        if isinstance(sol, (sympy.Rel, sympy.And, sympy.Or)) and not isinstance(sol, sympy.Eq):
            cond = as_condition(items)
            a, b = condition_set(cond), condition_set(sol)
            if a is None or b is None:
                return cond == sol or sympy.simplify(sympy.Equivalent(cond, sol)) == sympy.true
            return a == b or sympy.simplify(sympy.Complement(a, b)) == sympy.EmptySet \
                and sympy.simplify(sympy.Complement(b, a)) == sympy.EmptySet
        if isinstance(sol, sympy.Eq):
            if len(items) != 1:
                return False
            exprs, rels = items[0]
            if rels != ["=="] or len(exprs[0]) != 1 or len(exprs[1]) != 1:
                return False
            d1 = exprs[0][0] - exprs[1][0]
            d2 = sol.lhs - sol.rhs
            return same(d1, d2) or same(d1, -d2)
        if len(items) != 1:
            return False
        values = as_value(items[0])
        if len(values) != 1:
            return False
        return same(values[0], sol)
    except Mismatch:
        return False


def set_equal(got, want):
    left = list(want)
    for g in got:
        for k, w in enumerate(left):
            if same(g, w):
                del left[k]
                break
        else:
            # an answer may name the same root twice only if the solution does
            return False
    return not left


# ----------------------------------------------------------------- the layout

def layout_warnings(code):
    """Structures that the typeset picture shows in a misleading way."""
    out = []
    state = []  # stack of 'den', 'num', 'root'
    i = 0
    while i < len(code):
        c = code[i]
        if c == "k":
            if state and state[-1] == "den":
                state[-1] = "num"
            elif state and state[-1] == "num":
                state.pop()
            else:
                if "root" in state:
                    out.append("a fraction under a root does not typeset; write the root in the fraction")
                state.append("den")
                if i + 1 < len(code) and code[i + 1] == "r":
                    end = code.find("r", i + 2)
                    if end != -1 and end + 1 < len(code) and code[end + 1] != "k":
                        out.append("a root at the start of a denominator that goes on after it "
                                   "reads as one root over the whole denominator; write the root last")
        elif c == "r":
            if state and state[-1] == "root":
                state.pop()
            else:
                state.append("root")
        i += 1
    return out


def parse_solution(text):
    local = dict(LETTERS)
    local.update({"sqrt": sympy.sqrt, "Rational": sympy.Rational, "oo": sympy.oo,
                  "Eq": sympy.Eq})
    sol = parse_expr(text, local_dict=local,
                     transformations=standard_transformations + (rationalize,))
    if isinstance(sol, (set, frozenset)):
        sol = set(sympy.sympify(v) for v in sol)
    elif isinstance(sol, dict):
        sol = {sympy.sympify(k): sympy.sympify(v) for k, v in sol.items()}
    elif isinstance(sol, (list, tuple)):
        raise ValueError("write a set {…} or a pair {x: …, y: …}, not a list")
    return sol
