#!/usr/bin/env python3
"""Verify ＴＡＬＯＲＩＸ problem banks with SymPy.

usage: tools/verifybank/verifybank.py [--groups N] [--stats] [--skipped] [--grades]
                                      [--explanations] [--quiet-warnings] PATH...

PATH is a bank source file (content/MON31/MON7.DAT) or a folder of them
(content/MON31: every MON<n>.DAT in it). Files are UTF-8 source banks.

Every problem carries its solution in a comment line `#= ...` right after the
empty line that ends its answers. The verifier checks:
  - every right answer (value -1) equals the solution;
  - every wrong answer that costs hit points (value >= 1) can be read and
    differs from the solution;
  - wrong answers that cost 0 are hints (a form the problem does not want) and
    may equal the solution or be unreadable;
  - no code string is listed twice in one problem;
  - every problem has its `#= ` line;
  - the problem as the pupil sees it: a typeset calculation (ending in =) is
    computed, a typeset equation, inequality or system is solved, and the
    result must agree with the #= line (see statement.py for what is compared
    and when a problem is skipped; a `#式` line helps where the text gives
    values or picks solutions);
  - no plain line refers to data the problem does not show (前の問題, 前の表,
    上の表, つぎの式 without a typeset line …).
It warns about layouts that read wrongly (a root at the start of a denominator
that goes on after it, a fraction under a root) and about powers and roots said
in words (２乗, ルート) in a problem whose answers type them.

Output: one line `path:line: message` per fault (`path:line: warning: ...` for
warnings); exit status 1 when there is a fault, 0 otherwise.

  --groups N        also require the files MON1.DAT .. MON<N>.DAT in each folder
  --stats           print the counts: files, problems, answers, the statements
                    checked and skipped (with the reasons), the explanations
  --skipped         list every problem whose statement was not compared, and why
  --grades          require one `#学年 X` line before the first problem of each
                    bank, X one of 小5 小6 中1 中2 中3 高1 高2 高3
  --explanations    require a `#解説 ...` line directly after each `#=` line that
                    fits the review notebook (3 rows of 24 columns) in code page 932
  --quiet-warnings  leave out the warnings
  --judge TALORIX   also ask the game's own judge (the talorix program) about every listed
                    answer and the natural forms of every solution; fail where it and SymPy
                    disagree, or where a natural form of a right answer would cost hit points

Solution lines use SymPy syntax: `#= 56`, `#= 3/4`, `#= 2*sqrt(3)`,
`#= x**2 + 8*x + 15`, `#= {2, 3}` (a set of solutions), `#= {x: 4, y: 3}`
(a pair), `#= x >= -3`, `#= (-1 < x) & (x < 5)`, `#= (x <= -2) | (x >= 3)`.
See docs/problem-banks.md.
"""

import os
import re
import sys

try:
    import sympy  # noqa: F401
except ImportError:  # pragma: no cover
    sys.stderr.write("verifybank: needs SymPy (Debian package python3-sympy)\n")
    sys.exit(2)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bankcodes import (CodeError, Parser, read_answer, read_item, same, equal_to_solution,  # noqa: E402,F401
                       parse_solution, layout_warnings, Mismatch)
from bankfile import read_bank  # noqa: E402
import statement  # noqa: E402
import wording  # noqa: E402


class Options:
    def __init__(self):
        self.groups = 0
        self.stats = False
        self.quiet = False
        self.grades = False
        self.explanations = False
        self.skipped = False


class Stats:
    def __init__(self):
        self.files = self.problems = self.right = self.wrong = self.hints = 0
        self.explained = 0
        self.statement = {}  # status -> {kind or reason: count}

    def count(self, verdict):
        table = self.statement.setdefault(verdict.status, {})
        key = verdict.kind if verdict.status != "skipped" else verdict.kind + ": " + _reason(verdict.text)
        table[key] = table.get(key, 0) + 1

    def lines(self):
        out = ["%d files, %d problems, %d right answers, %d wrong answers, %d hints (cost 0)"
               % (self.files, self.problems, self.right, self.wrong, self.hints)]
        checked = self.statement.get("checked", {})
        faults = self.statement.get("fault", {})
        skipped = self.statement.get("skipped", {})
        none = sum(self.statement.get("none", {}).values())
        out.append("statements: %d checked against #=%s, %d disagree, %d skipped, %d without a "
                   "typeset line" % (sum(checked.values()),
                                     " (%s)" % _table(checked) if checked else "",
                                     sum(faults.values()), sum(skipped.values()), none))
        for key in sorted(skipped, key=lambda k: (-skipped[k], k)):
            out.append("  skipped %4d  %s" % (skipped[key], key))
        out.append("explanations: %d of %d problems" % (self.explained, self.problems))
        return out


def _reason(text):
    # one line per kind of reason: the letters and lines named in it are left out
    text = re.sub(r"\(([^()]*)\)", "(…)", text)
    text = re.sub(r"\{[^{}]*\}", "{…}", text)
    text = re.sub(r"#式 なし: .*", "#式 なし", text)
    text = re.sub(r"a function .*: ", "a function y = …: ", text)
    text = re.sub(r"the line gives \w outright", "the line gives the letter outright", text)
    text = re.sub(r"typeset line .*: ", "typeset line: ", text)
    return text


def _table(d):
    return ", ".join("%s %d" % (k, d[k]) for k in sorted(d, key=lambda k: (-d[k], k)))


