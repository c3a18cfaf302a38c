#include "text/cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace cp932 {

QString decode(const QByteArray& bytes) {
  QStringDecoder dec("windows-31j");
  if (!dec.isValid()) dec = QStringDecoder("Shift_JIS");
  return dec.decode(bytes);
}

QByteArray encode(const QString& text, bool* ok) {
  QStringEncoder enc("windows-31j");
  if (!enc.isValid()) enc = QStringEncoder("Shift_JIS");
  QByteArray out = enc.encode(text);
  bool good = !enc.hasError();
  if (good) {
    // ICU replaces unmappable characters with a substitute instead of failing: round-trip to be sure.
    good = decode(out) == text;
  }
  if (ok) *ok = good;
  return out;
}

bool canEncode(const QString& text) {
  bool ok = false;
  encode(text, &ok);
  return ok;
}

}  // namespace cp932
