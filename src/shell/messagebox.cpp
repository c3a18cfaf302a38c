#include "shell/messagebox.h"

#include <QStringList>

#include "text/textutil.h"

namespace {

// The text is set in a fixed-pitch Gothic: a half-width character is half the font size wide
// (10.5 pt: 105 twips), every other one the full size.
constexpr int kHalfTwips = 105;
constexpr int kMaxWidth = 9000;  // the box fits the main window at scale 1
constexpr int kMargin = 240;

int halves(QChar c) {
  const char16_t u = c.unicode();
  return u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F) ? 1 : 2;
}

// Where a row may end: after a folder separator, a blank or Japanese punctuation.
bool breakAfter(QChar c) {
  return c == u'/' || c == u'\\' || c == u' ' || c == u'、' || c == u'。' || c == u':' || c == u'）' || c == u')';
}

}  // namespace

QStringList MessageBoxModel::WrapRows(const QString& text, int maxHalves) {
  QStringList rows;
  for (const QString& line : text.split(u'\n')) {
    QString rest = line;
    for (;;) {
      int used = 0, fit = 0, lastBreak = -1;
      while (fit < rest.size()) {
        // A surrogate pair stays whole.
        const int len = rest[fit].isHighSurrogate() && fit + 1 < rest.size() ? 2 : 1;
        const int w = halves(rest[fit]);
        if (used + w > maxHalves) break;
        used += w;
        fit += len;
        if (breakAfter(rest[fit - 1])) lastBreak = fit;
      }
      if (fit >= rest.size()) {
        rows << rest;
        break;
      }
      if (fit == 0) fit = 1;
      // Break at a separator when one lies in the last third of the row.
      int cut = lastBreak > fit * 2 / 3 ? lastBreak : fit;
      // Closing punctuation and the long vowel mark never begin a row: they go down with the
      // character before them.
      int k = cut;
      while (k > 1 && MayNotBeginRow(rest[k])) --k;
      if (rest[k].isLowSurrogate()) --k;
      if (k > fit * 2 / 3) cut = k;
      rows << rest.left(cut);
      rest = rest.mid(cut);
      while (rest.startsWith(u' ')) rest.remove(0, 1);
      if (rest.isEmpty()) break;
    }
  }
  return rows;
}

MessageBoxModel::MessageBoxModel(const QString& title, const QString& text, const WindowModel* owner)
    : WindowModel(QStringLiteral("msgbox")) {
  caption = title;
  backColor = 0xF0F0F0;
  const int maxHalves = (kMaxWidth - 2 * kMargin) / kHalfTwips - 1;
  const QStringList rows = WrapRows(text, maxHalves);
  int longest = 16;  // room for the OK button
  for (const QString& r : rows) {
    int w = 0;
    for (QChar c : r) w += c.isLowSurrogate() ? 0 : halves(c);
    longest = qMax(longest, w);
  }
  width = qMin(kMaxWidth, 2 * kMargin + (longest + 1) * kHalfTwips);
  height = 1500 + int(rows.size()) * 300;
  if (owner) {
    left = owner->left + (owner->width - width) / 2;
    top = owner->top + (owner->height - height) / 2;
  }
  Control t;
  t.name = QStringLiteral("mado");
  t.kind = ControlKind::TextArea;
  t.left = kMargin, t.top = kMargin, t.width = width - 2 * kMargin, t.height = int(rows.size()) * 300 + 60;
  t.rows = rows;
  t.rowHeight = 300;
  t.backColor = 0xF0F0F0;
  t.fontName = QStringLiteral("ＭＳ ゴシック");
  t.fontSize = 10.5;
  add(t);
  Control ok;
  ok.name = QStringLiteral("OK");
  ok.kind = ControlKind::Button;
  ok.caption = QStringLiteral("OK");
  ok.width = 1200, ok.height = 375;
  ok.left = (width - ok.width) / 2;
  ok.top = height - 375 - 300;
  ok.isDefault = true;
  ok.fontSize = 10.5;
  add(ok);
  focus = QStringLiteral("OK");
}

void MessageBoxModel::onClick(const QString& control, int) {
  if (control == QLatin1String("OK")) close();
}
