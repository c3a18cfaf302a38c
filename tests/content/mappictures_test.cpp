// The map pictures as built into the game folder, read through their coordinate tables the way
// the program reads them: sheet sizes, the tiles the rules need, masks and people's two frames.
#include <gtest/gtest.h>

#include <QImage>
#include <QMap>
#include <QSet>
#include <vector>

#include "support/sheet_cells.h"
#include "text/recordfile.h"

namespace {

const QString kGra = QStringLiteral(TALORIX_GAME_DIR "/GRA3/");

std::vector<Cell> readCells(const QString& name) { return ReadSheetCells(name); }

QImage load(const QString& name) { return QImage(kGra + name).convertToFormat(QImage::Format_RGB32); }

QImage cellOf(const QImage& sheet, const Cell& c) { return sheet.copy(32 * c.col, 32 * c.row, 32, 32); }

}  // namespace

TEST(MapPictures, TileSheetCoversTheTileNumbersTheRulesUse) {
  const QImage sheet = load(QStringLiteral("tiles.png"));
  ASSERT_EQ(sheet.size(), QSize(512, 128));
  QSet<QRgb> colours;
  for (int y = 0; y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x) colours.insert(sheet.pixel(x, y));
  EXPECT_LE(colours.size(), 16);

  auto ban = TextRecordFile::open(kGra + QStringLiteral("mapban.dat"));
  std::vector<int> numbers;
  while (!ban.atEnd()) numbers.push_back(ban.readInt16());
  const std::vector<Cell> at = readCells(QStringLiteral("mapxy.dat"));
  ASSERT_EQ(at.size(), numbers.size());
  ASSERT_LE(numbers.size(), 100u);
  QMap<int, int> index;  // tile number -> record
  for (size_t k = 0; k < numbers.size(); ++k) {
    SCOPED_TRACE(numbers[k]);
    EXPECT_TRUE(numbers[k] >= 0 && numbers[k] <= 120);
    EXPECT_FALSE(index.contains(numbers[k])) << "listed twice";
    EXPECT_TRUE(at[k].col >= 0 && at[k].col < 16 && at[k].row >= 0 && at[k].row < 4);
    index.insert(numbers[k], int(k));
  }
  // The doors, the travel terrain and the night each have a tile; the five doors look different.
  QSet<QByteArray> doors;
  for (int t : {31, 32, 33, 34, 35, 74, 75, 80, 81, 82, 98}) ASSERT_TRUE(index.contains(t)) << t;
  for (int t = 31; t <= 35; ++t) {
    const QImage door = cellOf(sheet, at[index[t]]);
    doors.insert(QByteArray(reinterpret_cast<const char*>(door.constBits()), int(door.sizeInBytes())));
  }
  EXPECT_EQ(doors.size(), 5);
  // Each chest has an opened picture of its own floor, drawn once the chest is emptied.
  for (int t = 15; t <= 18; ++t) {
    ASSERT_TRUE(index.contains(t) && index.contains(t + 4)) << t;
    EXPECT_NE(cellOf(sheet, at[index[t]]), cellOf(sheet, at[index[t + 4]])) << t;
    EXPECT_EQ(cellOf(sheet, at[index[t]]).pixel(16, 31), cellOf(sheet, at[index[t + 4]]).pixel(16, 31)) << "same floor " << t;
  }
  const QImage night = cellOf(sheet, at[index[98]]);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_LT(qGray(night.pixel(x, y)), 48) << "the inn's night is dark";
}

TEST(MapPictures, MasksMatchTheFiguresAndPeopleKeepTheirOutline) {
  const QImage sprites = load(QStringLiteral("sprites.png"));
  const QImage masks = load(QStringLiteral("masks.png"));
  ASSERT_EQ(sprites.size(), QSize(512, 64));
  ASSERT_EQ(masks.size(), QSize(512, 64));
  // Drawn as mask AND then figure XOR: the mask must be black exactly under the figure.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 512; ++x) {
      const bool figure = (sprites.pixel(x, y) & 0xffffffu) != 0;
      ASSERT_EQ(masks.pixel(x, y), figure ? 0xff000000u : 0xffffffffu) << x << "," << y;
    }

  const std::vector<Cell> at = readCells(QStringLiteral("ch1xy.dat"));
  ASSERT_EQ(at.size(), 50u);  // record k is sprite index k, from 1
  for (size_t k = 0; k < at.size(); ++k) {
    SCOPED_TRACE(k + 1);
    ASSERT_TRUE(at[k].col >= 0 && at[k].col < 16 && at[k].row >= 0 && at[k].row < 2);
    const QImage m = cellOf(masks, at[k]);
    int filled = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) filled += m.pixel(x, y) == 0xff000000u;
    EXPECT_GT(filled, 150) << "a figure fills its cell";
  }
  // A person's frames are drawn over each other without the tile beneath: same outline.
  for (int code = 1; code <= 18; ++code) {
    SCOPED_TRACE(code);
    const int first = 2 * (code + 6) + 1;
    EXPECT_EQ(cellOf(masks, at[first - 1]), cellOf(masks, at[first])) << "sprites " << first << ", " << first + 1;
  }
}

TEST(MapPictures, ArrowPicturesAndIcon) {
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(QImage(kGra + QStringLiteral("arrow%1.png").arg(i)).size(), QSize(33, 33)) << i;
  const QImage icon(kGra + QStringLiteral("icon.png"));
  EXPECT_TRUE(icon.size() == QSize(32, 32) || icon.size() == QSize(64, 64));
}
