#include "battle/typeset.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "shell/game.h"
#include "text/textutil.h"

using namespace glyph;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
// Room for the longest entry the engine can hold, so that typing never grows the string.
constexpr int kCodeCapacity = 256;

struct CanvasSize {
  int w, h;
};

CanvasSize SizeOf(int target) {
  switch (target) {
    case 1: return {369, 49};
    case 2: return {369, 81};
    default: return {281, 89};
  }
}

void EnsureImage(QImage& im, int w, int h) {
  if (im.isNull()) {
    im = QImage(w, h, QImage::Format_RGB32);
    im.fill(kBlack);
  } else if (im.format() != QImage::Format_RGB32) {
    im = im.convertToFormat(QImage::Format_RGB32);
  }
}

void EnsureCanvas(Canvas& c, int w, int h) {
  EnsureImage(c.screen, w, h);
  EnsureImage(c.backing, w, h);
}

const QImage& GlyphSheet(Game& g) {
  QImage& s = g.sheets.glyphs;
  if (!s.isNull() && s.format() != QImage::Format_RGB32) s = s.convertToFormat(QImage::Format_RGB32);
  return s;
}

// Filled rectangle with both corners inclusive, in black.
void FillBlack(Canvas& c, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (QImage* im : {&c.screen, &c.backing}) {
    const int xa = std::max(0, x1), xb = std::min(im->width() - 1, x2);
    const int ya = std::max(0, y1), yb = std::min(im->height() - 1, y2);
    if (xa > xb || ya > yb) continue;
    uchar* base = im->bits();
    const qsizetype bpl = im->bytesPerLine();
    for (int y = ya; y <= yb; ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(base + y * bpl);
      std::fill(row + xa, row + xb + 1, kBlack);
    }
  }
}

// Horizontal line from x1 towards x2 on row y; the end point itself is not drawn.
void HLine(Canvas& c, int x1, int x2, int y, QRgb colour) {
  int a = x1, b = x2 - 1;
  if (x2 < x1) a = x2 + 1, b = x1;
  for (QImage* im : {&c.screen, &c.backing}) {
    if (y < 0 || y >= im->height()) continue;
    const int xa = std::max(0, a), xb = std::min(im->width() - 1, b);
    if (xa > xb) continue;
    QRgb* row = reinterpret_cast<QRgb*>(im->bits() + y * im->bytesPerLine());
    std::fill(row + xa, row + xb + 1, colour);
  }
}

// Copies a w x h block from (sx, sy) of `src` to (dx, dy) of `dst` (both 32-bit), clipped to
// `dst`; source pixels outside the picture read as black, so a copy always covers the block.
void CopyBlock(QImage& dst, int dx, int dy, const QImage& src, int sx, int sy, int w, int h) {
  if (dst.isNull() || dst.depth() != 32 || (!src.isNull() && src.depth() != 32)) return;
  const int sw = src.isNull() ? 0 : src.width(), sh = src.isNull() ? 0 : src.height();
  const int i0 = std::max(0, -dx), i1 = std::min(w, dst.width() - dx);
  const int j0 = std::max(0, -dy), j1 = std::min(h, dst.height() - dy);
  if (i0 >= i1 || j0 >= j1) return;
  const int ia = std::clamp(-sx, i0, i1), ib = std::clamp(sw - sx, ia, i1);  // inside the source
  uchar* dbase = dst.bits();
  const qsizetype dbpl = dst.bytesPerLine();
  for (int j = j0; j < j1; ++j) {
    QRgb* d = reinterpret_cast<QRgb*>(dbase + (dy + j) * dbpl) + dx;
    const int syy = sy + j;
    if (sw == 0 || syy < 0 || syy >= sh) {
      std::fill(d + i0, d + i1, kBlack);
      continue;
    }
    const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(syy)) + sx;
    std::fill(d + i0, d + ia, kBlack);
    std::copy(s + ia, s + ib, d + ia);
    std::fill(d + ib, d + i1, kBlack);
  }
}

int CursorX(const TypesetState& t) {
  if (t.centredCursor) return t.partDrawX(t.fractionSlot) + 8 * t.centredLeft(t.fractionSlot) - 8;
  return 8 * t.column + 24;
}

int CursorY(const TypesetState& t) { return t.lineOffset + t.partOffset + 10; }

