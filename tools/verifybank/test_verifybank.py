#!/usr/bin/env python3
"""The verifier's own tests: fixture banks with known faults, and a table of code strings."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import verifybank  # noqa: E402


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
