"""Reading a bank source file (UTF-8) into records, as the game's loader reads it, together with
the authors' comment lines that belong to each record (`#=`, `#解説`, `#式`) and the file's
`#学年` tags."""

import re


class Part:
    """One part (upper or lower) of a problem: its last typeset and last plain line."""

    def __init__(self):
        self.g = None  # (line number, codes) of the last g line; q already a comma
        self.t = None  # (line number, text) of the last t line

    def shown(self):
        """What the battle window shows: the typeset line when it is not empty, else the plain
        line. ('g'|'t'|None, line number, text)."""
        if self.g and self.g[1]:
            return ("g", self.g[0], self.g[1])
        if self.t:
            return ("t", self.t[0], self.t[1])
        return (None, 0, "")


class Record:
    def __init__(self, line):
        self.line = line
        self.upper = Part()
        self.lower = Part()
        self.answers = []  # (line number, code, value, message)
        self.solution = None
        self.solution_line = None
        self.explanation = None  # (line number, text) of the #解説 line right after #=
        self.notes = []  # (line number, text) of #式 lines
        self.stray = []  # (line number, message) comment lines out of place

    @property
    def typeset(self):
        """The typeset lines the pupil sees, (line number, codes), upper part first."""
        out = []
        for part in (self.upper, self.lower):
            kind, line, text = part.shown()
            if kind == "g":
                out.append((line, text))
        return out

    def texts(self):
        """The plain lines the pupil sees (a plain line hidden by a typeset line left out)."""
        out = []
        for part in (self.upper, self.lower):
            kind, line, text = part.shown()
            if kind == "t":
                out.append((line, text))
        return out

    def all_texts(self):
        """Every plain line of the record, shown or not (for words an author wrote)."""
        return [p.t for p in (self.upper, self.lower) if p.t]


class Bank:
    def __init__(self, path):
        self.path = path
        self.records = []
        self.grades = []  # (line number, value, before the first record)


GRADE_TAG = "#学年"
EXPLANATION_TAG = "#解説"
NOTE_TAG = "#式"


def tag_text(line, tag):
    """The text after a comment tag (one blank, ASCII or full-width, may follow it)."""
    rest = line[len(tag):]
    return rest.strip(" \u3000\t")


def _value(field):
    try:
        return round(float(field.strip() or 0))
    except ValueError:
        m = re.match(r"\s*[-+]?\d*\.?\d*", field)
        try:
            return round(float(m.group(0)))
        except ValueError:
            return 0


def read_bank(path, faults):
    """Reads one bank; faults of the file's shape go to faults as (path, line, message)."""
    bank = Bank(path)
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except (OSError, UnicodeDecodeError) as e:
        faults.append((path, 0, "cannot read the file as UTF-8: %s" % e))
        return bank
    lines = [l[:-1] if l.endswith("\r") else l for l in lines]
    records = bank.records
    n = 0
    current = None
    last_solution = None  # the index of the line after the last #= line

    def at(k):
        return lines[k] if k < len(lines) else None

    while n < len(lines):
        line = lines[n]
        if line.startswith("#="):
            if current is None or current.solution_line is not None:
                faults.append((path, n + 1, "solution line without a problem before it"))
            else:
                current.solution_line = n + 1
                current.solution = line[2:].strip()
                last_solution = n + 1
            n += 1
            continue
        if line.startswith(GRADE_TAG):
            bank.grades.append((n + 1, tag_text(line, GRADE_TAG), not records))
            n += 1
            continue
        if line.startswith(EXPLANATION_TAG):
            if current is not None and n == last_solution and current.explanation is None:
                current.explanation = (n + 1, tag_text(line, EXPLANATION_TAG))
            elif current is not None:
                current.stray.append((n + 1, "an explanation line belongs directly after the "
                                      "problem's #= line"))
            else:
                faults.append((path, n + 1, "an explanation line before the first problem"))
            n += 1
            continue
        if line.startswith(NOTE_TAG):
            if current is not None:
                current.notes.append((n + 1, tag_text(line, NOTE_TAG)))
            else:
                faults.append((path, n + 1, "a #式 line before the first problem"))
            n += 1
            continue
        if not line[:1] in ("m", "M"):
            n += 1
            continue
        current = Record(n + 1)
        records.append(current)
        n += 1
        # sections 1 and 2
        for end, part in (("p", current.upper), ("a", current.lower)):
            while n < len(lines) and lines[n][:1].lower() != end:
                c = lines[n][:1].lower()
                if c == "g":
                    part.g = (n + 1, lines[n][1:].replace("q", ",", 1))
                elif c == "t":
                    part.t = (n + 1, lines[n][1:])
                n += 1
            n += 1
        if n >= len(lines):
            faults.append((path, current.line, "problem not complete"))
            break
        n += 1  # numbers line
        for _ in range(10):
            line = at(n)
            if line is None or len(line) < 5:
                break
            parts = line.split(",", 2)
            if line.startswith("#"):
                faults.append((path, n + 1, "a comment line right after the answers is read as "
                               "an answer; leave an empty line before it"))
            if len(parts) < 3:
                faults.append((path, n + 1, "answer line without two commas"))
                parts += [""] * (3 - len(parts))
            current.answers.append((n + 1, parts[0].replace("q", ",", 1), _value(parts[1]),
                                    parts[2]))
            n += 1
    return bank
