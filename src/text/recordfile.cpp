#include "text/recordfile.h"

#include "text/cp932.h"
#include "text/gamefiles.h"

TextRecordFile TextRecordFile::open(const QString& path) {
  return TextRecordFile(path, cp932::decode(gamefiles::readDataFile(path)));
}

TextRecordFile::TextRecordFile(QString displayName, QString text)
    : name_(std::move(displayName)), text_(std::move(text)) {}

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
  if (pos_ >= text_.size()) return;
  if (text_[pos_] == u',') {
    ++pos_;
  } else if (text_[pos_] == u'\r') {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == u'\n') {
      ++pos_;
      ++line_;
    }
  } else if (text_[pos_] == u'\n') {
    ++pos_;
    ++line_;
  }
}

QString TextRecordFile::readText() {
  skipBlanksAndLineEnds();
  if (pos_ >= text_.size()) fail(QStringLiteral("ファイルの終わりでデータが足りません"));
  QString out;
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
  const int start = pos_;
  while (pos_ < text_.size() && text_[pos_] != u',' && text_[pos_] != u' ' && text_[pos_] != u'\t' &&
         text_[pos_] != u'\r' && text_[pos_] != u'\n')
    ++pos_;
  return text_.mid(start, pos_ - start);
}

long long TextRecordFile::readNumber(long long lo, long long hi) {
  const int startLine = line_;
  QString t = readNumberText();
  if (t.startsWith(u'"') && t.endsWith(u'"') && t.size() >= 2) t = t.mid(1, t.size() - 2);
  bool ok = false;
  long long v = t.toLongLong(&ok);
  if (!ok) {
    // A whole-valued decimal such as "12.0" is still a number.
    const double d = t.toDouble(&ok);
    if (ok && d == static_cast<double>(static_cast<long long>(d))) v = static_cast<long long>(d);
    else ok = false;
  }
  if (!ok) failAt(startLine, QStringLiteral("数値でない値 \"%1\"").arg(t));
  if (v < lo || v > hi) failAt(startLine, QStringLiteral("数値 %1 が範囲 %2..%3 の外です").arg(v).arg(lo).arg(hi));
  consumeDelimiter();
  return v;
}

int16_t TextRecordFile::readInt16() { return static_cast<int16_t>(readNumber(-32768, 32767)); }
int32_t TextRecordFile::readInt32() { return static_cast<int32_t>(readNumber(-2147483648LL, 2147483647LL)); }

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
