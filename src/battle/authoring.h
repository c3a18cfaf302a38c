#pragma once
#include <QString>
#include <QTextStream>

// Tools for the authors of problem banks. Both need the glyph sheet of the game folder
// (GRA3) and a QGuiApplication for fonts; messages go to `out`.

// Types CODES on the answer canvas as answer entry does (\b stands for backspace, \r for the
// line-end code), writes the 281 x 89 canvas as PNG and prints what the engine keeps (the
// handed-over answer when CODES end with \r). 0 done, 1 fault.
int TypesetToPng(const QString& gameDir, const QString& codes, const QString& outPng, QTextStream& out);

// One PNG per problem of a MON file (a path, or a name inside the game folder such as
// MON31/MON1.DAT): the problem area as the battle window shows it and, beneath, every listed
// answer typeset with its value and the monster's line, right answers marked. Prints the files
// written and the faults --check would report for the file. 0 written and clean, 1 otherwise.
int RenderBank(const QString& gameDir, const QString& monFile, const QString& outDir, QTextStream& out);

// What the battle's judge says of answers to problem PROBLEM (1..10) of a MON file (UTF-8
// source or code page 932): one line per answer, "verdict<TAB>value<TAB>what the codes mean".
// The verdict is 正解, 誤答 n (a listed wrong answer and its damage), 形ちがい (unlisted, but the
// value of a right answer) or 想定外; the value is 同値 when the answer means what a right
// answer means (for a right answer: what the other right answers mean), 別値 when it means
// something else, 読めない when the codes are no mathematics. PROBLEM "-" reads
// "problem<TAB>codes" lines from `in` instead of `codes`. 0 done, 1 a fault.
int JudgeAnswers(const QString& gameDir, const QString& monFile, const QString& problem, const QStringList& codes,
                 QTextStream& in, QTextStream& out);
