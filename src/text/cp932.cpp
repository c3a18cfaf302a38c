/*
 * Converts between code page 932 bytes and UTF-16 using tables built in at compile time. decode
 * walks the bytes, pairing a lead byte with its trail, and turns unmapped or broken sequences into
 * U+FFFD. encode passes ASCII through and looks every other character up by binary search in
 * kEncode, writing '?' for a character with no code. canEncode reports only whether encode found
 * every character.
 */
#include "text/cp932.h"

#include <algorithm>

// kSingle, kDouble and kEncode: made at build time from the Windows-31J converter.
#include "cp932_tables.inc"

namespace cp932 {

namespace {

// Lead bytes of two-byte characters: 0x81..0x9F and 0xE0..0xFC.
bool isLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

QString decode(const QByteArray& bytes) {
  // Written straight into a buffer of the largest size (one character a byte), then cut.
  QString out(bytes.size(), Qt::Uninitialized);
  char16_t* o = reinterpret_cast<char16_t*>(out.data());
  char16_t* const first = o;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const int n = int(bytes.size());
  for (int i = 0; i < n; ++i) {
    const unsigned b = p[i];
    if (b < 0x80) {
      *o++ = char16_t(b);
    } else if (isLead(b)) {
      // A lead byte at the very end reads the trail as 0, which fails the range check; a bad trail
      // is not consumed, so it is read again on its own.
      const unsigned t = i + 1 < n ? p[i + 1] : 0;
      if (t >= 0x40 && t <= 0xFC && t != 0x7F) {
        // Each lead has 189 trail slots (0x40..0xFC), e.g. 0x88 0x9F gives 7×189 + 0x5F = 1418; a
        // 0 entry becomes U+FFFD.
        const char16_t c = kDouble[(b - 0x81) * 189 + (t - 0x40)];
        *o++ = c ? c : char16_t(0xFFFD);
        ++i;
      } else {
        *o++ = char16_t(0xFFFD);
      }
    } else {
      const char16_t c = kSingle[b];
      *o++ = c ? c : char16_t(0xFFFD);
    }
  }
  out.truncate(o - first);
  return out;
}

QByteArray encode(const QString& text, bool* ok) {
  QByteArray out;
  out.reserve(text.size() * 2);
  bool good = true;
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c < 0x80) {
      out += char(c);
      continue;
    }
    const auto* end = kEncode + sizeof(kEncode) / sizeof(kEncode[0]);
    // The binary search needs kEncode sorted by its Unicode value.
    const auto* it = std::lower_bound(kEncode, end, c, [](const EncodePair& p, char16_t v) { return p.unicode < v; });
    if (it == end || it->unicode != c) {
      good = false;
      out += '?';
    } else if (it->code > 0xFF) {
      out += char(it->code >> 8);
      out += char(it->code & 0xFF);
    } else {
      out += char(it->code);
    }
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
