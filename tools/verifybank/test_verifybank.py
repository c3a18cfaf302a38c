#!/usr/bin/env python3
"""The verifier's own tests: fixture banks with known faults, and a table of code strings."""

import contextlib
import io
import os
import re
import sys
import tempfile
import unittest

import sympy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import verifybank  # noqa: E402
import bankfile  # noqa: E402
import statement  # noqa: E402
import wording  # noqa: E402


def run(*args):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        rc = verifybank.main(["verifybank.py"] + list(args))
    return rc, out.getvalue()


class Fixtures(unittest.TestCase):
    def test_good_bank_passes(self):
        rc, out = run(os.path.join(HERE, "fixtures", "good.DAT"))
        self.assertEqual(rc, 0, out)
        self.assertEqual(out, "")

    def test_each_fault_caught(self):
        path = os.path.join(HERE, "fixtures", "faults.DAT")
        rc, out = run(path)
        self.assertEqual(rc, 1)
        expected = [
            (10, "wrong answer 85.0 equals the solution"),      # a right answer marked wrong
            (21, "right answer 45 does not equal the solution"),  # a wrong answer marked right
            (33, "answer 54 listed twice"),                       # a duplicate
            (44, "answer 6+ cannot be read"),                     # an unparsable code string
            (48, "problem without a solution line"),
            (60, "warning: a root at the start of a denominator"),
        ]
        for line, text in expected:
            self.assertIn("%s:%d: %s" % (path, line, text), out)
        self.assertIn("6 faults", out)

    def test_missing_group_file_and_comment_read_as_answer(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "MON1.DAT"), "w", encoding="utf-8") as f:
                f.write("m1\ntつぎの計算\np\ng11+11=\na\n30,3,3,3\n22,-1,正解\n#= 22\n")
            rc, out = run("--groups", "2", d)
        self.assertEqual(rc, 1)
        self.assertIn("MON2.DAT:0: file missing", out)
        self.assertIn("MON1.DAT:8: a comment line right after the answers", out)


def verdicts(name):
    bank = bankfile.read_bank(os.path.join(HERE, "fixtures", name), [])
    return [statement.check_statement(r, verifybank.parse_solution(r.solution))
            for r in bank.records]