int PowerDigit(QChar c) { return (c >= u'2' && c <= u'4') ? c.unicode() - u'0' : 0; }

void EraseCursor(Game& g, int x, int y, int target) { DrawGlyph(g, kBlank, x + 2, y, target); }

void ResetRedraw(TypesetState& t) {
  t.redrawColumn = 0;
  t.redrawRootOpen = 0;
  t.redrawRootStart = 0;
  t.redrawLastCode = QChar();
}

// Typing while the cursor walks back through a centred numerator: the numerator is first laid
// out again from the fraction's start, as it stood while it was being typed, and the walk ends.
// The code is then handled as in any numerator, so the new glyph lands after the last one and
// closing the fraction centres the numerator afresh.
void Uncentre(Game& g, int target) {
  TypesetState& t = g.typeset;
  Canvas& c = TypesetCanvas(g, target);
  const int s = t.fractionSlot;
  const int L = t.lineOffset;
  const int start = 8 * t.fractionStartCol(s) + 24;
  FillBlack(c, start, L + 1, 8 * t.denominatorEndCol(s) + 33, L + 16);
  ResetRedraw(t);
  const int from = t.denominatorCodeStart(s) + t.denominatorCodeCount(s);  // after the middle k
  for (int i = from; i < t.codeText.size(); ++i) RedrawCode(g, t.codeText[i], start, L + 1, target);
  ResetRedraw(t);
  t.centredCursor = false;
}

void TypeRoot(Game& g, int x, int y, int target) {
  TypesetState& t = g.typeset;
  if (t.rootOpen == 0) {
    // A sixth root has no slot, and a radical in the last column would leave the column limit
    // nothing to take back: both are refused.
    if (t.rootSlot >= kRootSlots || t.column >= kMaxColumn) return;
    t.rootOpen = 1;
    DrawGlyph(g, kRadical, x, y, target);
    t.column += 1;
    t.rootSlot += 1;
    t.rootStartCol(t.rootSlot) = t.column;
    t.codeText.append(u'r');
    return;
  }
  if (t.rootStartCol(t.rootSlot) == t.column) return;  // nothing under the root yet
  HLine(TypesetCanvas(g, target), 8 * t.rootStartCol(t.rootSlot) + 24, 8 * t.column + 28, y, kWhite);
  t.rootOpen = 0;
  t.codeText.append(u'r');
}

void TypePower(Game& g, int y, int target) {
  TypesetState& t = g.typeset;
  if (t.codeText.isEmpty()) return;
  const int d = PowerDigit(t.codeText.back());
  if (d == 0) return;
  DrawGlyph(g, 24 + d, 8 * (t.column - 1) + 24, y, target);
  t.codeText.append(u'j');
}

void TypeBracket(Game& g, int x, int y, int target) {
  TypesetState& t = g.typeset;
  // Inside a fraction the second line would take the fraction's columns with it: refused there
  // as inside a root.
  if (t.rootOpen != 0 || t.lineOffset != 0 || t.fractionStep != 0) return;
  EraseCursor(g, x, y, target);
  DrawGlyph(g, kBracketTop, 8, 21, target);
  DrawGlyph(g, kBracketBottom, 8, 38, target);
  t.lineOffset = 36;
  t.savedColumn = t.column;
  t.column = 0;
  t.codeText.append(u'[');
}

