// The battle pictures as built into the game folder, read through their coordinate tables the
// way the program reads them: the pixel rules the typesetting relies on, and a full monster sheet.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <vector>

#include "support/sheet_cells.h"
#include "text/recordfile.h"

namespace {

const QString kGra = QStringLiteral(TALORIX_GAME_DIR "/GRA3/");

std::vector<Cell> readCells(const QString& name) { return ReadSheetCells(name); }

bool white(const QImage& img, int x, int y) { return img.pixel(x, y) == 0xffffffffu; }

// Ink of glyph g inside the rectangle (x0, y0)..(x1, y1) of its cell.
bool ink(const QImage& sheet, const Cell& c, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (white(sheet, 8 * c.col + x, 16 * c.row + y)) return true;
  return false;
}

}  // namespace

TEST(BattlePictures, GlyphSheetKeepsTheTypesettingConventions) {
  const QImage sheet = QImage(kGra + QStringLiteral("glyphs.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(sheet.size(), QSize(303, 19));
  for (int y = 0; y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x) {
      const QRgb p = sheet.pixel(x, y);
      ASSERT_TRUE(p == 0xff000000u || p == 0xffffffffu) << x << "," << y;
      if (x >= 296 || y >= 16) ASSERT_EQ(p, 0xff000000u) << "spare pixel " << x << "," << y;
    }

  const std::vector<Cell> at = readCells(QStringLiteral("numxy.dat"));
  ASSERT_EQ(at.size(), 37u);  // glyphs 0..36, record 0 is glyph 0
  for (int g = 0; g < 37; ++g) {
    EXPECT_EQ(at[g].col, g);
    EXPECT_EQ(at[g].row, 0);
  }
  for (int g = 0; g < 37; ++g) {
    const Cell& c = at[g];
    SCOPED_TRACE(g);
    EXPECT_EQ(ink(sheet, c, 0, 0, 7, 15), g != 35) << "only the blank glyph is empty";
    if (g == 17 || g == 18 || g == 19) continue;
    EXPECT_FALSE(ink(sheet, c, 0, 0, 7, 0)) << "row 0 is where a root's bar runs";
    EXPECT_FALSE(ink(sheet, c, 0, 0, 0, 15) || ink(sheet, c, 7, 0, 7, 15)) << "columns 0 and 7 stay empty";
  }
  // The radical's top stroke meets the right edge: a bar from the next cell continues it.
  for (int x = 4; x < 8; ++x) EXPECT_TRUE(ink(sheet, at[19], x, 0, x, 0)) << x;
  // The cursor lies within columns 2..6, so a blank drawn 2 pixels right of it erases it.
  EXPECT_FALSE(ink(sheet, at[34], 0, 0, 1, 15) || ink(sheet, at[34], 7, 0, 7, 15));
  // Exponents stay in the upper half; digits stand on rows 3..12.
  for (int g : {26, 27, 28}) EXPECT_FALSE(ink(sheet, at[g], 0, 7, 7, 15)) << g;
  for (int g = 0; g < 10; ++g)
    EXPECT_TRUE(ink(sheet, at[g], 1, 3, 6, 3) && ink(sheet, at[g], 1, 12, 6, 12) &&
                !ink(sheet, at[g], 0, 13, 7, 15)) << g;
  // The minus lies on the fraction bar's row of an ordinary line (cell row 8).
  EXPECT_TRUE(ink(sheet, at[11], 1, 8, 6, 8));
  EXPECT_FALSE(ink(sheet, at[11], 0, 0, 7, 7) || ink(sheet, at[11], 0, 9, 7, 15));
  // The bracket's halves meet in a point at the left of the gap between them.
  EXPECT_TRUE(ink(sheet, at[17], 5, 0, 6, 0) && ink(sheet, at[17], 1, 15, 1, 15));
  EXPECT_TRUE(ink(sheet, at[18], 1, 0, 1, 0) && ink(sheet, at[18], 5, 15, 6, 15));
}

TEST(BattlePictures, MonsterSheetHoldsSixtyFourDistinctMonstersOnBlack) {
  const QImage sheet = QImage(kGra + QStringLiteral("monsters.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(sheet.size(), QSize(512, 128));
  const std::vector<Cell> at = readCells(QStringLiteral("moncxy.dat"));
  ASSERT_EQ(at.size(), 64u);  // record k is MON file k, from 1
  QSet<QByteArray> pictures;
  for (int k = 1; k <= 64; ++k) {
    const Cell& c = at[k - 1];
    SCOPED_TRACE(k);
    ASSERT_TRUE(c.col >= 0 && c.col < 16 && c.row >= 0 && c.row < 4);
    const QImage cell = sheet.copy(32 * c.col, 32 * c.row, 32, 32);
    int filled = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) filled += qGray(cell.pixel(x, y)) > 40;
    EXPECT_GT(filled, 200) << "a monster fills its cell";
    for (QPoint p : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
      EXPECT_EQ(cell.pixel(p), 0xff000000u) << "the portrait box is black";
    pictures.insert(QByteArray(reinterpret_cast<const char*>(cell.constBits()), int(cell.sizeInBytes())));
  }
  EXPECT_EQ(pictures.size(), 64);
}

TEST(BattlePictures, HeroPortraitStandsOnATransparentGround) {
  const QImage hero = QImage(kGra + QStringLiteral("hero.png")).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(hero.size(), QSize(32, 32));
  EXPECT_EQ(qAlpha(hero.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(hero.pixel(31, 0)), 0);
  EXPECT_EQ(qAlpha(hero.pixel(16, 16)), 255);
}
