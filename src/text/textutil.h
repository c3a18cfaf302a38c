#pragma once
#include <QString>
#include <QStringView>
#include <QStringList>
#include <cstdint>
#include <string>

// The decimal text of n without the sign position of the classic number-to-text conversion:
// "12" for 12, and for a negative number the minus sign is dropped as well.
QString NumberText(long long n);

// Numeric value of a text: leading blanks skipped, then an optional sign and the digits up to
// the first character that is not part of a number; empty or non-numeric text is 0.
long long NumericValue(const QString& text);

// A blank between fields: a space or a tab.
inline bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
// Scans a number from i: sign, digits, a decimal point with digits, an exponent. Returns the
// end of the longest prefix that reads as a number (i itself when there is none); *out gets
// that prefix in the C locale's form.
qsizetype ScanNumber(QStringView s, qsizetype i, std::string* out);
// The value of a text as a number with its decimals: leading blanks, then as much as reads as
// a number; 0 when nothing does.
double LeadingValue(QStringView s);
// The value of a number as ScanNumber gives it.
double CNumber(const std::string& t);

// Leftmost n characters (all of them when shorter).
QString CutLeft(const QString& text, int n);
// Text padded with blanks on the right to at least `width` characters.
QString PadRight(const QString& text, int width);
// Text right-aligned in `width` characters (padded on the left; never cut).
QString RightAlign(const QString& text, int width);
// Number right-aligned in `width` characters.
QString RightAlign(long long n, int width);

// A field as a message may quote it: control characters, undecodable bytes and the like
// escaped (\0, \r, \x1B, \uFFFD ...), cut to about `max` characters with "…" after.
QString Excerpt(const QString& text, int max = 40);

// True for a character that may not begin a row of Japanese text: closing punctuation and
// brackets (。、！？」』）… and their kin), the long vowel mark and the wave dash.
bool MayNotBeginRow(QChar c);
// How a row's width is counted: in characters (the message windows), or in columns where a
// half-width character takes half a column (pages of explanations).
enum class RowMeasure { Characters, Columns };
// A line as rows of `width` characters (or columns), the last holding the rest ("" gives one
// empty row), laid out in the Japanese manner: no row begins with a character of
// MayNotBeginRow. One such character after a full row hangs at its end (the row holds one
// more); a run of two or more (！？, 。」, ……) makes the row break one character earlier, so
// that the run follows a character of its own.
QStringList WrapRows(const QString& line, int width, RowMeasure measure = RowMeasure::Characters);