def write(d, name, text):
    path = os.path.join(d, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


PROBLEM = "m1\ntつぎの計算\np\ng11+11=\na\n30,3,3,3\n22,-1,正解\n\n#= 22\n"


class Statements(unittest.TestCase):
    """The problem as the pupil sees it, against the #= line."""

    def test_agreeing_statements_are_checked_or_skipped_with_a_reason(self):
        want = {
            "statements.DAT": [("checked", "calculation"), ("checked", "calculation"),
                               ("checked", "equation"), ("checked", "equation"),
                               ("checked", "system"), ("checked", "system"),
                               ("checked", "inequality"), ("checked", "changed subject"),
                               ("checked", "identity"), ("checked", "values given")],
            "statements2.DAT": [("checked", "values given"), ("checked", "values given"),
                                ("checked", "calculation"), ("checked", "division"),
                                ("skipped", "equation"), ("checked", "equation"),
                                ("skipped", "function"), ("checked", "equation"),
                                ("skipped", "author"), ("skipped", "function"),
                                ("checked", "inequality")],
        }
        for name, expected in want.items():
            got = verdicts(name)
            self.assertEqual(len(got), len(expected), name)
            for k, (v, (status, kind)) in enumerate(zip(got, expected)):
                with self.subTest(bank=name, problem=k + 1):
                    self.assertEqual((v.status, v.kind), (status, kind), v.text)
                    if status == "skipped":
                        self.assertTrue(v.text)

    def test_each_disagreement_caught(self):
        path = os.path.join(HERE, "fixtures", "statement_faults.DAT")
        rc, out = run(path)
        self.assertEqual(rc, 1)
        expected = [
            (5, "the typeset line kx-1k4k=2 has the solution 3, but #= says 9"),
            (17, "the typeset calculation 37+48= gives 85, but #= says 75"),
            (28, "the typeset line x2j=3x has the solutions {0, 3}, but #= says 3"),
            (38, "has the solutions {{x: -1/2, y: 1/2}, {x: 3, y: 4}}, but #= says {x: 3, y: 4}"),
            (48, "the typeset expression 5(x+3) with {x: 2} is 25, but #= says 20 (with x = 2 "
                 "from the text)"),
            (64, "the #式 line cannot be read"),
            (69, "the typeset line 3<rar<4 holds for 6 natural numbers, but #= says 7"),
        ]
        for line, text in expected:
            self.assertRegex(out, re.escape("%s:%d: " % (path, line)) + ".*" + re.escape(text))
        self.assertIn("7 faults", out)

    def test_questions_on_a_function(self):
        got = verdicts("functions.DAT")
        self.assertEqual([v.status for v in got], ["checked"] * 8 + ["fault"] * 2,
                         [v.text for v in got])
        path = os.path.join(HERE, "fixtures", "functions.DAT")
        rc, out = run(path)
        self.assertIn("%s:86: the function y=x3j-3x has the local maxima {2}, but #= says -2"
                      % path, out)
        self.assertIn("%s:96: the function y=x2j-2x-3 meets the χ axis at χ = {-1, 3}, but #= "
                      "says 3" % path, out)

    def test_stats_and_skipped_list(self):
        rc, out = run("--stats", "--skipped", os.path.join(HERE, "fixtures", "statements2.DAT"))
        self.assertEqual(rc, 0, out)
        self.assertIn("statements: 7 checked against #=", out)
        self.assertIn("4 skipped", out)
        self.assertIn("statements2.DAT:83: skipped: #式 なし: 解の比から決まる", out)
        self.assertIn("skipped    1  author: #式 なし", out)

    def test_text_values_and_conditions(self):
        cases = [
            ("χ＝４のときの、式の値", {"x": 4}),
            ("ａ＝３、ｂ＝－４のときの値", {"a": 3, "b": -4}),
            ("χ＝２分の１のとき", {"x": sympy.Rational(1, 2)}),
            ("χ＝√３＋１のとき", {"x": sympy.sqrt(3) + 1}),
            ("χが７のとき、８χの値", {"x": 7}),
            ("グラフが点（２，５）を通ります", {"x": 2, "y": 5}),
            ("χ＝３のときｙ＝１２です", {"x": 3, "y": 12}),
            ("χ＋ｙ＝５、χｙ＝３のとき", {}),  # no single letter
            ("χ＝１ を解にもつとき", {}),  # not a given value
        ]
        for text, want in cases:
            with self.subTest(text=text):
                got = statement.text_values(text)
                self.assertEqual({str(k): v for k, v in got.items()}, want)
        self.assertIsNone(statement.text_values("χ＝４のときｙ＝６です。χ＝１０のとき"))
        conds = statement.text_conditions("χ＞０、ｙ≧－２ で")
        self.assertEqual([str(c) for _, c in conds], ["x > 0", "y >= -2"])

    def test_inequalities_that_hold_on_a_range(self):
        cases = [
            ("下の不等式をみたす最大の整数χは？", "3x-2<7", "2", "checked"),
            ("下の不等式をみたす最大の整数χは？", "3x-2<7", "3", "fault"),
            ("下の不等式をみたす最小の自然数χは？", "2x>5", "3", "checked"),
            ("下の不等式をみたすいちばん小さい整数は？", "-2x<5", "-2", "checked"),
            ("下の不等式をみたすχを１つ答えよう。", "2x>5", "4", "skipped"),
            ("不等式をとこう。", "2x>5", "x > 5/2", "checked"),
            ("不等式をとこう。", "2x>5", "x > 5", "fault"),
        ]
        for text, codes, sol, status in cases:
            with self.subTest(text=text, sol=sol):
                rec = bankfile.Record(1)
                rec.upper.t, rec.lower.g = (2, text), (4, codes)
                v = statement.check_statement(rec, verifybank.parse_solution(sol))
                self.assertEqual(v.status, status, v.text)

    def test_values_in_two_steps(self):
        cases = [
            ("ｙはχに比例し、χ＝４のときｙ＝６です。χ＝１０のときのｙの値は？", "y=ax", "15", "checked"),
            ("ｙはχに比例し、χ＝－６のときｙ＝９です。ｙ＝－１２となるχの値は？", "y=ax", "8", "checked"),
            ("ｙはχに反比例し、χ＝４のときｙ＝３です。χ＝６のときのｙの値は？", "y=kxkak", "2",
             "checked"),
            ("ｙはχに反比例し、χ＝４のときｙ＝３です。χ＝６のときのｙの値は？", "y=kxkak", "3",
             "fault"),
        ]
        for text, codes, sol, status in cases:
            with self.subTest(text=text, sol=sol):
                rec = bankfile.Record(1)
                rec.upper.t, rec.lower.g = (2, text), (4, codes)
                v = statement.check_statement(rec, verifybank.parse_solution(sol))
                self.assertEqual((v.status, v.kind), (status, "values given"), v.text)

    def test_division_by_a_monomial_and_a_mixed_number(self):
        for codes, value in [("12a2jb/4a", "3*a*b"), ("4a*3ab/6b", "2*a**2"),
                             ("2k4k1k/1k2k1k", "3/2"), ("72/x", "72/x")]:
            with self.subTest(codes=codes):
                kind, got = statement.read_statement(codes)
                self.assertTrue(verifybank.same(got, verifybank.parse_solution(value)))


class Wording(unittest.TestCase):
    def test_references_and_power_words(self):
        path = os.path.join(HERE, "fixtures", "wording.DAT")
        rc, out = run(path)
        self.assertEqual(rc, 1)
        self.assertIn("%s:5: 「前の問題」 refers to data the problem does not show" % path, out)
        self.assertIn("%s:16: 「上の表」 refers to data" % path, out)
        self.assertIn("%s:29: 「つぎの式」 points at a formula said in words" % path, out)
        self.assertIn("%s:60: warning: 「２乗」 in words while the answers use powers (j)" % path,
                      out)
        self.assertIn("3 faults, 1 warnings", out)

    def test_grade_tag(self):
        cases = [
            ("#学年 中2\n" + PROBLEM, None),
            ("#学年　高3\n# comment\n" + PROBLEM, None),
            (PROBLEM, "1: no #学年 line"),
            ("#学年 中４\n" + PROBLEM, "1: #学年 中４ is none of"),
            ("#学年 大1\n" + PROBLEM, "1: #学年 大1 is none of"),
            ("#学年 中1\n#学年 中2\n" + PROBLEM, "2: a second #学年 line (the first is on line 1)"),
            (PROBLEM + "#学年 中1\n", "10: the #学年 line belongs before the first problem"),
        ]
        with tempfile.TemporaryDirectory() as d:
            for k, (text, fault) in enumerate(cases):
                with self.subTest(case=k):
                    path = write(d, "MON%d.DAT" % (k + 1), text)
                    rc, out = run("--grades", path)
                    if fault is None:
                        self.assertEqual(rc, 0, out)
                    else:
                        self.assertIn("%s:%s" % (path, fault), out)
                    # without the switch the tag is not required
                    self.assertEqual(run(path)[0], 0)

    def test_explanations(self):
        path = os.path.join(HERE, "fixtures", "explanations.DAT")
        rc, out = run("--explanations", path)
        self.assertEqual(rc, 1)
        expected = [
            (24, "no #解説 line directly after the #= line"),
            (36, "an explanation line belongs directly after the problem's #= line"),
            (47, "the explanation takes 4 rows of the notebook"),
            (58, "characters code page 932 does not hold: − (U+2212)"),
        ]
        for line, text in expected:
            self.assertIn("%s:%d: %s" % (path, line, text), out)
        self.assertIn("5 faults", out)
        self.assertEqual(run(path)[0], 0)  # the rule waits for its switch

    def test_notebook_rows(self):
        a = "あ"
        cases = [
            (a * 24, 1), (a * 25, 2), (a * 24 + "。", 1), (a * 24 + "」。", 2),
            (a * 23 + "「" + a, 2), ("x" * 48, 1), ("x" * 49, 2), (a * 72, 3), (a * 72 + "。", 3),
            (a * 73, 4), ("ｱ" * 48, 1),
        ]
        for text, rows in cases:
            with self.subTest(text=text):
                self.assertEqual(len(wording.notebook_rows(text)), rows)
        self.assertEqual(wording.notebook_rows(a * 24 + "。い"), [a * 24 + "。", "い"])
        # a run of closing characters takes the character before it to the next row
        self.assertEqual(wording.notebook_rows(a * 23 + "い」。う"), [a * 23, "い」。う"])

    def test_rows_hang_what_the_game_hangs(self):
        source = os.path.join(HERE, "..", "..", "src", "text", "textutil.cpp")
        with open(source, encoding="utf-8") as f:
            m = re.search(r'kClosing = QStringLiteral\("([^"]*)"\)', f.read())
        self.assertIsNotNone(m, "the notebook's closing characters")
        self.assertEqual(set(wording.NO_ROW_START), set(m.group(1)))


class JudgeWiring(unittest.TestCase):
    """The cross-check with the game's judge runs over a bank's records (a stand-in judge that
    reads nothing as the solution, so every right answer is named)."""

    def test_cross_check_reaches_every_right_answer(self):
        with tempfile.TemporaryDirectory() as d:
            stub = write(d, "judge", "#!%s\nimport sys\nfor line in sys.stdin:\n"
                         "    print('不正解\\t別の値\\t')\n" % sys.executable)
            os.chmod(stub, 0o755)
            path = os.path.join(HERE, "fixtures", "good.DAT")
            rc, out = run("--judge", stub, path)
        self.assertEqual(rc, 1, out)
        self.assertIn("%s:8: the game's judge does not read the right answer k5k3k" % path, out)


class Codes(unittest.TestCase):
    EQUAL = [
        ("85", "85"), ("-8", "-8"), ("0.08", "2/25"), ("k3k2k", "2/3"), ("-k2k1k", "-1/2"),
        ("k2k-1k", "-1/2"), ("3k6k5k", "23/6"), ("-1k2k1k", "-3/2"), ("x=5", "5"),
        ("2r3r", "2*sqrt(3)"), ("2r3", "2*sqrt(3)"), ("k2kr3rk", "sqrt(3)/2"),
        ("kr3rk6k", "2*sqrt(3)"), ("k1+r3rk2k", "sqrt(3) - 1"),
        ("1pr5r", "{1 + sqrt(5), 1 - sqrt(5)}"), ("x=1pr5", "{1 + sqrt(5), 1 - sqrt(5)}"),
        ("x2j+8x+15", "x**2 + 8*x + 15"), ("(x-3)2j", "x**2 - 6*x + 9"),
        ("2(x+2)(x-2)", "2*x**2 - 8"), ("32j", "9"), ("-32j", "-9"), ("(-3)2j", "9"),
        ("xm-3", "x >= -3"), ("-3nx", "x >= -3"), ("-1<x<5", "(-1 < x) & (x < 5)"),
        ("x=2,3", "{2, 3}"), ("3,2", "{2, 3}"), ("xn-2,xm3", "(x <= -2) | (x >= 3)"),
        ("x=4[y=3", "{x: 4, y: 3}"), ("y=3[x=4", "{x: 4, y: 3}"), ("x=4,y=3", "{x: 4, y: 3}"),
        ("y=2x+3", "2*x + 3"), ("p3", "{3, -3}"), ("3.14*2*2", "12.56"), ("12/4", "3"),
        ("3a2jb", "3*a**2*b"),
    ]
    DIFFERENT = [
        ("75", "85"), ("k10k3k", "3/5"), ("x=2", "{2, 3}"), ("x=3[y=4", "{x: 4, y: 3}"),
        ("xn-3", "x >= -3"), ("x>-3", "x >= -3"), ("r3+1", "sqrt(3) + 1"),
        ("x2j-16", "x**2 - 8*x + 16"), ("2,3", "{2, 3, 4}"), ("3k6k5k", "3*5/6"),
    ]
    UNREADABLE = ["k5k3", "k2kr2", "2j", "x=", "(x+1", "1..2", "xj", "x5j", "6+", "1,2[3[4", "a#"]

    def test_equal(self):
        for code, sol in self.EQUAL:
            with self.subTest(code=code):
                items = verifybank.read_answer(code)
                self.assertTrue(verifybank.equal_to_solution(items, verifybank.parse_solution(sol)))

    def test_different(self):
        for code, sol in self.DIFFERENT:
            with self.subTest(code=code):
                items = verifybank.read_answer(code)
                self.assertFalse(verifybank.equal_to_solution(items, verifybank.parse_solution(sol)))

    def test_unreadable(self):
        for code in self.UNREADABLE:
            with self.subTest(code=code):
                with self.assertRaises(verifybank.CodeError):
                    verifybank.read_answer(code)

    def test_layout_warnings(self):
        self.assertTrue(verifybank.layout_warnings("kr3r-1k2k"))
        self.assertFalse(verifybank.layout_warnings("k1+r3rk2k"))
        self.assertFalse(verifybank.layout_warnings("kr3rk6k"))
        self.assertTrue(verifybank.layout_warnings("rk2k1kr"))


if __name__ == "__main__":
    unittest.main()
