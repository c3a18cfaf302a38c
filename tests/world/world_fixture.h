#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "../support/scripted_dialogs.h"
#include "shell/game.h"
#include "shell/windowmodel.h"
#include "text/cp932.h"
#include "world/mapcontrols.h"

// A map file as text, record by record; tests change the records they need.
struct MapText {
  QString neighbours = QStringLiteral("0,0,0,0");
  QString title = QStringLiteral("\"テストの村\"");
  QString exit = QStringLiteral("0,0");
  QString monsters = QStringLiteral("0,\"1\",\"2\",\"3\",\"4\"");
  QStringList rows;
  QStringList warps;
  QStringList chests;
  QStringList entries;  // header and path lines, in pairs: inn, store, further entries

  MapText() {
    for (int r = 0; r < 12; ++r) rows << QStringLiteral("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    for (int i = 0; i < 4; ++i) warps << QStringLiteral("0,0,0,0,0");
    for (int i = 0; i < 6; ++i) chests << QStringLiteral("0,0,0");
    entries << QStringLiteral("\"0\",\"\",\"\"") << path(0, 0);
    entries << QStringLiteral("\"0\",0,0,0,0,0,0,0,0") << path(0, 0);
  }
  // A path that stays on one cell.
  static QString path(int c, int r) {
    QStringList p;
    for (int s = 0; s < 8; ++s) p << QString::number(c) << QString::number(r);
    return p.join(u',');
  }
  static QString path(const std::vector<std::pair<int, int>>& cells) {
    QStringList p;
    for (auto [c, r] : cells) p << QString::number(c) << QString::number(r);
    return p.join(u',');
  }
  // Sets the tile code of one cell (1-based) in the row lines.
  void setTile(int col, int row, const QString& code) {
    QStringList cells = rows[row - 1].split(u',');
    cells[col - 1] = code;
    rows[row - 1] = cells.join(u',');
  }
  QString text() const {
    QStringList lines;
    lines << neighbours << title << exit << monsters << rows << warps << chests << entries;
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  }
};

class CountingPause : public FramePause {
 public:
  void frame() override {
    ++frames;
    if (onFrame) onFrame(frames);
  }
  int frames = 0;
  std::function<void(int)> onFrame;
};

class RecordingHelp : public HelpViewer {
 public:
  void contents() override { calls << QStringLiteral("contents"); }
  void context(int id) override { calls << QStringLiteral("context %1").arg(id); }
  void quit() override { calls << QStringLiteral("quit"); }
  QStringList calls;
};

// Sheet cells carry their own colours so that a drawn pixel tells which cell it came from.
// Tile t sits at sheet cell (t % 16, t / 16 % 4); sprite i at (i % 16, i / 16).
inline QRgb TileColour(int tile) { return qRgb(tile, 0x40, 0x80); }
// What a tile number draws: the sheet has 64 cells, so numbers from 64 on reuse them.
inline QRgb DrawnTile(int tile) { return TileColour(tile % 64); }
inline QRgb SpriteColour(int sprite) { return qRgb(0x10, sprite * 4, 0xF0); }
// Figures cover the middle 16 x 16 pixels of their cell.
inline bool InFigure(int x, int y) { return x >= 8 && x < 24 && y >= 8 && y < 24; }

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("MAP3"));
    g.st.mapDir = dir.path() + QStringLiteral("/MAP3/");
    g.st.soundDir = dir.path() + QStringLiteral("/MCI/");
    g.dialogs = &dialogs;
    g.help = &help;
    g.pause = &pause;
    g.main = &main;
    g.mapShown = [this] { ++shownCount; };
    g.quit = [this](int status) { quitStatus = status; };
    g.st.encounterPeriod = 20;
    g.st.heroLevel = 1;
    g.st.keyReady = -1;
    for (int t = 0; t <= 120; ++t) {
      g.st.tileSheetCol(t) = int16(t % 16);
      g.st.tileSheetRow(t) = int16(t / 16 % 4);
    }
    for (int i = 0; i <= 50; ++i) {
      g.st.spriteSheetCol(i) = int16(i % 16);
      g.st.spriteSheetRow(i) = int16(i / 16);
    }
    g.sheets.tiles = QImage(512, 128, QImage::Format_RGB32);
    for (int t = 0; t < 64; ++t)
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) g.sheets.tiles.setPixel(t % 16 * 32 + x, t / 16 * 32 + y, TileColour(t));
    g.sheets.sprites = QImage(512, 64, QImage::Format_RGB32);
    g.sheets.masks = QImage(512, 64, QImage::Format_RGB32);
    for (int i = 0; i < 32; ++i)
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const bool fig = InFigure(x, y);
          g.sheets.sprites.setPixel(i % 16 * 32 + x, i / 16 * 32 + y, fig ? SpriteColour(i) : qRgb(0, 0, 0));
          g.sheets.masks.setPixel(i % 16 * 32 + x, i / 16 * 32 + y, fig ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    main.left = 0;
    main.top = 0;
    main.width = 9660;
    main.height = 7275;
    AddMapControls(main, g);
  }

  void writeMap(const QString& id, const MapText& m) { writeRaw(id, cp932::encode(m.text())); }
  void writeRaw(const QString& id, const QByteArray& bytes) {
    QFile f(g.st.mapDir + QStringLiteral("MAP") + id + QStringLiteral(".DAT"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QString mapPath(const QString& id) const { return g.st.mapDir + QStringLiteral("MAP") + id + QStringLiteral(".DAT"); }

  // The pixel in the middle of a cell, and one in its corner (outside any figure).
  QRgb middle(const QImage& img, int col, int row) const { return img.pixel((col - 1) * 32 + 16, (row - 1) * 32 + 16); }
  QRgb corner(const QImage& img, int col, int row) const { return img.pixel((col - 1) * 32 + 1, (row - 1) * 32 + 1); }

  bool timerOn() { return main.timer(QStringLiteral("Timer1"))->enabled; }

  QTemporaryDir dir;
  Game g;
  ScriptedDialogs dialogs;
  RecordingHelp help;
  CountingPause pause;
  WindowModel main{QStringLiteral("Rpgw")};
  int shownCount = 0;
  int quitStatus = -1;
};
