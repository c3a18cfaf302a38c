/*
 * Draws the map of 20 by 12 cells into two RGB32 images, g.map.screen and g.map.backing, and
 * animates the hero and up to four event figures. Tiles are copied from the tile sheet, and
 * figures are drawn by ANDing a mask and XORing a sprite, all through Blit32. Each timer tick
 * flips the hero and event frames and moves one event in turn. A glide draws four in-between
 * frames on the screen image only. While a glide runs, mapClock.gliding makes a timer tick wait
 * and run once afterwards.
 */
#include "world/render.h"

#include <algorithm>
#include <cstdio>

#include "shell/game.h"
#include "shell/windowmodel.h"
#include "text/textutil.h"
#include "world/encounter.h"
#include "world/mapfile.h"

namespace {

constexpr QRgb kOpaque = 0xFF000000u;
constexpr QRgb kNavy = 0xFF000080u;  // &H00800000

bool onMap(int c, int r) { return c >= 1 && c <= 20 && r >= 1 && r <= 12; }

// Column 1 starts at x = 0.
int cellX(int col) { return (col - 1) * kCellPx; }
int cellY(int row) { return (row - 1) * kCellPx; }

// heroDirection as a displacement: 0 down, 1 left, 2 right, 3 up.
void directionStep(int direction, int& dx, int& dy) {
  static const int kDx[4] = {0, -1, 1, 0};
  static const int kDy[4] = {1, 0, 0, -1};
  dx = dy = 0;
  if (direction >= 0 && direction <= 3) {
    dx = kDx[direction];
    dy = kDy[direction];
  }
}

// Any frame other than 1 becomes 1.
int toggled(int frame) { return frame == 1 ? 2 : 1; }

int heroGridAt(const GameState& st, int c, int r) { return st.heroGrid.inRange(c, r) ? st.heroGrid(c, r) : 0; }
void setHeroGrid(GameState& st, int c, int r, int v) {
  if (st.heroGrid.inRange(c, r)) st.heroGrid(c, r) = int16(v);
}
void setEventGrid(GameState& st, int c, int r, int v) {
  if (st.eventGrid.inRange(c, r)) st.eventGrid(c, r) = int16(v);
}

int eventCode(const GameState& st, int k) { return int(NumericValue(st.eventCodes(k))); }
// Wraps any step number into 1..8. For example, 9 gives 1, 0 gives 8 and -1 gives 7.
int pathStep(int s) { return ((s - 1) % 8 + 8) % 8 + 1; }
int pathCol(const GameState& st, int s, int k) { return st.eventPathCol(pathStep(s), k); }
int pathRow(const GameState& st, int s, int k) { return st.eventPathRow(pathStep(s), k); }

void shown(Game& g) {
  if (g.mapShown) g.mapShown();
}
void framePause(Game& g) {
  if (g.pause) g.pause->frame();
}
void setTimer(Game& g, bool on) {
  if (g.main) g.main->setTimerEnabled(QStringLiteral("Timer1"), on);
}

// Uses DrawnTileAt, so emptied chests appear open.
void allTiles(Game& g, QImage& dst) {
  for (int row = 1; row <= 12; ++row)
    for (int col = 1; col <= 20; ++col) DrawTileAt(g, dst, col, row, DrawnTileAt(g.st, col, row));
}

// Draws the current frame on both images, then flips heroFrame for the next call. The hero mark
// moves from the previous cell to the current one.
void heroPasses(Game& g) {
  GameState& st = g.st;
  const int s = HeroSpriteIndex(st, st.heroFrame);
  st.heroFrame = int16(toggled(st.heroFrame));
  DrawSpriteAt(g, g.map.screen, cellX(st.heroCol), cellY(st.heroRow), s);
  DrawSpriteAt(g, g.map.backing, cellX(st.heroCol), cellY(st.heroRow), s);
  setHeroGrid(st, st.prevCol, st.prevRow, 0);
  setHeroGrid(st, st.heroCol, st.heroRow, 1);
}

// An entry is drawn at its first path step not taken by the hero.
void eventPass(Game& g, QImage& dst) {
  GameState& st = g.st;
  for (int k = 1; k <= 4; ++k) {
    for (int tries = 0; tries < 8 && heroGridAt(st, pathCol(st, st.eventStep(k), k), pathRow(st, st.eventStep(k), k)) == 1;
         ++tries)
      st.eventStep(k) = int16(st.eventStep(k) >= 8 ? 1 : st.eventStep(k) + 1);
    const int c = eventCode(st, k);
    if (c != 0) {
      const int s = st.eventStep(k);
      DrawSpriteAt(g, dst, cellX(pathCol(st, s, k)), cellY(pathRow(st, s, k)), EventSpriteIndex(c, 1));
    }
  }
}

// Resets eventFrame, so both images get frame 1.
void eventPasses(Game& g) {
  if (g.st.eventSpritesOn <= 0) return;
  g.st.eventFrame = 1;
  eventPass(g, g.map.screen);
  eventPass(g, g.map.backing);
}

// While a glide runs no tick may interleave; one that fell due runs once afterwards.
class GlideScope {
 public:
  explicit GlideScope(Game& g) : g_(g) { ++g_.mapClock.gliding; }
  ~GlideScope() { --g_.mapClock.gliding; }
  GlideScope(const GlideScope&) = delete;
  GlideScope& operator=(const GlideScope&) = delete;

