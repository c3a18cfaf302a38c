/*
 * Helpers for the data text and the message windows: number reading and writing without the
 * process locale, padding, escaping a field for a fault message, and wrapping a line into rows so
 * that closing punctuation never begins one. LeadingValue chains ScanNumber, which gathers the
 * number's characters in C form, with CNumber, which converts them.
 */
#include "text/textutil.h"

#include <charconv>
#include <cmath>

QString NumberText(long long n) {
  // -5 becomes "-5" and then "5"; 12 becomes " 12" and then "12".
  QString s = n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n);
  return s.mid(1);
}

long long NumericValue(const QString& text) {
  // The ideographic space U+3000 is skipped as a blank as well.
  int i = 0;
  const int n = text.size();
  while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == QChar(0x3000))) ++i;
  bool neg = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) {
    neg = text[i] == u'-';
    ++i;
  }
  long long v = 0;
  while (i < n && text[i] >= u'0' && text[i] <= u'9') {
    // Digits past the twelfth are consumed but no longer added: "123456789012345" gives
    // 123456789012, which keeps v far from overflow.
    if (v < 100000000000LL) v = v * 10 + (text[i].unicode() - u'0');
    ++i;
  }
  return neg ? -v : v;
}

QString CutLeft(const QString& text, int n) { return text.left(qMax(0, n)); }

QString PadRight(const QString& text, int width) {
  return text.size() >= width ? text : text + QString(width - text.size(), u' ');
}

QString RightAlign(const QString& text, int width) {
  return text.size() >= width ? text : QString(width - text.size(), u' ') + text;
}

QString RightAlign(long long n, int width) { return RightAlign(QString::number(n), width); }

QString Excerpt(const QString& text, int max) {
  auto hex = [](unsigned v, int width) { return QStringLiteral("%1").arg(v, width, 16, QChar(u'0')).toUpper(); };
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    // The length is checked before each character, so an escape can run the result a few
    // characters past max; the ellipsis appears only when characters remain.
    if (out.size() >= max) {
      out += QChar(0x2026);
      break;
    }
    const char16_t c = text[i].unicode();
    if (c == 0) out += QStringLiteral("\\0");
    else if (c == u'\r') out += QStringLiteral("\\r");
    else if (c == u'\n') out += QStringLiteral("\\n");
    else if (c == u'\t') out += QStringLiteral("\\t");
    else if (c < 0x20 || c == 0x7F) out += QStringLiteral("\\x") + hex(c, 2);
    else if (c == 0xFFFD || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0x80 && c < 0xA0)) out += QStringLiteral("\\u") + hex(c, 4);
    else out += QChar(c);
  }
  return out;
}

qsizetype ScanNumber(QStringView s, qsizetype i, std::string* out) {
  const qsizetype n = s.size();
  std::string t;
  qsizetype p = i;
  if (p < n && (s[p] == u'-' || s[p] == u'+')) t += char(s[p++].unicode());
  bool digits = false;
  while (p < n && s[p].unicode() >= u'0' && s[p].unicode() <= u'9') t += char(s[p++].unicode()), digits = true;
  if (p < n && s[p] == u'.') {
    t += '.';
    ++p;
    while (p < n && s[p].unicode() >= u'0' && s[p].unicode() <= u'9') t += char(s[p++].unicode()), digits = true;
  }
  // A sign alone, or a point with no digits on either side of it, is no number, and *out is then
  // left untouched.
  if (!digits) return i;
  if (p < n && (s[p] == u'e' || s[p] == u'E')) {
    qsizetype q = p + 1;
    std::string e = "e";
    if (q < n && (s[q] == u'-' || s[q] == u'+')) e += char(s[q++].unicode());
    bool expDigits = false;
    while (q < n && s[q].unicode() >= u'0' && s[q].unicode() <= u'9') e += char(s[q++].unicode()), expDigits = true;
    // An exponent is kept only when it has digits: "3e" reads as 3 and ends at the e, while
    // "-1.5e+3x" gives "-1.5e+3" and ends at the x.
    if (expDigits) t += e, p = q;
  }
  *out = t;
  return p;
}

double LeadingValue(QStringView s) {
  qsizetype i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  std::string t;
  if (ScanNumber(s, i, &t) == i) return 0;
  return CNumber(t);
}

double CNumber(const std::string& t) {
  // Independent of the process's locale (a decimal comma would cut "8.5" to 8).
  const char* first = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
  double v = 0;
  const auto r = std::from_chars(first, t.data() + t.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: infinity or zero with the number's sign.
    const bool tiny = t.find("e-") != std::string::npos;
    const double mag = tiny ? 0.0 : HUGE_VAL;
    return t[0] == '-' ? -mag : mag;
  }
  return v;
}

bool MayNotBeginRow(QChar c) {
  static const QString kClosing = QStringLiteral("。、，．・：；！？」』）］｝〕〉》】…‥ー～.,:;!?)]}");
  return kClosing.contains(c);
}

QStringList WrapRows(const QString& line, int width, RowMeasure measure) {
  QStringList rows;
  const int n = int(line.size());
  if (n == 0 || width < 1) {
    rows.append(line);
    return rows;
  }
  // Widths in half columns: a character takes two, a half-width one one when asked.
  const auto half = [measure](QChar c) {
    const char16_t u = c.unicode();
    return measure == RowMeasure::Columns && (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
  };
  const int room = 2 * width;
  int i = 0;
  while (i < n) {
    // The first character of a row is always taken, even one wider than the room, so that every
    // pass moves on.
    int next = i, used = 0;  // the first character that does not fit
    while (next < n && (next == i || used + half(line[next]) <= room)) used += half(line[next++]);
    if (next >= n) {
      rows.append(line.mid(i));
      break;
    }
    int end = next;
    if (MayNotBeginRow(line[next])) {
      // At width 3, "あいう。え" lets 。 hang, giving "あいう。" and "え". With "あいう」。" the run moves down
      // with the character before it, giving "あい" and "う」。".
      if (next + 1 >= n || !MayNotBeginRow(line[next + 1])) {
        end = next + 1;  // hangs at the end of the full row
      } else {
        int k = next - 1;  // the run moves down with the character before it
        while (k > i && MayNotBeginRow(line[k])) --k;
        if (k > i) end = k;  // a row of nothing but such characters keeps its width
      }
    }
    rows.append(line.mid(i, end - i));
    i = end;
  }
  return rows;
}
