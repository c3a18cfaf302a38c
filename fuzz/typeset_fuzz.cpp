// The typesetting engine fed any sequence of codes (backspace and line end among them) on
// any of its three canvases. Each canvas lies inside a larger guarded buffer: a pixel written
// outside the canvas, also one that would wrap into the next row, changes a guard and fails.
#include <vector>

#include "battle/typeset.h"
#include "fuzz/fuzz.h"
#include "shell/game.h"

namespace {

constexpr QRgb kGuard = 0xFF123456u;
constexpr int kPad = 16;  // guard pixels around each canvas, on every side

struct GuardedImage {
  int w = 0, h = 0, stride = 0;
  std::vector<QRgb> buffer;
  QImage image;
  GuardedImage(int width, int height) : w(width), h(height), stride(width + 2 * kPad) {
    buffer.assign(size_t(stride) * size_t(h + 2 * kPad), kGuard);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) at(x, y) = 0xFF000000u;
    image = QImage(reinterpret_cast<uchar*>(&at(0, 0)), w, h, stride * int(sizeof(QRgb)), QImage::Format_RGB32);
  }
  QRgb& at(int x, int y) { return buffer[size_t(y + kPad) * size_t(stride) + size_t(x + kPad)]; }
  bool guardsWhole() const {
    for (int y = -kPad; y < h + kPad; ++y)
      for (int x = -kPad; x < w + kPad; ++x) {
        const bool inside = x >= 0 && x < w && y >= 0 && y < h;
        if (!inside && buffer[size_t(y + kPad) * size_t(stride) + size_t(x + kPad)] != kGuard) return false;
      }
    return true;
  }
};

const QString kCodes = QStringLiteral("0123456789+-p*/()xyabc=<>nm,.rjk[") + QChar(8) + QChar(13);

}  // namespace

TALORIX_FUZZ_TARGET(typeset) {
  if (size < 1) return 0;
  Game g;
  for (int k = 0; k <= 40; ++k) g.st.glyphSheetCol(k) = k % 37;
  g.sheets.glyphs = QImage(303, 19, QImage::Format_RGB32);
  g.sheets.glyphs.fill(0xFFFFFFFFu);
  const int sizes[4][2] = {{0, 0}, {369, 49}, {369, 81}, {281, 89}};
  std::vector<GuardedImage> images;
  images.reserve(6);
  Canvas* canvases[4] = {nullptr, &g.battle.pracg1, &g.battle.pracg2, &g.battle.kaitouw};
  for (int t = 1; t <= 3; ++t) {
    // Moved, so that the canvas holds the only reference and draws in place.
    images.emplace_back(sizes[t][0], sizes[t][1]);
    canvases[t]->screen = std::move(images.back().image);
    images.emplace_back(sizes[t][0], sizes[t][1]);
    canvases[t]->backing = std::move(images.back().image);
  }
  int target = 1 + data[0] % 3;
  for (size_t i = 1; i < size; ++i) {
    const uint8_t b = data[i];
    if (b >= 0xF0) {  // a few bytes change the canvas, as a problem's parts and the answer do
      target = 1 + (b & 3) % 3;
      continue;
    }
    // A code character stands for itself; other bytes are folded onto the codes; a few redraw.
    const QChar code = b >= 0xE0 ? QChar() : kCodes.contains(QChar(b)) ? QChar(b) : kCodes[b % kCodes.size()];
    const QString kept = TypesetCode(g, code, target);
    FUZZ_CHECK(kept.size() <= 256);
    const TypesetState& t = g.typeset;
    FUZZ_CHECK(t.column >= 0 && t.column <= glyph::kMaxColumn);
    FUZZ_CHECK(t.fractionSlot >= 0 && t.fractionSlot <= glyph::kFractionSlots);
    FUZZ_CHECK(t.rootSlot >= 0 && t.rootSlot <= glyph::kRootSlots);
  }
  TypesetCode(g, glyph::kLineEnd, target);
  for (int t = 1; t <= 3; ++t) {
    // The engine drew into the guarded pictures themselves, never into copies of them.
    FUZZ_CHECK(canvases[t]->screen.constBits() == reinterpret_cast<const uchar*>(&images[size_t(2 * (t - 1))].at(0, 0)));
    FUZZ_CHECK(canvases[t]->backing.constBits() == reinterpret_cast<const uchar*>(&images[size_t(2 * (t - 1) + 1)].at(0, 0)));
  }
  for (const GuardedImage& im : images) FUZZ_CHECK(im.guardsWhole());
  return 0;
}