 private:
  Game& g_;
};

// Runs only when no glide remains and a tick was queued. The tick is dropped if Timer1 exists but
// is disabled. With no main window or no Timer1, it runs.
void runQueuedTick(Game& g) {
  if (g.mapClock.gliding > 0 || !g.mapClock.tickQueued) return;
  g.mapClock.tickQueued = false;
  const TimerSpec* t = g.main ? g.main->timer(QStringLiteral("Timer1")) : nullptr;
  if (!t || t->enabled) OnMapTimer(g);
}

// Four frames of a figure moving from cell (pc, pr) by (dx, dy) cells to (nc, nr), then the
// tile of the cell left behind. Screen pass only. Each frame draws the tiles of every cell the
// figure passes over first, so that no frame leaves a copy of the figure behind (a path step of
// two cells would otherwise keep three in the cell between).
void glide(Game& g, int pc, int pr, int nc, int nr, int dx, int dy, int sprite) {
  const int oldTile = DrawnTileAt(g.st, pc, pr);
  for (int i = 1; i <= 4; ++i) {
    for (int row = std::min(pr, nr); row <= std::max(pr, nr); ++row)
      for (int col = std::min(pc, nc); col <= std::max(pc, nc); ++col)
        if (onMap(col, row)) DrawTileAt(g, g.map.screen, col, row, DrawnTileAt(g.st, col, row));
    DrawSpriteAt(g, g.map.screen, cellX(pc) + dx * 8 * i, cellY(pr) + dy * 8 * i, sprite);
    shown(g);
    framePause(g);
  }
  DrawTileAt(g, g.map.screen, pc, pr, oldTile);
  shown(g);
}

// Null sheets stay null, and Blit32 then draws nothing from them.
void ensure32(QImage& img) {
  if (!img.isNull() && img.depth() != 32) img = img.convertToFormat(QImage::Format_RGB32);
}

// An image already at map size in RGB32 keeps its contents. Any other image is replaced by a navy
// one.
void ensureCanvas(QImage& img) {
  if (img.width() != kMapWidthPx || img.height() != kMapHeightPx || img.format() != QImage::Format_RGB32) {
    img = QImage(kMapWidthPx, kMapHeightPx, QImage::Format_RGB32);
    img.fill(kNavy);
  }
}

}  // namespace

