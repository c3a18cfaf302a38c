/*
 * Turns the engine's small typeset pictures into the enlarged pictures of the battle window's
 * boxes, without any new layout. TypesetExtent finds the rectangle to show: the ink plus a fixed
 * band of rows. FitZoom picks the largest whole zoom at which that rectangle fits a box, and
 * PlaceTypeset turns extent and zoom into an offset. ZoomedTypeset then copies pixels through that
 * view. ProblemZoom gives targets 1 and 2 one shared zoom, and BattleTypesetView and
 * BattleTypesetPicture apply all this to the canvases held in g.battle. Nothing here keeps state;
 * every call reads the canvases afresh.
 */
#include "battle/typesetzoom.h"

#include <algorithm>

#include "battle/typeset.h"
#include "shell/game.h"

namespace {

// Rows of a line, relative to the canvas: numerator cells from row 1, denominator cells to row
// 35; the second line lies 36 rows lower. Cells of column 0 begin at x 24, the bracket at x 8.
constexpr int kFirstRow = 1;
constexpr int kLineRows = 35;
constexpr int kSecondLine = 36;
constexpr int kFirstCellX = 24;

// Any pixel that is not pure black counts as ink; the mask drops the alpha byte, so transparency
// does not matter.
bool ink(QRgb px) { return (px & 0xFFFFFFu) != 0; }

}  // namespace

QRect TypesetExtent(const QImage& picture) {
  int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
  // Only 32-bit formats can have their scan lines read directly as QRgb; every other format goes
  // through pixel(), one call per pixel.
  if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32) {
    for (int y = 0; y < picture.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
      for (int x = 0; x < picture.width(); ++x)
        if (ink(line[x])) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    }
  } else {
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (ink(picture.pixel(x, y))) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
  }
  // With no ink, bottom stays -1 and the picture is treated as one line.
  const bool secondLine = bottom >= kSecondLine;
  // The band covers one cell from x 24 and all rows a line may use, so the height does not change
  // while typing. A first line gives QRect(24, 1, 8, 35); a second line gives height 71.
  QRect band(kFirstCellX, kFirstRow, glyph::kCellW, secondLine ? kSecondLine + kLineRows : kLineRows);
  if (right < 0) return band;
  return band.united(QRect(QPoint(left, top), QPoint(right, bottom)));
}

int FitZoom(QSize extent, QSize box, int margin) {
  if (extent.width() < 1 || extent.height() < 1) return 1;
  // The margin is taken off both sides of the width only; the height is used whole. At scale 1,
  // box 369 x 49 and extent 8 x 35 give across (369 - 16) / 8 = 44 and down 49 / 35 = 1, so the
  // zoom is 1.
  const int across = (box.width() - 2 * margin) / extent.width();
  const int down = box.height() / extent.height();
  // The zoom stays at least 1 even when the extent does not fit, which includes a negative
  // `across` from a box narrower than two margins.
  return std::max(1, std::min(across, down));
}

TypesetView PlaceTypeset(const QRect& extent, int zoom, QSize box, int margin) {
  TypesetView v;
  v.zoom = std::max(1, zoom);
  // An extent taller than the box (a second line on the upper part) keeps its top in view.
  const int top = std::max(0, (box.height() - extent.height() * v.zoom) / 2);
  // The extent's left edge lands `margin` pixels in, so engine x maps to margin + (x - left) *
  // zoom.
  v.offset = QPoint(margin - extent.left() * v.zoom, top - extent.top() * v.zoom);
  return v;
}

QImage ZoomedTypeset(const QImage& picture, const TypesetView& view, QSize box) {
  QImage out(box, QImage::Format_RGB32);
  out.fill(Qt::black);
  if (picture.isNull() || box.isEmpty()) return out;
  // Converting to RGB32 lets both images be read row by row as QRgb.
  const QImage src = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
  const int z = std::max(1, view.zoom);
  for (int y = 0; y < out.height(); ++y) {
    const int dy = y - view.offset.y();
    // Box rows above the picture stay black. Skipping them also keeps integer division from
    // rounding negative rows toward zero.
    if (dy < 0) continue;
    const int sy = dy / z;
    if (sy >= src.height()) break;
    const QRgb* from = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
    QRgb* to = reinterpret_cast<QRgb*>(out.scanLine(y));
    // Starting at or after offset.x keeps sx from going negative.
    for (int x = std::max(0, view.offset.x()); x < out.width(); ++x) {
      const int sx = (x - view.offset.x()) / z;
      if (sx >= src.width()) break;
      to[x] = from[sx];
    }
  }
  return out;
}

int TypesetMargin(int scale) { return glyph::kCellW * std::max(1, scale); }

QSize TypesetBox(int target, int scale) {
  // The canvases' boxes in twips, as the battle window places them.
  const QSize twips = target == 1 ? QSize(5535, 735) : target == 2 ? QSize(5535, 1215) : QSize(4215, 1335);
  const int s = std::max(1, scale);
  return QSize(twips.width() * s / 15, twips.height() * s / 15);
}

int ProblemZoom(const Game& g, int scale) {
  const BattleCanvases& b = g.battle;
  int zoom = 0;
  const auto part = [&](const Canvas& c, bool visible, int target) {
    if (!visible || c.screen.isNull()) return;
    const int z = FitZoom(TypesetExtent(c.screen).size(), TypesetBox(target, scale), TypesetMargin(scale));
    // A zoom of 0 means no part has been measured yet; after that, the smallest zoom wins, so both
    // parts fit.
    zoom = zoom == 0 ? z : std::min(zoom, z);
  };
  part(b.pracg1, b.pracg1Visible, 1);
  part(b.pracg2, b.pracg2Visible, 2);
  return zoom;
}

TypesetView BattleTypesetView(const Game& g, int target, int scale) {
  const int margin = TypesetMargin(scale);
  const QSize box = TypesetBox(target, scale);
  const Canvas& c = target == 1 ? g.battle.pracg1 : target == 2 ? g.battle.pracg2 : g.battle.kaitouw;
  const QRect extent = TypesetExtent(c.screen);
  int zoom;
  if (target == 1 || target == 2) {
    // When neither part is visible, ProblemZoom returns 0, so 1 is used instead.
    zoom = std::max(1, ProblemZoom(g, scale));
  } else {
    // A line of the problem's lower box, whatever it holds.
    const int lineZoom = FitZoom(QSize(glyph::kCellW, kLineRows), TypesetBox(2, scale), margin);
    zoom = std::min(FitZoom(extent.size(), box, margin), lineZoom);
  }
  return PlaceTypeset(extent, zoom, box, margin);
}

QImage BattleTypesetPicture(const Game& g, int target, int scale) {
  const Canvas& c = target == 1 ? g.battle.pracg1 : target == 2 ? g.battle.pracg2 : g.battle.kaitouw;
  return ZoomedTypeset(c.screen, BattleTypesetView(g, target, scale), TypesetBox(target, scale));
}
