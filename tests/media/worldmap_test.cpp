/*
 * Tests for the map reader and region tools. ReadMapLinks turns one map file into its neighbours,
 * title, cell rows and warps. LayOutRegion places field maps on a grid by walking their east,
 * west, north and south links from a start map. RegionLabels names warp targets outside that
 * region, ComposeRegion and FinishWorldMap paste one image per map into a picture and shrink it to
 * a width, and SketchMap draws one map from its cells. Map files are built in memory by mapFile,
 * or maps are made directly with links, so each test sets exactly the links it checks.
 */
#include <gtest/gtest.h>

#include "media/worldmap.h"
#include "support/fixture.h"
#include "text/errors.h"

namespace {

// A map file: neighbours, title, twelve cell lines of `tile`, and the given warps.
QString mapFile(int east, int west, int north, int south, const QString& title, const QString& tile = QStringLiteral("1"),
                const QString& warps = QString()) {
  // Four header lines: the neighbour ids in the order east, west, north, south, the quoted title,
  // then two fixed lines.
  QString s = QStringLiteral("%1,%2,%3,%4\n\"%5\"\n0,0\n1,\"1\",\"2\",\"3\",\"4\"\n").arg(east).arg(west).arg(north).arg(south).arg(title);
  // Twelve rows of twenty cells, matching the 640x384 image SketchMap is expected to give at 32
  // pixels a cell.
  for (int r = 0; r < 12; ++r) {
    QStringList cells;
    for (int c = 0; c < 20; ++c) cells << tile;
    s += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
  }
  // Warps are separated by ';' and padded with all-zero lines to four, so every file has the same
  // line count.
  QStringList w = warps.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  while (w.size() < 4) w << QStringLiteral("0,0,0,0,0");
  for (const QString& x : w) s += x + QLatin1Char('\n');
  for (int i = 0; i < 6; ++i) s += QStringLiteral("0,0,0\n");
  s += QStringLiteral("\"1\",\"宿\",\"10\"\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n\"2\",1,2,3,4,5,6,7,8\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
  return s;
}

MapLinks links(int id, int east, int west, int north, int south) {
  MapLinks m;
  m.id = id;
  m.east = east;
  m.west = west;
  m.north = north;
  m.south = south;
  return m;
}

// Ids below 300 count as field maps, so in these tests 301 and 401 always lie outside a region.
bool fields(int id) { return id < 300; }

TEST(WorldMap, ReadsNeighboursTitleCellsAndTheWarpsThatStandForSomething) {
  GameFolder f(false);
  QString text = mapFile(2, 0, 0, 5, QStringLiteral("はじまりの草原"), QStringLiteral("1"), QStringLiteral("4,6,301,10,12;0,0,0,0,0;20,12,401,1,1"));
  // Every row is all "1", so this rewrites all twelve rows, each with a 21st field.
  text.replace(QStringLiteral("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n"), QStringLiteral("85,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,74,x\n"));
  f.put("MAP3/MAP1.DAT", text);
  const MapLinks m = ReadMapLinks(f.path() + "MAP3/MAP1.DAT", 1);
  EXPECT_EQ(m.east, 2);
  EXPECT_EQ(m.south, 5);
  EXPECT_EQ(m.title, QStringLiteral("はじまりの草原"));
  ASSERT_EQ(m.cells[1].size(), 20);
  EXPECT_EQ(m.cells[1][0], QStringLiteral("85"));
  EXPECT_EQ(m.cells[1][19], QStringLiteral("74,x"));  // cell 20 keeps what follows
  // Three warp lines were given and the middle one is all zeros, so two kept means the zero line
  // is dropped; "20,12,401" gives col 20 and target 401.
  ASSERT_EQ(m.warps.size(), 2u);
  EXPECT_EQ(m.warps[1].target, 401);
  EXPECT_EQ(m.warps[1].col, 20);
}

TEST(WorldMap, AShortMapFileIsADataErrorWithItsLine) {
  GameFolder f(false);
  QString text = mapFile(0, 0, 0, 0, QStringLiteral("x"));
  text = text.section(QLatin1Char('\n'), 0, 8) + QStringLiteral("\n1,2,3\n");
  f.put("MAP3/MAP7.DAT", text);
  try {
    ReadMapLinks(f.path() + "MAP3/MAP7.DAT", 7);
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_EQ(e.line(), 10);
  }
}

TEST(WorldMap, LaysTheRegionOutByItsNeighbours) {
  //   1 2 7    7 is named by 2 (east) and by 6 (north): the same place.
  //   4 5 6    301 is a town: outside the region. 9 is linked from nowhere; 12 does not exist.
  std::map<int, MapLinks> maps;
  maps[1] = links(1, 2, 0, 0, 4);
  maps[2] = links(2, 0, 1, 0, 5);
  maps[4] = links(4, 5, 0, 1, 0);
  maps[5] = links(5, 6, 4, 2, 0);
  maps[6] = links(6, 0, 5, 0, 301);
  maps[301] = links(301, 0, 0, 6, 0);
  maps[9] = links(9, 0, 0, 0, 0);
  maps[7] = links(7, 0, 0, 0, 0);
  maps[2].east = 7;  // 7 east of 2 ...
  maps[6].north = 7; // ... and north of 6: the same place, agreed
  maps[4].south = 12; // no such map: left out
  // Starting from 5, 9 is never reached, 12 has no entry and is skipped without a fault, and 301
  // fails fields, leaving six placed maps.
  const RegionLayout l = LayOutRegion(maps, 5, fields);
  EXPECT_EQ(l.cols, 3);
  EXPECT_EQ(l.rows, 2);
  const std::pair<int, QPoint> want[] = {{1, {0, 0}}, {2, {1, 0}}, {7, {2, 0}}, {4, {0, 1}}, {5, {1, 1}}, {6, {2, 1}}};
  for (const auto& [id, p] : want) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(l.at.count(id));
    EXPECT_EQ(l.at.at(id), p);
  }
  EXPECT_EQ(l.at.size(), 6u);
  EXPECT_TRUE(l.faults.isEmpty()) << qPrintable(l.faults.join('\n'));
}

TEST(WorldMap, ContradictingLinksAreReportedAndTheFirstPlaceKept) {
  std::map<int, MapLinks> maps;
  maps[1] = links(1, 2, 0, 0, 3);
  maps[2] = links(2, 0, 1, 0, 0);
  maps[3] = links(3, 0, 0, 1, 0);
  // 3 sits south of 1 at (0,1), so its east link would put 2 at (1,1), while 1's east link already
  // put it at (1,0).
  maps[3].east = 2;  // 2 cannot be both east of 1 and east of 3
  const RegionLayout l = LayOutRegion(maps, 1, fields);
  EXPECT_EQ(l.at.at(2), QPoint(1, 0));
  EXPECT_EQ(l.faults.size(), 1);
  // Two maps on one place: 4 claims the place east of 3 after 5 took it.
  maps[3].east = 4;
  maps[2].south = 5;
  maps[4] = links(4, 0, 3, 0, 0);
  maps[5] = links(5, 0, 0, 2, 0);
  const RegionLayout l2 = LayOutRegion(maps, 1, fields);
  EXPECT_EQ(l2.at.size(), 4u);
  EXPECT_FALSE(l2.faults.isEmpty());
  // A start map that fails fields gives an empty layout.
  EXPECT_TRUE(LayOutRegion(maps, 301, fields).at.empty());
}

TEST(WorldMap, PlacesReachedThroughWarpsAreNamedOnceAtTheirDoor) {
  std::map<int, MapLinks> maps;
  maps[1] = links(1, 2, 0, 0, 0);
  maps[2] = links(2, 0, 1, 0, 0);
  // Warps are {col, row, target} counted from 1. The two gates to 301 give one label, and the warp
  // to 2 stays inside the region, so it gives none.
  maps[1].warps = {{5, 3, 301}, {6, 3, 301}, {10, 10, 2}};  // a town's two gates; a warp inside the region
  maps[2].warps = {{1, 12, 401}, {2, 2, 999}};
  maps[301] = links(301, 0, 0, 0, 0);
  maps[301].title = QStringLiteral("*の町");
  maps[401] = links(401, 0, 0, 0, 0);
  maps[401].title = QStringLiteral("ほら穴");
  const RegionLayout l = LayOutRegion(maps, 1, fields);
  const std::vector<WorldLabel> labels = RegionLabels(maps, l);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, QStringLiteral("主人公の町"));
  // The first gate, col 5 and row 3, is cell (4,2): 4*32+16 and 2*32+16 is the centre of that
  // cell.
  EXPECT_EQ(labels[0].pixel, QPoint(4 * 32 + 16, 2 * 32 + 16));
  EXPECT_EQ(labels[1].text, QStringLiteral("ほら穴"));
  // Map 2 sits one place east, so its col 1 and row 12 are offset by 640 pixels; 999 has no entry
  // and gets no label.
  EXPECT_EQ(labels[1].pixel, QPoint(640 + 16, 11 * 32 + 16));
}