void CloseFraction(Game& g, int x, int y, int target) {
  TypesetState& t = g.typeset;
  Canvas& c = TypesetCanvas(g, target);
  const int s = t.fractionSlot;
  const int L = t.lineOffset;
  const int start = 8 * t.fractionStartCol(s) + 24;
  const int den = t.denominatorEndCol(s);
  if (t.column == den) {
    HLine(c, start + 2, 8 * t.column + 28, L + 18, kWhite);
    t.fractionEndCol(s) = t.column;
  } else if (t.column < den) {
    // The numerator is the shorter part: centred above the denominator, bar one row lower.
    FillBlack(c, start, y, x, y + 15);
    t.partDrawX(s) = start + 4 * (den - t.column);
    const QString codes = t.numeratorCodes(s);
    for (QChar code : codes) RedrawCode(g, code, t.partDrawX(s), L + 1, target);
    RedrawCode(g, kLineEnd, t.partDrawX(s), L + 1, target);
    HLine(c, start + 4, 8 * den + 28, L + 19, kWhite);
    t.partOffset = 0;
    t.numeratorEndCol(s) = t.column;
    t.fractionEndCol(s) = den;
    t.column = den;
    t.fractionSlot += 1;
    return;
  } else {
    // The denominator is the shorter part: centred below the numerator.
    FillBlack(c, start, L + 20, start + 8 * t.denominatorCodeCount(s), L + 35);
    t.partDrawX(s) = start + 4 * (t.column - den);
    const QString codes = t.denominatorCodes(s);
    for (QChar code : codes) RedrawCode(g, code, t.partDrawX(s), L + 20, target);
    RedrawCode(g, kLineEnd, t.partDrawX(s), L + 20, target);
    HLine(c, start + 4, 8 * t.column + 28, L + 18, kWhite);
    t.fractionEndCol(s) = t.column;
  }
  t.partOffset = 0;
  t.numeratorEndCol(s) = t.column;
  t.fractionSlot += 1;
}

void TypeFraction(Game& g, int x, int y, int target) {
  TypesetState& t = g.typeset;
  // Structures nest one way only: a root inside a fraction part. A fraction under a root would
  // have the root's bar run through its numerator, and a fraction step inside a root would
  // carry the root across the bar; both are refused, as the bracket is inside a root.
  if (t.rootOpen != 0) return;
  const int s = t.fractionSlot;
  switch (t.fractionStep) {
    case 0:  // opening: the denominator comes first, below the bar
      if (s >= kFractionSlots) return;  // a seventh fraction has no slot
      t.fractionStep = 1;
      t.fractionStartCol(s) = t.column;
      t.partOffset = 10;
      t.codeText.append(u'k');
      t.denominatorCodeStart(s) = int(t.codeText.size()) + 1;
      EraseCursor(g, x, y, target);
      return;
    case 1:  // middle: the numerator comes next, above the bar, from the same start column
      if (t.column == t.fractionStartCol(s)) return;  // empty denominator
      t.fractionStep = 2;
      t.denominatorEndCol(s) = t.column;
      t.column = t.fractionStartCol(s);
      t.partOffset = -9;
      t.codeText.append(u'k');
      t.denominatorCodeCount(s) = int(t.codeText.size()) - t.denominatorCodeStart(s);
      t.denominatorCodes(s) = t.codeText.mid(t.denominatorCodeStart(s) - 1, t.denominatorCodeCount(s));
      EraseCursor(g, x, y, target);
      return;
    default:  // closing
      if (t.column == t.fractionStartCol(s)) return;  // empty numerator
      t.fractionStep = 0;
      t.codeText.append(u'k');
      t.numeratorCodeCount(s) =
          int(t.codeText.size()) - t.denominatorCodeStart(s) - t.denominatorCodeCount(s) - 1;
      t.numeratorCodes(s) =
          t.codeText.mid(t.denominatorCodeStart(s) + t.denominatorCodeCount(s), t.numeratorCodeCount(s));
      EraseCursor(g, x, y, target);
      CloseFraction(g, x, y, target);
      return;
  }
}

