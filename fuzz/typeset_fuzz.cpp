// The typesetting engine fed any sequence of codes (backspace and line end among them) on
// any of its three canvases. Each canvas lies inside a larger guarded buffer: a pixel written
// outside the canvas, also one that would wrap into the next row, changes a guard and fails.
// The game, its glyph sheet and the guarded pictures are made once per process; each run starts
// from a fresh layout state (the engine never reads back what a canvas shows).
#include <cstring>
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
  std::vector<QRgb> guardRow;  // a whole row of guards, to compare against
  GuardedImage(int width, int height) : w(width), h(height), stride(width + 2 * kPad) {
    buffer.assign(size_t(stride) * size_t(h + 2 * kPad), kGuard);
    guardRow.assign(size_t(stride), kGuard);
    for (int y = 0; y < h; ++y) std::fill(&at(0, y), &at(0, y) + w, 0xFF000000u);
  }
  QRgb& at(int x, int y) { return buffer[size_t(y + kPad) * size_t(stride) + size_t(x + kPad)]; }
  QImage image() { return QImage(reinterpret_cast<uchar*>(&at(0, 0)), w, h, stride * int(sizeof(QRgb)), QImage::Format_RGB32); }
  // Every pixel outside the canvas still holds its guard: the pad rows above and below whole,
  // and the pad on both sides of each canvas row (which also catches a write that wraps).
  bool guardsWhole() const {
    const QRgb* b = buffer.data();
    const size_t rowBytes = size_t(stride) * sizeof(QRgb), padBytes = size_t(kPad) * sizeof(QRgb);
    for (int y = 0; y < h + 2 * kPad; ++y) {
      const QRgb* row = b + size_t(y) * size_t(stride);
      if (y < kPad || y >= h + kPad) {
        if (std::memcmp(row, guardRow.data(), rowBytes) != 0) return false;
      } else if (std::memcmp(row, guardRow.data(), padBytes) != 0 ||
                 std::memcmp(row + kPad + w, guardRow.data(), padBytes) != 0) {
        return false;
      }
    }
    return true;
  }
};

const QString kCodes = QStringLiteral("0123456789+-p*/()xyabc=<>nm,.rjk[") + QChar(8) + QChar(13);

struct Bench {
  Game g;
  std::vector<GuardedImage> images;
  Canvas* canvases[4] = {nullptr, &g.battle.pracg1, &g.battle.pracg2, &g.battle.kaitouw};
  Bench() {
    for (int k = 0; k <= 40; ++k) g.st.glyphSheetCol(k) = k % 37;
    g.sheets.glyphs = QImage(303, 19, QImage::Format_RGB32);
    g.sheets.glyphs.fill(0xFFFFFFFFu);
    const int sizes[4][2] = {{0, 0}, {369, 49}, {369, 81}, {281, 89}};
    images.reserve(6);
    for (int t = 1; t <= 3; ++t) {
      // The canvas holds the only reference to each picture, so the engine draws in place.
      images.emplace_back(sizes[t][0], sizes[t][1]);
      canvases[t]->screen = images.back().image();
      images.emplace_back(sizes[t][0], sizes[t][1]);
      canvases[t]->backing = images.back().image();
    }
  }
};

}  // namespace

TALORIX_FUZZ_TARGET(typeset) {
  if (size < 1) return 0;
  static Bench* bench = new Bench;
  Game& g = bench->g;
  Canvas* const* canvases = bench->canvases;
  g.typeset = TypesetState();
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
  std::vector<GuardedImage>& images = bench->images;
  for (int t = 1; t <= 3; ++t) {
    // The engine drew into the guarded pictures themselves, never into copies of them.
    FUZZ_CHECK(canvases[t]->screen.constBits() == reinterpret_cast<const uchar*>(&images[size_t(2 * (t - 1))].at(0, 0)));
    FUZZ_CHECK(canvases[t]->backing.constBits() == reinterpret_cast<const uchar*>(&images[size_t(2 * (t - 1) + 1)].at(0, 0)));
  }
  for (const GuardedImage& im : images) FUZZ_CHECK(im.guardsWhole());
  return 0;
}
