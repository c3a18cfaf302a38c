#pragma once
#include <QImage>
#include <QString>

struct Game;
struct GameState;

// Drawing the map view: 20 x 12 cells of 32 x 32 pixels from the tile, sprite and mask sheets,
// into the screen image (what is on screen now) and the backing image (what a repaint shows).
// A screen pass draws into g.map.screen only, an image pass into g.map.backing only.

constexpr int kMapWidthPx = 640;
constexpr int kMapHeightPx = 384;
constexpr int kCellPx = 32;

// Block transfers of 32 x 32 pixels; parts outside either image are skipped. Both images are
// 32-bit; AND and XOR act on the colour bits and keep the pixel opaque.
enum class RasterOp { Copy, And, Xor };
void Blit32(QImage& dst, int dx, int dy, const QImage& src, int sx, int sy, RasterOp op);

// Makes both canvas images 640 x 384 RGB32 (navy when new) and the sheets 32-bit.
void PrepareMapCanvas(Game& g);

// The tile number of a cell (numeric value of its code); 0 off the map.
int TileNumberAt(const GameState& st, int col, int row);
// The chest tiles 15..18 (on grass, floorboards, cave floor, stone slabs) and their opened
// pictures 19..22.
constexpr int kFirstChestTile = 15, kLastChestTile = 18, kFirstOpenChestTile = 19;
// The tile a cell is drawn with: its own, except that a chest tile whose chest has been emptied
// shows the chest open. Only the picture changes; the rules read TileNumberAt.
int DrawnTileAt(const GameState& st, int col, int row);
int HeroSpriteIndex(const GameState& st, int frame);
int EventSpriteIndex(int code, int frame);

// One tile into a cell, one masked sprite at a pixel.
void DrawTileAt(Game& g, QImage& dst, int col, int row, int tile);
void DrawSpriteAt(Game& g, QImage& dst, int x, int y, int sprite);

void RedrawMap(Game& g);
void BlankMap(Game& g);
void DrawHero(Game& g);
void DrawEventSprites(Game& g);
void AnimateHeroStep(Game& g);
void AnimateHeroFrame(Game& g);
void AnimateEventFrames(Game& g);
void MoveNextEvent(Game& g);
// The main window's one-second Timer1.
void OnMapTimer(Game& g);

// The map `id` with its people as on entry (no hero), written as PNG. Needs the static tables
// and the sheets. 0 on success; otherwise the fault goes to standard error and 1 is returned.
int RenderMapPng(Game& g, const QString& id, const QString& outPng);