void Backspace(Game& g, int x, int y, int target) {
  TypesetState& t = g.typeset;
  Canvas& c = TypesetCanvas(g, target);
  if (t.codeText.isEmpty()) return;
  const QChar removed = t.codeText.back();
  t.codeText.chop(1);
  t.column -= 1;
  EraseCursor(g, x, y, target);
  const int L = t.lineOffset;
  if (removed == u'k') {
    if (t.fractionStep == 1) {
      t.fractionStep = 0;
      t.partOffset = 0;
      t.column = t.fractionStartCol(t.fractionSlot);
    } else if (t.fractionStep == 2) {
      t.fractionStep = 1;
      t.partOffset = 10;
      t.column = t.denominatorEndCol(t.fractionSlot);
    } else {
      t.fractionSlot = std::max(0, t.fractionSlot - 1);
      const int s = t.fractionSlot;
      t.fractionStep = 2;
      t.partOffset = -9;
      t.column = t.numeratorEndCol(s);
      const int start = 8 * t.fractionStartCol(s) + 24;
      if (t.numeratorEndCol(s) < t.denominatorEndCol(s)) {
        // The numerator stays centred; the cursor walks back through it.
        t.centredLeft(s) = t.numeratorEndCol(s) - t.fractionStartCol(s) + 1;
        t.centredCursor = true;
      } else {
        FillBlack(c, start, L + 19, 8 * t.numeratorEndCol(s) + 20, L + 35);
        const QString codes = t.denominatorCodes(s);
        for (QChar code : codes) RedrawCode(g, code, start, L + 20, target);
        RedrawCode(g, kLineEnd, start, L + 20, target);
      }
      FillBlack(c, start + 2, L + 18, 8 * t.fractionEndCol(s) + 36, L + 19);
    }
  } else if (removed == u'r') {
    if (t.rootOpen == 1) {
      EraseCursor(g, x, y, target);
      t.rootOpen = 0;
      t.rootSlot = std::max(0, t.rootSlot - 1);
    } else {
      // The bar goes from the first cell under the root; its first pixel goes with it.
      HLine(c, 8 * t.rootStartCol(t.rootSlot) + 24, 8 * (t.column + 1) + 24, y, kBlack);
      t.column += 1;
      t.rootOpen = 1;
    }
  } else if (removed == u'j') {
    if (!t.codeText.isEmpty()) t.codeText.chop(1);  // the exponent's digit, in the freed cell
  } else if (removed == u'[') {
    DrawGlyph(g, kBlank, 8, 21, target);
    DrawGlyph(g, kBlank, 8, 38, target);
    t.lineOffset = 0;
    t.column = t.savedColumn;
  }
  if (t.centredCursor) {
    // Blank the cell the cursor stood on and step one cell left, on the numerator's row.
    const int s = t.fractionSlot;
    const int wx = t.partDrawX(s) + 8 * t.centredLeft(s) - 8;
    const int wy = CursorY(t);
    DrawGlyph(g, kCursor, wx, wy, target);
    DrawGlyph(g, kBlank, wx + 2, wy, target);
    t.centredLeft(s) -= 1;
    if (t.centredLeft(s) <= 0) t.centredCursor = false;
  }
}

QString LineEnd(Game& g, int x, int y, int target) {
  TypesetState& t = g.typeset;
  for (auto* tab : {&t.fractionStartCol, &t.denominatorEndCol, &t.numeratorEndCol, &t.fractionEndCol,
                    &t.denominatorCodeStart, &t.denominatorCodeCount, &t.numeratorCodeCount, &t.partDrawX,
                    &t.centredLeft, &t.rootStartCol})
    tab->fill(0);
  t.denominatorCodes.fill(QString());
  t.numeratorCodes.fill(QString());
  t.fractionStep = t.rootOpen = t.fractionSlot = t.rootSlot = 0;
  t.partOffset = t.column = t.lineOffset = t.savedColumn = 0;
  t.centredCursor = false;
  QString result = t.codeText.isEmpty() ? QString(kLineEnd) : std::move(t.codeText);
  t.codeText = QString();
  t.codeText.reserve(kCodeCapacity);
  DrawGlyph(g, kBlank, x, y, target);
  return result;
}

void Shown(Game& g, const QString& control) {
  if (g.battle.shown) g.battle.shown(control);
}

}  // namespace

int GlyphOfCode(QChar code) {
  const char16_t c = code.unicode();
  if (c >= u'0' && c <= u'9') return c - u'0';
  switch (c) {
    case u'+': return 10;
    case u'-': return 11;
    case u'p': return 12;
    case u'*': return 13;
    case u'/': return 14;
    case u'(': return 15;
    case u')': return 16;
    case u'x': return 20;
    case u'y': return 21;
    case u'a': return 22;
    case u'b': return 23;
    case u'c': return 24;
    case u'=': return 25;
    case u'<': return 29;
    case u'>': return 30;
    case u'n': return 31;
    case u'm': return 32;
    case u',': return 33;
    case u'.': return 36;
    default: return -1;
  }
}

bool IsGlyphCode(QChar code) {
  return GlyphOfCode(code) >= 0 || code == u'r' || code == u'j' || code == u'k' || code == u'[' ||
         code == kBackspace || code == kLineEnd;
}

QString TypesetControlName(int target) {
  switch (target) {
    case 1: return QStringLiteral("pracg1");
    case 2: return QStringLiteral("pracg2");
    default: return QStringLiteral("kaitouw");
  }
}