TEST(WorldMap, ComposesEachMapAtItsPlaceAndFitsTheWidth) {
  std::map<int, MapLinks> maps;
  maps[1] = links(1, 0, 0, 0, 2);
  maps[2] = links(2, 3, 0, 1, 0);
  maps[3] = links(3, 0, 2, 0, 0);
  // 1 is at (0,0), 2 south of it at (0,1), and 3 east of 2 at (1,1), so two by two maps of 640x384
  // give 1280x768.
  const RegionLayout l = LayOutRegion(maps, 1, fields);
  const QImage full = ComposeRegion(l, [](int id) {
    QImage img(640, 384, QImage::Format_RGB32);
    img.fill(id == 1 ? Qt::red : id == 2 ? Qt::green : Qt::blue);
    return img;
  });
  ASSERT_EQ(full.size(), QSize(1280, 768));
  EXPECT_EQ(full.pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(full.pixelColor(10, 400), QColor(Qt::green));
  EXPECT_EQ(full.pixelColor(700, 400), QColor(Qt::blue));
  for (const QColor& c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) EXPECT_NE(full.pixelColor(700, 10), c);  // no map there
  // Width 640 halves 1280x768 to 640x384, keeping the aspect ratio.
  const QImage fitted = FinishWorldMap(full, {}, 640);
  EXPECT_EQ(fitted.size(), QSize(640, 384));
  EXPECT_EQ(FinishWorldMap(full, {}, 4000).size(), full.size());  // never scaled up
}

TEST(WorldMap, ASketchShowsWallsAndWaterApart) {
  MapLinks m = links(1, 0, 0, 0, 0);
  for (int r = 1; r <= 12; ++r)
    for (int c = 1; c <= 20; ++c) m.cells[r] << (c == 1 ? QStringLiteral("90") : c == 2 ? QStringLiteral("75") : QStringLiteral("1"));
  const QImage img = SketchMap(m);
  ASSERT_EQ(img.size(), QSize(640, 384));
  // Pixel x 16 lies in column 1 (tile 90), x 48 in column 2 (tile 75), and x 600 in column 19
  // (tile 1).
  const QColor wall = img.pixelColor(16, 300), water = img.pixelColor(48, 300), ground = img.pixelColor(600, 300);
  EXPECT_NE(wall, water);
  EXPECT_NE(water, ground);
  EXPECT_NE(wall, ground);
}

}  // namespace