// Images that are null or not 32-bit are skipped. Clipping trims the block on every side. For
// example, dx = -10 skips the first 10 columns, and on a 640-wide target dx = 630 keeps only 10.
// AND and XOR results are forced opaque.
void Blit32(QImage& dst, int dx, int dy, const QImage& src, int sx, int sy, RasterOp op) {
  if (dst.isNull() || src.isNull() || dst.depth() != 32 || src.depth() != 32) return;
  // Clip the 32 x 32 block against both images.
  int x0 = 0, y0 = 0, x1 = kCellPx, y1 = kCellPx;
  x0 = std::max({x0, -dx, -sx});
  y0 = std::max({y0, -dy, -sy});
  x1 = std::min({x1, dst.width() - dx, src.width() - sx});
  y1 = std::min({y1, dst.height() - dy, src.height() - sy});
  if (x0 >= x1 || y0 >= y1) return;
  const int n = x1 - x0;
  // RGB32 pixels are opaque already: a copy is a plain row copy.
  const bool plainCopy = op == RasterOp::Copy && src.format() == QImage::Format_RGB32;
  uchar* const dbits = dst.bits();
  const uchar* const sbits = src.constBits();
  const qsizetype dstride = dst.bytesPerLine(), sstride = src.bytesPerLine();
  for (int y = y0; y < y1; ++y) {
    QRgb* d = reinterpret_cast<QRgb*>(dbits + (dy + y) * dstride) + dx + x0;
    const QRgb* s = reinterpret_cast<const QRgb*>(sbits + (sy + y) * sstride) + sx + x0;
    if (plainCopy) {
      for (int x = 0; x < n; ++x) d[x] = s[x];
      continue;
    }
    switch (op) {
      case RasterOp::Copy:
        for (int x = 0; x < n; ++x) d[x] = s[x] | kOpaque;
        break;
      case RasterOp::And:
        for (int x = 0; x < n; ++x) d[x] = (d[x] & s[x]) | kOpaque;
        break;
      case RasterOp::Xor:
        for (int x = 0; x < n; ++x) d[x] = (d[x] ^ s[x]) | kOpaque;
        break;
    }
  }
}

// Every drawing entry point calls this first, so the images always have the size and format that
// Blit32 needs.
void PrepareMapCanvas(Game& g) {
  ensureCanvas(g.map.screen);
  ensureCanvas(g.map.backing);
  ensure32(g.sheets.tiles);
  ensure32(g.sheets.sprites);
  ensure32(g.sheets.masks);
}

// A cell off the map reads as tile 0.
int TileNumberAt(const GameState& st, int col, int row) {
  if (!onMap(col, row)) return 0;
  return int(NumericValue(st.mapTiles(col, row)));
}

// Only chest tiles whose treasure state is -1 change. For example, kFirstChestTile + 2 draws as
// kFirstOpenChestTile + 2.
int DrawnTileAt(const GameState& st, int col, int row) {
  const int tile = TileNumberAt(st, col, row);
  if (tile < kFirstChestTile || tile > kLastChestTile) return tile;
  const int t = st.treasureGrid(col, row);
  const bool emptied = t >= 1 && st.treasureState.inRange(t) && st.treasureState(t) == -1;
  return emptied ? tile - kFirstChestTile + kFirstOpenChestTile : tile;
}

// For example, travelMode 2 with frame 1 gives 9. Otherwise heroDirection 3 with frame 2 gives 8.
int HeroSpriteIndex(const GameState& st, int frame) {
  const int m = st.travelMode;
  if (m >= 2 && m <= 4) return 2 * m + 4 + frame;
  return 2 * st.heroDirection + frame;
}

// For example, code 1 with frame 1 gives 15.
int EventSpriteIndex(int code, int frame) { return 2 * (code + 6) + frame; }

// A tile number outside tileSheetCol's range draws nothing. The same index is used for
// tileSheetRow.
void DrawTileAt(Game& g, QImage& dst, int col, int row, int tile) {
  const GameState& st = g.st;
  if (!st.tileSheetCol.inRange(tile)) return;
  Blit32(dst, cellX(col), cellY(row), g.sheets.tiles, st.tileSheetCol(tile) * kCellPx, st.tileSheetRow(tile) * kCellPx,
         RasterOp::Copy);
}