Canvas& TypesetCanvas(Game& g, int target) {
  Canvas& c = target == 1 ? g.battle.pracg1 : target == 2 ? g.battle.pracg2 : g.battle.kaitouw;
  const CanvasSize sz = SizeOf(target);
  EnsureCanvas(c, sz.w, sz.h);
  return c;
}

void ClearTypesetCanvas(Game& g, int target) {
  Canvas& c = TypesetCanvas(g, target);
  c.screen.fill(kBlack);
  c.backing.fill(kBlack);
  Shown(g, TypesetControlName(target));
}

void DrawGlyph(Game& g, int glyphNo, int x, int y, int target) {
  if (!decltype(g.st.glyphSheetCol)::inRange(glyphNo)) return;
  const QImage& sheet = GlyphSheet(g);
  Canvas& c = TypesetCanvas(g, target);
  const int sx = kCellW * g.st.glyphSheetCol(glyphNo);
  const int sy = kCellH * g.st.glyphSheetRow(glyphNo);
  const bool inside = x >= 0 && y >= 0 && x + kCellW <= c.screen.width() && y + kCellH <= c.screen.height() &&
                      c.backing.size() == c.screen.size() && !sheet.isNull() && sx >= 0 && sy >= 0 &&
                      sx + kCellW <= sheet.width() && sy + kCellH <= sheet.height();
  if (!inside) {
    CopyBlock(c.screen, x, y, sheet, sx, sy, kCellW, kCellH);   // the screen pass
    CopyBlock(c.backing, x, y, sheet, sx, sy, kCellW, kCellH);  // the image pass
    return;
  }
  // The whole cell lies inside the sheet and the canvas: plain row copies.
  const uchar* src = sheet.constBits() + sy * sheet.bytesPerLine() + sx * sizeof(QRgb);
  const qsizetype sbpl = sheet.bytesPerLine();
  for (QImage* im : {&c.screen, &c.backing}) {  // the screen pass, then the image pass
    uchar* dst = im->bits() + y * im->bytesPerLine() + x * sizeof(QRgb);
    const qsizetype dbpl = im->bytesPerLine();
    for (int j = 0; j < kCellH; ++j) std::memcpy(dst + j * dbpl, src + j * sbpl, sizeof(QRgb) * kCellW);
  }
}

void RedrawCode(Game& g, QChar code, int x0, int y0, int target) {
  TypesetState& t = g.typeset;
  const int x = 8 * t.redrawColumn + x0;
  const int y = y0;
  // The line end is handed the part's own place, so its blank lands just after the part; from
  // the insertion point it could fall on a numerator centred over a long denominator.
  if (code == kLineEnd) {
    DrawGlyph(g, kBlank, x + 2, y, target);
    ResetRedraw(t);
    return;
  }
  // Relations are drawn like every other glyph, so a re-centred part keeps them and its width.
  const int gl = GlyphOfCode(code);
  if (gl >= 0) {
    DrawGlyph(g, gl, x, y, target);
    t.redrawColumn += 1;
  } else if (code == u'r') {
    if (t.redrawRootOpen == 0) {
      DrawGlyph(g, kRadical, x, y, target);
      t.redrawColumn += 1;
      t.redrawRootStart = t.redrawColumn;
      t.redrawRootOpen = 1;
    } else if (t.redrawRootStart != t.redrawColumn) {
      // The bar ends at the radicand's last cell, where typing leaves it once the cursor has
      // covered its end: nothing covers the end of a redrawn part.
      HLine(TypesetCanvas(g, target), 8 * t.redrawRootStart + x0, 8 * t.redrawColumn + x0, y, kWhite);
      t.redrawRootOpen = 0;
    }
  } else if (code == u'j') {
    if (const int d = PowerDigit(t.redrawLastCode)) DrawGlyph(g, 24 + d, 8 * (t.redrawColumn - 1) + x0, y, target);
  }
  t.redrawLastCode = code;
}

