/*
 * Builds one sheet image of hand-drawn glyph cells from an art source, with glyph N's cell at x =
 * N·kCellW on a single row. Each "glyph N" statement is followed by kCellH grid rows of '#' and
 * '.', read raw so that '#' stays ink. check enforces each glyph's ink limits before the cell is
 * painted. sample lays out fractions, a root, a bracketed pair of equations and exponents with
 * engine-like spacing, so a person can see whether the pieces join.
 */
#include "glyphsheet.h"

#include <QPainter>
#include <array>

#include "artfile.h"

namespace glyphsheet {
namespace {

// These are the glyph numbers whose shapes check tests on their own; the bounds used in check
// address columns 0..7 and rows 0..15.
enum : int { kBracketTop = 17, kBracketBottom = 18, kRadical = 19, kPow2 = 26, kPow4 = 28,
             kCursor = 34, kBlank = 35 };

using Cell = std::array<std::array<bool, kCellW>, kCellH>;

// Both corners are inclusive, so (0,0,7,15) scans the whole cell.
bool inkIn(const Cell& c, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (c[y][x]) return true;
  return false;
}

// The rules other parts of the program count on; see docs/glyphs.md.
void check(const ArtFile& f, int g, const Cell& c) {
  auto need = [&](bool ok, const char* what) {
    if (!ok) f.fail(QStringLiteral("glyph %1: %2").arg(g).arg(QString::fromLatin1(what)));
  };
  // The brackets and the radical must touch the cell edges to join their neighbours, so only they
  // skip the empty-frame rule.
  const bool edgeGlyph = g == kBracketTop || g == kBracketBottom || g == kRadical;
  if (!edgeGlyph) {
    need(!inkIn(c, 0, 0, 7, 0), "ink in row 0, where a root's bar runs");
    need(!inkIn(c, 0, 15, 7, 15), "ink in row 15");
    need(!inkIn(c, 0, 0, 0, 15) && !inkIn(c, 7, 0, 7, 15), "ink in column 0 or 7");
  }
  if (g == kRadical) {
    // From column 5 to the last column, every pixel of row 0 must be ink, so that the bar drawn on
    // the row above the radicand continues it.
    for (int x = 5; x < kCellW; ++x) need(c[0][x], "the radical's top stroke must run to the right edge on row 0");
    need(!inkIn(c, 0, 14, 7, 15), "ink below row 13");
  }
  if (g == kBracketTop) need(c[0][5] && c[0][6] && c[15][1], "the upper half runs from top right to bottom left");
  if (g == kBracketBottom) need(c[0][1] && c[15][5] && c[15][6], "the lower half runs from top left to bottom right");
  // Exponents may use only rows 2..6 and columns 1..4.
  if (g >= kPow2 && g <= kPow4) need(!inkIn(c, 0, 0, 7, 1) && !inkIn(c, 0, 7, 7, 15) && !inkIn(c, 5, 0, 7, 15), "an exponent keeps to rows 2..6, columns 1..4");
  if (g == kCursor) need(!inkIn(c, 0, 0, 1, 15) && !inkIn(c, 7, 0, 7, 15) && inkIn(c, 4, 1, 4, 14), "the cursor keeps to columns 2..6");
  if (g == kBlank) need(!inkIn(c, 0, 0, 7, 15), "the blank glyph has ink");
  // Glyphs 0..9 must have ink on row 3 and on row 12 within columns 1..6, and none above row 3 or
  // below row 12.
  if (g < 10) need(inkIn(c, 1, 3, 6, 3) && inkIn(c, 1, 12, 6, 12) && !inkIn(c, 0, 0, 7, 2) && !inkIn(c, 0, 13, 7, 15), "a digit stands on rows 3..12");
}

}  // namespace

QImage build(const QString& path) {
  ArtFile f(path);
  QImage sheet(kSheetW, kSheetH, QImage::Format_RGB32);
  sheet.fill(Qt::black);
  std::array<bool, kGlyphs> seen{};
  // statement returns empty only at the end of the file, which ends the loop.
  for (QString s = f.statement(); !s.isEmpty(); s = f.statement()) {
    const QStringList w = s.split(u' ', Qt::SkipEmptyParts);
    bool ok = false;
    // Anything but exactly two words "glyph N" leaves ok false and fails.
    const int g = w.size() == 2 && w[0] == QLatin1String("glyph") ? w[1].toInt(&ok) : -1;
    if (!ok || g < 0 || g >= kGlyphs) f.fail(QStringLiteral("expected \"glyph N\" with N from 0 to 36"));
    // Marking each number as seen lets duplicates fail here and gaps fail after the loop.
    if (seen[g]) f.fail(QStringLiteral("glyph %1 given twice").arg(g));
    seen[g] = true;
    Cell c{};
    for (int y = 0; y < kCellH; ++y) {
      // rawLine is used because statement would cut a '#' as a comment.
      const QString row = f.rawLine();
      if (row.size() != kCellW) f.fail(QStringLiteral("a glyph row has 8 characters"));
      for (int x = 0; x < kCellW; ++x) {
        if (row[x] != u'#' && row[x] != u'.') f.fail(QStringLiteral("a glyph row holds only '#' and '.'"));
        c[y][x] = row[x] == u'#';
      }
    }
    // Checks run before painting, so a failing glyph never reaches the sheet.
    check(f, g, c);
    for (int y = 0; y < kCellH; ++y)
      for (int x = 0; x < kCellW; ++x)
        if (c[y][x]) sheet.setPixel(g * kCellW + x, y, 0xffffffffu);
  }
  for (int g = 0; g < kGlyphs; ++g)
    if (!seen[g]) f.fail(QStringLiteral("glyph %1 is missing").arg(g));
  return sheet;
}

namespace {

// Just enough of the engine's layout to see whether the pieces join.
struct Canvas {
  QImage img;
  const QImage& sheet;
  void glyph(int g, int x, int y) {
    QPainter p(&img);
    p.drawImage(x, y, sheet, g * kCellW, 0, kCellW, kCellH);
  }
  void line(int x0, int y, int x1) {
    for (int x = x0; x <= x1; ++x) img.setPixel(x, y, 0xffffffffu);
  }
  // Column 0 sits at x = 24 and each further column is 8 pixels on, so columns 1 and 2 sit at 32
  // and 40.
  int colX(int col) const { return 8 * col + 24; }
};

}  // namespace

QImage sample(const QImage& sheet, int scale) {
  Canvas c{QImage(369, 81, QImage::Format_RGB32), sheet};
  c.img.fill(Qt::black);
  const int y = 10;
  int col = 0;
  auto put = [&](int g, int dy = 0) { c.glyph(g, c.colX(col++), y + dy); };
  // 12 / 5 as the engine lays it when the numerator is shorter: numerator moved 4 px right,
  // bar on row 19.
  c.glyph(1, c.colX(0), 20);
  c.glyph(2, c.colX(1), 20);
  c.glyph(5, c.colX(0) + 4, 1);
  c.line(c.colX(0) + 4, 19, c.colX(2) + 4);
  col = 2;
  put(10);  // +
  // 3 / 4: equal widths, bar on row 18
  c.glyph(3, c.colX(col), 1);
  c.glyph(4, c.colX(col), 20);
  // This bar runs from x 50 to colX(4) + 4 = 60.
  c.line(c.colX(col) + 2, 18, c.colX(col + 1) + 4);
  ++col;
  put(25);  // =
  // root of 2x^2 + 1: radical, radicand, bar on the cells' top row up to 4 px into the next cell
  put(19);
  const int rootStart = col;
  put(2);
  put(20);
  put(26);
  put(10);
  put(1);
  // The radical is at column 5 and the radicand fills columns 6..10. The bar on row 10 runs from x
  // 72 to colX(11) + 4 = 116, ending 4 px into the next cell.
  c.line(c.colX(rootStart), y, c.colX(col) + 4);
  put(31);  // ≦
  put(12);  // ±
  put(9);
  put(36);
  put(8);
  put(33);
  put(32);  // ≧
  put(11);
  put(15);
  put(21);
  put(14);
  put(22);
  put(13);
  put(23);
  put(24);
  put(16);
  put(34);  // the cursor at the insertion point
  // A pair of equations: bracket in the left margin, lines at offsets 0 and 36, here drawn
  // lower on the canvas with its own two lines.
  QImage big(369, 81 + 62, QImage::Format_RGB32);
  big.fill(Qt::black);
  {
    QPainter p(&big);
    p.drawImage(0, 0, c.img);
  }
  Canvas d{QImage(369, 62, QImage::Format_RGB32), sheet};
  d.img.fill(Qt::black);
  // The bracket halves are drawn at y 11 and 28.
  d.glyph(17, 8, 21 - 10);
  d.glyph(18, 8, 38 - 10);
  const char* line1 = "x+y=5";
  const char* line2 = "x-y=1";
  auto code = [](char ch) {
    switch (ch) {
      case 'x': return 20;
      case 'y': return 21;
      case '+': return 10;
      case '-': return 11;
      case '=': return 25;
      // Every other character is taken as a digit, so '5' gives glyph 5.
      default: return ch - '0';
    }
  };
  for (int i = 0; line1[i]; ++i) d.glyph(code(line1[i]), d.colX(i), 0);
  for (int i = 0; line2[i]; ++i) d.glyph(code(line2[i]), d.colX(i), 36);
  // Glyphs 22 and 23, each followed by an exponent glyph (27, 28), test how exponents join on the
  // first line.
  d.glyph(22, d.colX(8), 0);
  d.glyph(27, d.colX(9), 0);
  d.glyph(23, d.colX(10), 0);
  d.glyph(28, d.colX(11), 0);
  {
    QPainter p(&big);
    p.drawImage(0, 81, d.img);
  }
  // The scaled result is scale times the width and scale times the height of the 369 by 143 image.
  return big.scaled(big.width() * scale, big.height() * scale);
}

}  // namespace glyphsheet
