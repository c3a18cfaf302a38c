#pragma once
#include <QString>
#include <QStringList>
#include <memory>

// Reads an answer's glyph codes as mathematics, so that a right answer typed in a form the bank
// did not list is known for what it is. Exact throughout: rational numbers with square roots,
// polynomials in χ ｙ ａ ｂ ｃ and quotients of them; a relation chain or a union of ranges in
// one letter; a pair of equations or a point. Nothing is loaded: the judge is plain code that
// runs only for an answer that matches no listed one.
namespace valuejudge {

class Meaning;  // what an answer says: a list of values, a pair, an equation or a range

struct Reading {
  std::shared_ptr<const Meaning> meaning;  // null: the codes cannot be read as mathematics
  explicit operator bool() const { return bool(meaning); }
};

Reading Read(const QString& codes);
// Both readable and meaning the same: the same set of values (in any order, with or without
// "χ＝"), the same pair, the same set of solutions of an equation or a range, the same
// polynomial or quotient.
bool SameValue(const Reading& typed, const Reading& right);
// The value as text for authors ("{5, -1}", "{x: 2, y: -3}", "x <= -2 or 3 <= x" …); "" unread.
QString Describe(const Reading& r);

// True when `typed` is no listed answer but means what one of `rights` means.
bool SameAsAny(const QString& typed, const QStringList& rights);

// The monster's second line for such an answer: the form the right answers share and the typed
// one lacks (reduced fraction, "χ＝" form, order, simplified root …), or a general hint.
QString FormHint(const QString& typed, const QStringList& rights);

}  // namespace valuejudge