QString TypesetCode(Game& g, QChar code, int target) {
  TypesetState& t = g.typeset;
  TypesetCanvas(g, target);
  if (t.codeText.capacity() < kCodeCapacity) t.codeText.reserve(kCodeCapacity);
  if (t.centredCursor && code != kLineEnd && IsGlyphCode(code) &&
      (code != kBackspace || (!t.codeText.isEmpty() && t.codeText.back() == u'r')))
    Uncentre(g, target);  // the walk serves plain glyphs only; see Uncentre
  const int x = CursorX(t), y = CursorY(t);  // the key position
  if (code == kLineEnd) {
    QString result = LineEnd(g, x, y, target);
    Shown(g, TypesetControlName(target));
    return result;
  }
  const int gl = GlyphOfCode(code);
  if (gl >= 0) {
    DrawGlyph(g, gl, x, y, target);
    t.codeText.append(code);
    t.column += 1;
  } else if (code == u'r') {
    TypeRoot(g, x, y, target);
  } else if (code == u'j') {
    TypePower(g, y, target);
  } else if (code == u'[') {
    TypeBracket(g, x, y, target);
  } else if (code == u'k') {
    TypeFraction(g, x, y, target);
  } else if (code == kBackspace) {
    Backspace(g, x, y, target);
  }
  if (t.column > kMaxColumn) {  // the 28th glyph of a line is drawn, then covered, not kept
    t.column = kMaxColumn;
    if (!t.codeText.isEmpty()) t.codeText.chop(1);
  }
  DrawGlyph(g, kCursor, CursorX(t), CursorY(t), target);
  Shown(g, TypesetControlName(target));
  return t.codeText;
}

QString TypesetCode(Game& g, const QString& code, int target) {
  return TypesetCode(g, code.isEmpty() ? QChar() : code.front(), target);
}

void ShowProblem(Game& g) {
  GameState& st = g.st;
  const int slot = st.battleGroup, p = st.battleProblem;
  if (slot < 1 || slot > 4 || p < 1 || p > 10) return;
  const auto empty = [&](const auto& part) { return part(1, p, slot).isEmpty() && part(2, p, slot).isEmpty(); };
  if (empty(st.problemPart1) || empty(st.problemPart2)) return;

  BattleCanvases& b = g.battle;
  EnsureCanvas(b.mp, 33, 33);
  const long long n = NumericValue(st.mapMonsterGroups(slot));
  if (g.finalProblem > 0 && !g.sheets.master.isNull()) {
    // The last master shows himself, not the picture of his problems' group.
    for (QImage* im : {&b.mp.screen, &b.mp.backing}) {
      im->fill(Qt::black);
      QPainter p(im);
      p.drawImage(QPoint(0, 0), g.sheets.master, QRect(0, 0, 32, 32));
    }
    Shown(g, QStringLiteral("mp"));
  } else if (n >= 0 && n <= 65) {
    QImage& sheet = g.sheets.monsters;
    if (!sheet.isNull() && sheet.format() != QImage::Format_RGB32) sheet = sheet.convertToFormat(QImage::Format_RGB32);
    const int sx = 32 * st.monsterSheetCol(n), sy = 32 * st.monsterSheetRow(n);
    CopyBlock(b.mp.screen, 0, 0, sheet, sx, sy, 32, 32);
    CopyBlock(b.mp.backing, 0, 0, sheet, sx, sy, 32, 32);
    Shown(g, QStringLiteral("mp"));
  }

  // An entry cut short by a time-out and then a flight never got its line end: start afresh.
  TypesetCode(g, kLineEnd, 1);
  ClearTypesetCanvas(g, 1);
  ClearTypesetCanvas(g, 2);
  b.pract1.clear();
  b.pract2.clear();
  b.pracg1Visible = b.pracg2Visible = b.pract1Visible = b.pract2Visible = true;

  const auto showPart = [&](const auto& part, int target, bool& canvasVisible, bool& labelVisible, QString& label) {
    const QString& line = part(1, p, slot);
    if (line.isEmpty()) {
      canvasVisible = false;
      label = part(2, p, slot);
      return;
    }
    labelVisible = false;
    for (QChar code : line) TypesetCode(g, code, target);
    if (line.back() != kLineEnd) TypesetCode(g, kLineEnd, target);  // never leave the layout open
  };
  showPart(st.problemPart1, 1, b.pracg1Visible, b.pract1Visible, b.pract1);
  showPart(st.problemPart2, 2, b.pracg2Visible, b.pract2Visible, b.pract2);
}