// The mask AND clears the figure's pixels, and the sprite XOR then fills them in.
void DrawSpriteAt(Game& g, QImage& dst, int x, int y, int sprite) {
  const GameState& st = g.st;
  if (!st.spriteSheetCol.inRange(sprite)) return;
  const int sx = st.spriteSheetCol(sprite) * kCellPx, sy = st.spriteSheetRow(sprite) * kCellPx;
  Blit32(dst, x, y, g.sheets.masks, sx, sy, RasterOp::And);
  Blit32(dst, x, y, g.sheets.sprites, sx, sy, RasterOp::Xor);
}

// The timer is off for the whole repaint. The backing image ends with tiles only, because its tile
// pass runs after the two figure passes.
void RedrawMap(Game& g) {
  PrepareMapCanvas(g);
  setTimer(g, false);
  allTiles(g, g.map.screen);
  heroPasses(g);
  eventPasses(g);
  allTiles(g, g.map.backing);
  shown(g);
  setTimer(g, true);
}

// Marks the event figures off, so tick animation of them stops until a map load counts an entry
// again.
void BlankMap(Game& g) {
  PrepareMapCanvas(g);
  g.st.eventSpritesOn = -1;
  setTimer(g, false);
  for (QImage* dst : {&g.map.screen, &g.map.backing})
    for (int row = 1; row <= 12; ++row)
      for (int col = 1; col <= 20; ++col) DrawTileAt(g, *dst, col, row, 98);
  shown(g);
  setTimer(g, true);
}

void DrawHero(Game& g) {
  PrepareMapCanvas(g);
  heroPasses(g);
  shown(g);
}

void DrawEventSprites(Game& g) {
  if (g.st.eventSpritesOn <= 0) return;
  PrepareMapCanvas(g);
  eventPasses(g);
  shown(g);
}

// Does nothing unless the hero's cell differs from prev, and prevCol/prevRow are not updated here.
// The glide uses frame 1, and the frame is left at 2. A queued tick runs before the encounter
// count. For example, with encounterPeriod 3, the check runs on the fourth step and the count
// restarts.
void AnimateHeroStep(Game& g) {
  GameState& st = g.st;
  if (st.heroCol == st.prevCol && st.heroRow == st.prevRow) return;
  PrepareMapCanvas(g);
  int dx, dy;
  directionStep(st.heroDirection, dx, dy);
  st.heroFrame = 1;
  const int s = HeroSpriteIndex(st, 1);
  st.heroFrame = 2;
  {
    GlideScope busy(g);
    glide(g, st.prevCol, st.prevRow, st.heroCol, st.heroRow, dx, dy, s);
    setHeroGrid(st, st.prevCol, st.prevRow, 0);
    setHeroGrid(st, st.heroCol, st.heroRow, 1);
  }
  runQueuedTick(g);
  ++st.stepsSinceCheck;
  if (st.stepsSinceCheck > st.encounterPeriod) {
    st.stepsSinceCheck = 0;
    CheckEncounter(g);
  }
}

// Repaints the cell's tile before the sprite, so the previous frame does not show through. This
// draws on the screen image only.
void AnimateHeroFrame(Game& g) {
  GameState& st = g.st;
  if (st.eventSpritesOn <= 0) return;
  PrepareMapCanvas(g);
  const int s = HeroSpriteIndex(st, st.heroFrame);
  st.heroFrame = int16(toggled(st.heroFrame));
  DrawTileAt(g, g.map.screen, st.heroCol, st.heroRow, DrawnTileAt(st, st.heroCol, st.heroRow));
  DrawSpriteAt(g, g.map.screen, cellX(st.heroCol), cellY(st.heroRow), s);
  shown(g);
}

