/*
 * Decodes a data file from code page 932, refuses the whole file at its first control character or
 * undecodable byte, and then serves its comma-delimited fields one at a time from a cursor (pos_)
 * with a line count (line_). Each read skips blanks and line ends, marks the field's line in
 * startField and consumes the delimiter after it, noting which delimiter in last_. From these,
 * endRecord checks that the record's fields filled exactly one line. TextRecordWriter builds the
 * same layout in memory and encodes it only when bytes() is called.
 */
#include "text/recordfile.h"

#include <algorithm>
#include <cmath>


#include "text/cp932.h"
#include "text/gamefiles.h"
#include "text/textutil.h"

namespace {

// Characters no data file holds: control characters other than tab and the line ends, and
// the mark of a byte that did not decode.
bool Unreadable(QChar c) {
  const char16_t u = c.unicode();
  return (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n') || u == 0x7F || u == 0xFFFD;
}

}  // namespace

TextRecordFile TextRecordFile::open(const QString& path) {
  // Pipes, devices and folders are refused there with their path, and so is a file larger
  // than any data file of the game (a mistake, read or not).
  return TextRecordFile(path, cp932::decode(gamefiles::readDataFile(path, QString(), kLargestDataFile)));
}

TextRecordFile TextRecordFile::openIn(const QString& dir, const QString& name) {
  QString path;
  // path gets the spelling found on disk, and that spelling then names the file in every fault.
  const QByteArray bytes = gamefiles::readDataFileIn(dir, name, &path, QString(), kLargestDataFile);
  return TextRecordFile(path, cp932::decode(bytes));
}

// Only one final Ctrl+Z is dropped; any other Ctrl+Z is a control character, and the scan stops at
// the earliest fault.
TextRecordFile::TextRecordFile(QString displayName, QString text)
    : name_(std::move(displayName)), text_(std::move(text)) {
  // An end-of-file mark (Ctrl+Z) after the last line is what some old editors write.
  if (text_.endsWith(QChar(0x1A))) text_.chop(1);
  // line is bumped on LF before the test, and LF is never unreadable, so line always holds the
  // line of text_[i].
  int line = 1;
  for (int i = 0; i < text_.size(); ++i) {
    const QChar c = text_[i];
    if (c == u'\n') ++line;
    if (!Unreadable(c)) continue;
    // The excerpt takes up to 8 characters on either side within the line: a fault at 20 on a line
    // starting at 15 gives from = 15 and to at most 28, cut back to the first CR or LF after the
    // fault.
    const int lineStart = int(text_.lastIndexOf(u'\n', i)) + 1;
    const int from = std::max(lineStart, i - 8);
    int to = std::min(int(text_.size()), i + 8);
    for (int j = i + 1; j < to; ++j)
      if (text_[j] == u'\r' || text_[j] == u'\n') to = j;
    const QString near = Excerpt(text_.mid(from, to - from), 24);
    throw DataError(name_, line,
                    c == QChar(0xFFFD)
                        ? QStringLiteral("シフトJIS (コードページ 932) として読めないバイトがあります: \"%1\"").arg(near)
                        : QStringLiteral("制御文字 (コード %1) があります: \"%2\"").arg(c.unicode()).arg(near));
  }
}

// fail names line_, which after a consumed line end is already the next line; failAt names a line
// the caller kept.
void TextRecordFile::fail(const QString& message) const { throw DataError(name_, line_, message); }
void TextRecordFile::failAt(int line, const QString& message) const { throw DataError(name_, line, message); }

bool TextRecordFile::atEnd() const {
  int p = pos_;
  if (p < text_.size() && text_[p] == u'\r') ++p;
  if (p < text_.size() && text_[p] == u'\n') ++p;
  return p >= text_.size();
}

bool TextRecordFile::atLineEnd() const {
  return pos_ >= text_.size() || text_[pos_] == u'\r' || text_[pos_] == u'\n';
}

void TextRecordFile::skipBlanksAndLineEnds() {
  while (pos_ < text_.size()) {
    const QChar c = text_[pos_];
    if (c == u'\n') {
      ++line_;
    } else if (c != u' ' && c != u'\t' && c != u'\r') {
      break;
    }
    ++pos_;
  }
}

// After a field: blanks, then one comma or one line end.
void TextRecordFile::consumeDelimiter() {
  while (pos_ < text_.size() && (text_[pos_] == u' ' || text_[pos_] == u'\t')) ++pos_;
  // None stays when something other than a comma or a line end follows the blanks, as in "12 34";
  // endRecord refuses the record unless a later field on that line ends at the line end.
  last_ = Delimiter::None;
  if (pos_ >= text_.size()) {
    last_ = Delimiter::End;
    return;
  }
  if (text_[pos_] == u',') {
    ++pos_;
    last_ = Delimiter::Comma;
  } else if (text_[pos_] == u'\r') {
    ++pos_;
    last_ = Delimiter::LineEnd;
    if (pos_ < text_.size() && text_[pos_] == u'\n') {
      ++pos_;
      ++line_;
    }
  } else if (text_[pos_] == u'\n') {
    ++pos_;
    ++line_;
    last_ = Delimiter::LineEnd;
  }
}

void TextRecordFile::startField() {
  fieldLine_ = line_;
  if (recordLine_ == 0) recordLine_ = line_;
}

void TextRecordFile::endRecord() {
  const int first = recordLine_;
  recordLine_ = 0;
  if (last_ == Delimiter::Comma || last_ == Delimiter::None) {
    int end = pos_;
    while (end < text_.size() && text_[end] != u'\r' && text_[end] != u'\n') ++end;
    failAt(fieldLine_, QStringLiteral("行の終わりに余分な値があります: \"%1\"").arg(Excerpt(text_.mid(pos_, std::min(end - pos_, 64)))));
  }
  if (first != 0 && first != fieldLine_)
    failAt(first, QStringLiteral("1 行に書くはずの値が %1 行目まで続いています").arg(fieldLine_));
}

QString TextRecordFile::readText() {
  skipBlanksAndLineEnds();
  if (pos_ >= text_.size()) fail(QStringLiteral("ファイルの終わりでデータが足りません"));
  startField();
  QString out;
  // The text runs to the very next quote, which must come before any LF. Whatever stands between
  // that quote and the delimiter is dropped, so "ab"cd, yields ab.
  if (text_[pos_] == u'"') {
    const int start = ++pos_;
    const int close = text_.indexOf(u'"', start);
    const int nl = text_.indexOf(u'\n', start);
    if (close < 0 || (nl >= 0 && nl < close)) fail(QStringLiteral("閉じる \" がありません"));
    out = text_.mid(start, close - start);
    pos_ = close + 1;
    // Anything up to the delimiter after the closing quote is dropped.
    while (pos_ < text_.size() && text_[pos_] != u',' && text_[pos_] != u'\r' && text_[pos_] != u'\n') ++pos_;
  } else {
    const int start = pos_;
    while (pos_ < text_.size() && text_[pos_] != u',' && text_[pos_] != u'\r' && text_[pos_] != u'\n') ++pos_;
    out = text_.mid(start, pos_ - start);
    while (!out.isEmpty() && (out.back() == u' ' || out.back() == u'\t')) out.chop(1);
  }
  consumeDelimiter();
  return out;
}

QString TextRecordFile::readNumberText() {
  skipBlanksAndLineEnds();
  if (pos_ >= text_.size()) fail(QStringLiteral("ファイルの終わりでデータが足りません"));
  startField();
  const int start = pos_;
  while (pos_ < text_.size() && text_[pos_] != u',' && text_[pos_] != u' ' && text_[pos_] != u'\t' &&
         text_[pos_] != u'\r' && text_[pos_] != u'\n')
    ++pos_;
  return text_.mid(start, pos_ - start);
}

long long TextRecordFile::readNumber(long long lo, long long hi) {
  // The line is taken before skipping, so faults name the line where the read began.
  const int startLine = line_;
  // Most fields are a sign and a few digits: read them where they stand.
  skipBlanksAndLineEnds();
  const QChar* d = text_.constData();
  const int n = int(text_.size());
  int i = pos_;
  const bool neg = i < n && d[i] == u'-';
  if (i < n && (d[i] == u'-' || d[i] == u'+')) ++i;
  const int digits = i;
  // At most 18 digits are taken, which cannot overflow; a longer run is not plain and takes the
  // slow path.
  long long v = 0;
  while (i < n && i - digits < 18 && d[i] >= u'0' && d[i] <= u'9') v = v * 10 + (d[i++].unicode() - u'0');
  // "-42," is plain and gives −42; "12.0", a bare "+" or a quoted number goes to readNumberText
  // instead.
  const bool plain = i > digits && (i >= n || d[i] == u',' || d[i] == u' ' || d[i] == u'\t' || d[i] == u'\r' || d[i] == u'\n');
  if (plain) {
    startField();
    pos_ = i;
    if (neg) v = -v;
  } else {
    QString t = readNumberText();
    if (t.startsWith(u'"') && t.endsWith(u'"') && t.size() >= 2) t = t.mid(1, t.size() - 2);
    bool ok = false;
    v = t.toLongLong(&ok);
    if (!ok) {
      // A whole-valued decimal such as "12.0" is still a number.
      const double dv = t.toDouble(&ok);
      // The 9e18 bound keeps the cast in range; "12.5" stays a fault.
      if (ok && std::isfinite(dv) && std::fabs(dv) < 9e18 && dv == std::floor(dv)) v = static_cast<long long>(dv);
      else ok = false;
    }
    if (!ok) failAt(startLine, QStringLiteral("数値でない値 \"%1\"").arg(Excerpt(t)));
  }
  // This check is what makes the narrowing casts in readInt16 and readInt32 exact.
  if (v < lo || v > hi) failAt(startLine, QStringLiteral("数値 %1 が範囲 %2..%3 の外です").arg(v).arg(lo).arg(hi));
  consumeDelimiter();
  return v;
}

int16_t TextRecordFile::readInt16() { return static_cast<int16_t>(readNumber(-32768, 32767)); }
int32_t TextRecordFile::readInt32() { return static_cast<int32_t>(readNumber(-2147483648LL, 2147483647LL)); }

// Reads from the cursor as it stands, so after a field it returns the rest of that line; last_ and
// recordLine_ stay as they were.
QString TextRecordFile::readLine() {
  if (pos_ >= text_.size()) fail(QStringLiteral("ファイルの終わりで行が足りません"));
  const int start = pos_;
  while (pos_ < text_.size() && text_[pos_] != u'\r' && text_[pos_] != u'\n') ++pos_;
  QString out = text_.mid(start, pos_ - start);
  if (pos_ < text_.size() && text_[pos_] == u'\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == u'\n') ++pos_;
  ++line_;
  return out;
}

TextRecordWriter& TextRecordWriter::text(const QString& s) {
  if (!lineStart_) out_ += u',';
  out_ += u'"' + s + u'"';
  lineStart_ = false;
  return *this;
}

TextRecordWriter& TextRecordWriter::number(long long n) {
  if (!lineStart_) out_ += u',';
  out_ += QString::number(n);
  lineStart_ = false;
  return *this;
}

TextRecordWriter& TextRecordWriter::endRecord() {
  out_ += QStringLiteral("\r\n");
  lineStart_ = true;
  return *this;
}

QByteArray TextRecordWriter::bytes() const { return cp932::encode(out_); }