def check_answers(path, rec, sol, faults):
    """Every listed answer against the #= line."""
    for line, code, value, _ in rec.answers:
        if value != -1 and value < 1:
            continue  # a hint: form only, may be anything
        try:
            items = read_answer(code)
        except CodeError as e:
            faults.append((path, line, "answer %s cannot be read: %s" % (code, e)))
            continue
        try:
            equal = equal_to_solution(items, sol)
        except Exception as e:
            faults.append((path, line, "answer %s cannot be compared: %s" % (code, e)))
            continue
        if value == -1 and not equal:
            faults.append((path, line, "right answer %s does not equal the solution %s"
                           % (code, rec.solution)))
        elif value >= 1 and equal:
            faults.append((path, line, "wrong answer %s equals the solution %s "
                           "(mark it right, or 0 if only its form is unwanted)"
                           % (code, rec.solution)))


def check_listing(path, rec, faults, warnings, stats):
    """Layouts, duplicates and the counts of the answer list."""
    for line, code in rec.typeset:
        for w in layout_warnings(code):
            warnings.append((path, line, w))
    seen = {}
    for line, code, value, _ in rec.answers:
        if code in seen:
            faults.append((path, line, "answer %s listed twice (first on line %d)"
                           % (code, seen[code])))
        else:
            seen[code] = line
        if value == -1:
            stats.right += 1
        elif value >= 1:
            stats.wrong += 1
        else:
            stats.hints += 1
        for w in layout_warnings(code):
            warnings.append((path, line, w))


def check_bank(path, faults, warnings, stats, options=None, skipped=None):
    options = options or Options()
    bank = read_bank(path, faults)
    stats.files += 1
    if options.grades:
        for line, msg in wording.grade_faults(bank):
            faults.append((path, line, msg))
    for rec in bank.records:
        stats.problems += 1
        check_listing(path, rec, faults, warnings, stats)
        for line, msg in wording.references(rec):
            faults.append((path, line, msg))
        for line, msg in wording.power_words(rec):
            warnings.append((path, line, msg))
        if rec.explanation is not None:
            stats.explained += 1
        if options.explanations:
            for line, msg in wording.explanation_faults(rec):
                faults.append((path, line, msg))
        if rec.solution is None:
            faults.append((path, rec.line, "problem without a solution line (#= ...)"))
            continue
        try:
            sol = parse_solution(rec.solution)
        except Exception as e:  # SymPy raises many kinds
            faults.append((path, rec.solution_line, "solution line cannot be read: %s" % e))
            continue
        check_answers(path, rec, sol, faults)
        verdict = statement.check_statement(rec, sol)
        stats.count(verdict)
        if verdict.status == "fault":
            faults.append((path, verdict.line or rec.line, verdict.text))
        elif verdict.status == "skipped" and skipped is not None:
            skipped.append((path, rec.line, verdict.text))
    return bank


def cross_check_bank(talorix, path, faults):
    """The game's own judge against SymPy, for one bank (see judgecheck.py)."""
    import judgecheck
    records = read_bank(path, []).records
    solutions = {}
    for rec in records:
        try:
            solutions[id(rec)] = parse_solution(rec.solution) if rec.solution else None
        except Exception:
            solutions[id(rec)] = None
    try:
        judgecheck.cross_check(talorix, path, records, solutions, equal_to_solution, read_answer, faults)
    except (OSError, RuntimeError, ValueError) as e:
        faults.append((path, 0, "the game's judge could not be asked: %s" % e))


def bank_files(folder):
    names = []
    for name in os.listdir(folder):
        m = re.fullmatch(r"MON(\d+)\.DAT", name, re.IGNORECASE)
        if m:
            names.append((int(m.group(1)), name))
    return [os.path.join(folder, n) for _, n in sorted(names)]


USAGE = ("usage: verifybank.py [--groups N] [--stats] [--skipped] [--grades] [--explanations] "
         "[--quiet-warnings] [--judge TALORIX] PATH...")


def main(argv):
    args = argv[1:]
    o = Options()
    talorix = None
    paths = []
    while args:
        a = args.pop(0)
        if a in ("-h", "--help"):
            print(__doc__.strip())
            return 0
        if a == "--groups":
            if not args or not args[0].isdigit():
                sys.stderr.write("verifybank: --groups needs a number\n")
                return 2
            o.groups = int(args.pop(0))
        elif a == "--stats":
            o.stats = True
        elif a == "--quiet-warnings":
            o.quiet = True
        elif a == "--grades":
            o.grades = True
        elif a == "--explanations":
            o.explanations = True
        elif a == "--skipped":
            o.skipped = True
        elif a == "--judge":
            if not args:
                sys.stderr.write("verifybank: --judge needs the talorix program\n")
                return 2
            talorix = args.pop(0)
        elif a.startswith("-"):
            sys.stderr.write("verifybank: unknown option %s (see --help)\n" % a)
            return 2
        else:
            paths.append(a)
    if not paths:
        sys.stderr.write(USAGE + "\n")
        return 2
    faults, warnings, stats, skipped = [], [], Stats(), []
    for p in paths:
        if os.path.isdir(p):
            files = bank_files(p)
            for g in range(1, o.groups + 1):
                if not os.path.exists(os.path.join(p, "MON%d.DAT" % g)):
                    faults.append((os.path.join(p, "MON%d.DAT" % g), 0, "file missing"))
        elif os.path.exists(p):
            files = [p]
        else:
            faults.append((p, 0, "no such file or folder"))
            continue
        for f in files:
            check_bank(f, faults, warnings, stats, o, skipped)
            if talorix:
                cross_check_bank(talorix, f, faults)
    if not o.quiet:
        for path, line, msg in warnings:
            print("%s:%d: warning: %s" % (path, line, msg))
    if o.skipped:
        for path, line, msg in skipped:
            print("%s:%d: skipped: %s" % (path, line, msg))
    for path, line, msg in faults:
        print("%s:%d: %s" % (path, line, msg))
    if o.stats or faults:
        for line in stats.lines():
            print(line)
        print("%d faults, %d warnings" % (len(faults), len(warnings)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