// Codes 0 and 6 are neither animated here nor moved by MoveNextEvent. eventFrame alternates
// between 2 and 1.
void AnimateEventFrames(Game& g) {
  GameState& st = g.st;
  if (st.eventSpritesOn <= 0) return;
  PrepareMapCanvas(g);
  st.eventFrame = int16(st.eventFrame > 1 ? 1 : 2);
  for (int k = 1; k <= 4; ++k) {
    const int c = eventCode(st, k);
    if (c == 0 || c == 6) continue;
    const int s = st.eventStep(k);
    const int col = pathCol(st, s, k), row = pathRow(st, s, k);
    // The cell's tile first, as for the hero: a frame drawn over the other one would show both
    // figures at once, which stays so while a window stands over the map and no one walks.
    DrawTileAt(g, g.map.screen, col, row, DrawnTileAt(st, col, row));
    DrawSpriteAt(g, g.map.screen, cellX(col), cellY(row), EventSpriteIndex(c, st.eventFrame));
  }
  shown(g);
}

// Each call serves one event slot in turn, and eventTurn keeps counting while the figures are off
// until it wraps to 1. For example, step 8 advances to 1. If that cell holds the hero, the step is
// put back and nothing moves. If the step stays in the same cell, it advances without a glide.
void MoveNextEvent(Game& g) {
  GameState& st = g.st;
  MapClock& clock = g.mapClock;
  if (st.animationPaused != 0) return;
  ++clock.eventTurn;
  if (st.eventSpritesOn <= 0) return;
  if (clock.eventTurn > 4) clock.eventTurn = 1;
  const int k = clock.eventTurn;
  const int c = eventCode(st, k);
  if (c == 0 || c == 6) return;
  const int p = pathStep(st.eventStep(k));
  const int n = p >= 8 ? 1 : p + 1;
  st.eventStep(k) = int16(n);
  const int nc = pathCol(st, n, k), nr = pathRow(st, n, k);
  const int pc = pathCol(st, p, k), pr = pathRow(st, p, k);
  if (heroGridAt(st, nc, nr) == 1) {
    st.eventStep(k) = int16(p);
    return;
  }
  const int dx = nc - pc, dy = nr - pr;
  if (dx == 0 && dy == 0) return;
  PrepareMapCanvas(g);
  const int s = EventSpriteIndex(c, st.eventFrame);
  {
    GlideScope busy(g);
    glide(g, pc, pr, nc, nr, dx, dy, s);
    setEventGrid(st, pc, pr, 0);
    setEventGrid(st, nc, nr, k);
  }
  runQueuedTick(g);
}

// A tick that arrives during a glide is only queued. Returning from an inactive window forces a
// full redraw. Because tickCount goes back to 0 on reaching 1, MoveNextEvent runs on every tick.
void OnMapTimer(Game& g) {
  MapClock& clock = g.mapClock;
  if (clock.gliding > 0) {
    clock.tickQueued = true;
    return;
  }
  GameState& st = g.st;
  const bool active = g.dialogs ? g.dialogs->mainWindowActive() : true;
  if (active) {
    st.animationPaused = kFalse;
    if (clock.wasInactive) RedrawMap(g);
    clock.wasInactive = false;
  } else {
    st.animationPaused = kTrue;
    clock.wasInactive = true;
  }
  ++clock.tickCount;
  AnimateHeroFrame(g);
  AnimateEventFrames(g);
  if (clock.tickCount == 1) {
    clock.tickCount = 0;
    MoveNextEvent(g);
  }
}

// Returns 0 on success and 1 on a DataError or a failed write, with the reason on stderr. The
// image holds tiles and event figures but no hero. mapId is set only after the load succeeds.
int RenderMapPng(Game& g, const QString& id, const QString& outPng) {
  try {
    ResetMapState(g);
    LoadMapFile(g, id);
    g.st.mapId = id;
    PrepareMapCanvas(g);
    allTiles(g, g.map.screen);
    if (g.st.eventSpritesOn > 0) {
      g.st.eventFrame = 1;
      eventPass(g, g.map.screen);
    }
  } catch (const DataError& e) {
    std::fprintf(stderr, "%s\n", e.toString().toLocal8Bit().constData());
    return 1;
  }
  if (!g.map.screen.save(outPng, "PNG")) {
    std::fprintf(stderr, "%s: 書き込めません\n", outPng.toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
