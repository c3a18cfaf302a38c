"""Rules on the words of a bank: references to data a problem does not show, powers and roots
said in words, the `#学年` tag and the `#解説` line that must fit the review notebook."""

import re

# Data of another problem, or pictures: a battle starts a group at any problem and shows no
# table or figure, so these are faults wherever they stand.
ELSEWHERE = re.compile(
    r"前の(問題|問い|表|式|図|グラフ|調べ|答え|結果|データ|記録|例)|前問|さっきの|先ほどの|上の問題"
    r"|(上|下|右|左)の(表|図)|(右|左)のグラフ")
# A formula named ahead ("つぎの式"): the part below must show it, typeset, or as a plain line
# where the codes cannot show it (log, sin, a letter as exponent, capital letters). A root can
# always be typeset, so a plain line that says ルート does not show the formula.
FORMULA_AHEAD = re.compile(
    r"(つぎ|次|下)の(式|計算|方程式|連立方程式|不等式|等式|関数|比例|反比例|グラフ)")
ROOT_IN_WORDS = re.compile(r"ルート")


def references(rec):
    """[(line, message)] for the record's plain lines that refer to what it does not show."""
    out = []
    has_typeset = bool(rec.typeset)
    below = rec.lower.shown()
    for line, text in rec.all_texts():
        m = ELSEWHERE.search(text)
        if m:
            out.append((line, "「%s」 refers to data the problem does not show (battles pose "
                        "problems in any order, and no table or figure is shown)" % m.group(0)))
            continue
        m = FORMULA_AHEAD.search(text)
        if not m or has_typeset:
            continue
        if rec.upper.t is None or line != rec.upper.t[0] or below[0] != "t":
            out.append((line, "「%s」, but no part below shows a formula" % m.group(0)))
        elif ROOT_IN_WORDS.search(below[2]):
            out.append((below[1], "「%s」 points at a formula said in words; typeset it"
                        % m.group(0)))
    return out


# A power or root said in words: a digit, letter or 何 before 乗, or ルート.
POWER_WORDS = re.compile(r"[0-9０-９a-zａ-ｚχｘｎ何]乗|ルート")


def power_words(rec):
    """[(line, message)] when the text says powers or roots in words while the answers use them."""
    codes = "".join(code for _, code, _, _ in rec.answers)
    uses = [name for code, name in (("j", "powers (j)"), ("r", "roots (r)")) if code in codes]
    if not uses:
        return []
    out = []
    for line, text in rec.all_texts():
        m = POWER_WORDS.search(text)
        if m:
            out.append((line, "「%s」 in words while the answers use %s: show it in the typeset "
                        "line" % (m.group(0), " and ".join(uses))))
    return out


GRADES = ("小5", "小6", "中1", "中2", "中3", "高1", "高2", "高3")


def grade_faults(bank):
    """[(line, message)]: exactly one `#学年 X` before the first record, X one of GRADES."""
    out = []
    if not bank.grades:
        return [(1, "no #学年 line (one of %s) before the first problem" % " ".join(GRADES))]
    for line, value, before in bank.grades:
        if not before:
            out.append((line, "the #学年 line belongs before the first problem"))
        elif value not in GRADES:
            out.append((line, "#学年 %s is none of %s (ASCII digits)" % (value, " ".join(GRADES))))
    if len(bank.grades) > 1:
        out.append((bank.grades[1][0], "a second #学年 line (the first is on line %d)"
                    % bank.grades[0][0]))
    return out


def bank_grade(bank):
    """The bank's grade when it is tagged rightly, else None."""
    if len(bank.grades) == 1 and bank.grades[0][2] and bank.grades[0][1] in GRADES:
        return bank.grades[0][1]
    return None


# The review notebook: rows of 24 columns, three rows. A full-width character takes one column,
# a half-width one half. Rows break as the game's WrapRows breaks them (src/text/textutil.cpp):
# no row begins with a closing character; one such character after a full row hangs at its end,
# a run of two or more makes the row break one character earlier.
NOTEBOOK_COLUMNS = 24
NOTEBOOK_ROWS = 3
NO_ROW_START = "。、，．・：；！？」』）］｝〕〉》】…‥ー～.,:;!?)]}"


def half_width(ch):
    return ch < "\u0080" or "\uff61" <= ch <= "\uff9f"


def notebook_rows(line, columns=NOTEBOOK_COLUMNS):
    """The rows the notebook shows the text in."""
    n = len(line)
    if n == 0:
        return [line]
    room = 2 * columns  # in half columns

    def half(c):
        return 1 if half_width(c) else 2

    rows, i = [], 0
    while i < n:
        nxt, used = i, 0  # the first character that does not fit
        while nxt < n and (nxt == i or used + half(line[nxt]) <= room):
            used += half(line[nxt])
            nxt += 1
        if nxt >= n:
            rows.append(line[i:])
            break
        end = nxt
        if line[nxt] in NO_ROW_START:
            if nxt + 1 >= n or line[nxt + 1] not in NO_ROW_START:
                end = nxt + 1  # hangs at the end of the full row
            else:
                k = nxt - 1  # the run moves down with the character before it
                while k > i and line[k] in NO_ROW_START:
                    k -= 1
                if k > i:
                    end = k
        rows.append(line[i:end])
        i = end
    return rows


def in_cp932(ch):
    """The character has a code of its own in code page 932 (U+2212 is written as U+FF0D there,
    so it has none)."""
    try:
        return ch.encode("cp932").decode("cp932") == ch
    except UnicodeError:
        return False


def explanation_faults(rec):
    """[(line, message)] for the record's #解説 line."""
    out = [(line, msg) for line, msg in rec.stray]
    if rec.explanation is None:
        out.append((rec.solution_line or rec.line, "no #解説 line directly after the #= line"))
        return out
    line, text = rec.explanation
    if not text:
        out.append((line, "the #解説 line is empty"))
        return out
    bad = []
    for ch in text:
        if not in_cp932(ch) and ch not in bad:
            bad.append(ch)
    if bad:
        out.append((line, "characters code page 932 does not hold: %s"
                    % " ".join("%s (U+%04X)" % (c, ord(c)) for c in bad)))
    rows = notebook_rows(text)
    if len(rows) > NOTEBOOK_ROWS:
        out.append((line, "the explanation takes %d rows of the notebook (at most %d of %d "
                    "columns); it overflows at 「%s」" % (len(rows), NOTEBOOK_ROWS,
                                                     NOTEBOOK_COLUMNS, rows[NOTEBOOK_ROWS][:8])))
    return out
