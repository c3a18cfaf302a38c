#include "world/mapfile.h"

#include "world_fixture.h"
#include "text/textutil.h"

namespace {

class MapFileTest : public WorldTest {};

TEST_F(MapFileTest, ReadsEveryRecordAsTheLoaderDoes) {
  MapText m;
  m.neighbours = QStringLiteral("302,303,304,305");
  m.title = QStringLiteral("\"*の家\"");
  m.exit = QStringLiteral("19,6");
  m.monsters = QStringLiteral("1,\"5\",\"6\",\"7\",\"64\"");
  // Cell 20 keeps the rest of its line; codes are taken as they stand.
  m.rows[0] = QStringLiteral(" 2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,extra,\"q\"");
  m.rows[11] = QStringLiteral("83a,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,");
  m.warps[0] = QStringLiteral("5,3,401,2,11");
  m.chests[2] = QStringLiteral("7,8,12");
  m.entries = QStringList{QStringLiteral("\"1\",\"やどや\",\"10\""), MapText::path(3, 3),
                          QStringLiteral("\"2\",1,2,3,4,5,6,7,8"), MapText::path(4, 3),
                          QStringLiteral("\"6\",\"看板です\",\"*さん\""),
                          MapText::path({{6, 6}, {7, 6}, {8, 6}, {9, 6}, {9, 7}, {8, 7}, {7, 7}, {6, 7}})};
  writeMap(QStringLiteral("301"), m);

  LoadMapFile(g, QStringLiteral("301"));
  const GameState& st = g.st;
  EXPECT_EQ(st.eastMapId, 302);
  EXPECT_EQ(st.southMapId, 305);
  EXPECT_EQ(st.mapTitle, QStringLiteral("*の家"));
  EXPECT_EQ(st.exitCol, 19);
  EXPECT_EQ(st.exitRow, 6);
  EXPECT_EQ(st.mapEncounters, 1);
  EXPECT_EQ(st.mapMonsterGroups(4), QStringLiteral("64"));
  EXPECT_EQ(st.mapTiles(1, 1), QStringLiteral(" 2"));
  EXPECT_EQ(st.mapTiles(19, 1), QStringLiteral("20"));
  EXPECT_EQ(st.mapTiles(20, 1), QStringLiteral("21,extra,\"q\""));
  EXPECT_EQ(st.mapTiles(1, 12), QStringLiteral("83a"));
  EXPECT_EQ(st.mapTiles(20, 12), QString());
  EXPECT_EQ(st.warpGrid(5, 3), 1);
  EXPECT_EQ(st.warpMapId(1), 401);
  EXPECT_EQ(st.warpCol(1), 2);
  EXPECT_EQ(st.warpRow(1), 11);
  EXPECT_EQ(st.warpGrid(0, 0), 4);  // the records for nothing mark (0, 0)
  EXPECT_EQ(st.treasureGrid(7, 8), 12);
  EXPECT_EQ(st.eventCodes(1), QStringLiteral("1"));
  EXPECT_EQ(st.eventTexts(1, 1), QStringLiteral("やどや"));
  EXPECT_EQ(st.eventCodes(2), QStringLiteral("2"));
  EXPECT_EQ(st.shopFoods(8), 8);
  EXPECT_EQ(st.eventTexts(1, 2), QString());  // the store header has no texts
  EXPECT_EQ(st.eventCodes(3), QStringLiteral("6"));
  EXPECT_EQ(st.eventTexts(2, 3), QStringLiteral("*さん"));
  EXPECT_EQ(st.eventPathCol(4, 3), 9);
  EXPECT_EQ(st.eventPathRow(5, 3), 7);
  EXPECT_EQ(st.eventGrid(3, 3), 1);
  EXPECT_EQ(st.eventGrid(4, 3), 2);
  EXPECT_EQ(st.eventGrid(6, 6), 3);
  EXPECT_EQ(st.eventSpritesOn, 1);
}

// Entries of code 0 leave their number to the next header and path.
TEST_F(MapFileTest, EntriesOfCodeZeroAreOverwritten) {
  struct Case {
    const char* name;
    QStringList entries;
    QStringList codes;  // eventCodes(1..4) after loading
    int spritesOn;
  };
  const QString none = MapText::path(0, 0);
  const std::vector<Case> cases = {
      {"store of code 0: next person takes entry 2",
       {"\"1\",\"宿\",\"5\"", MapText::path(2, 2), "\"0\",9,9,9,9,9,9,9,9", none, "\"7\",\"やあ\",\"\"", MapText::path(5, 5)},
       {"1", "7", "", ""},
       1},
      {"inn of code 0: the store becomes entry 1",
       {"\"0\",\"宿\",\"5\"", none, "\"2\",1,1,1,1,1,1,1,1", MapText::path(4, 4)},
       {"2", "", "", ""},
       1},
      {"nothing counts",
       {"\"0\",\"\",\"\"", none, "\"0\",0,0,0,0,0,0,0,0", none, "\"0\",\"a\",\"b\"", none},
       {"", "", "", ""},
       -1},
      {"a fifth entry of code 0 after four is passed over",
       {"\"1\",\"\",\"\"", MapText::path(1, 1), "\"2\",0,0,0,0,0,0,0,0", MapText::path(2, 1), "\"7\",\"\",\"\"",
        MapText::path(3, 1), "\"7\",\"\",\"\"", MapText::path(4, 1), "\"0\",\"\",\"\"", none},
       {"1", "2", "7", "7"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapText m;
    m.entries = c.entries;
    writeMap(QStringLiteral("10"), m);
    ResetMapState(g);
    LoadMapFile(g, QStringLiteral("10"));
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(g.st.eventCodes(k), c.codes[k - 1]) << k;
    EXPECT_EQ(g.st.eventSpritesOn, c.spritesOn);
  }
  // The store's foods are read even when its code is 0; the inn's texts stay in entry 1.
  EXPECT_EQ(g.st.shopFoods(1), 0);
  MapText m;
  m.entries = cases[1].entries;
  writeMap(QStringLiteral("11"), m);
  ResetMapState(g);
  LoadMapFile(g, QStringLiteral("11"));
  EXPECT_EQ(g.st.shopFoods(3), 1);
  EXPECT_EQ(g.st.eventTexts(1, 1), QStringLiteral("宿"));
  EXPECT_EQ(g.st.eventGrid(4, 4), 1);
}

TEST_F(MapFileTest, FaultsNameFileAndLineAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(MapText&)> change;
    int line;
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"short cell line", [](MapText& m) { m.rows[1] = QStringLiteral("1,1,1"); }, 6, "カンマが足りません"},
      {"non-numeric field", [](MapText& m) { m.exit = QStringLiteral("x,1"); }, 3, "数値でない"},
      {"warp outside the grid", [](MapText& m) { m.warps[2] = QStringLiteral("21,1,5,1,1"); }, 19, "ワープのマス"},
      {"warp arrival outside", [](MapText& m) { m.warps[0] = QStringLiteral("2,2,5,21,3"); }, 17, "着くマス"},
      {"chest outside the grid", [](MapText& m) { m.chests[0] = QStringLiteral("3,13,1"); }, 21, "宝箱のマス"},
      {"exit cell outside", [](MapText& m) { m.exit = QStringLiteral("5,0"); }, 3, "出口"},
      {"tile number beyond the tables", [](MapText& m) { m.setTile(4, 3, QStringLiteral("121")); }, 7, "タイル番号 121"},
      {"path off the map",
       [](MapText& m) { m.entries[0] = QStringLiteral("\"1\",\"\",\"\""); m.entries[1] = MapText::path(0, 5); }, 28,
       "道"},
      {"too few records", [](MapText& m) { m.entries.removeLast(); }, 30, "足りません"},
      {"fifth counting entry",
       [](MapText& m) {
         m.entries = QStringList{"\"1\",\"\",\"\"", MapText::path(1, 1), "\"2\",0,0,0,0,0,0,0,0", MapText::path(2, 1),
                                 "\"7\",\"\",\"\"", MapText::path(3, 1), "\"7\",\"\",\"\"", MapText::path(4, 1),
                                 "\"9\",\"\",\"\"", MapText::path(5, 1)};
       },
       35, "５つ目"},
  };
  MapText good;
  good.title = QStringLiteral("\"前の地図\"");
  writeMap(QStringLiteral("1"), good);
  LoadMapFile(g, QStringLiteral("1"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapText m;
    c.change(m);
    writeMap(QStringLiteral("2"), m);
    try {
      LoadMapFile(g, QStringLiteral("2"));
      ADD_FAILURE() << "no fault";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), mapPath(QStringLiteral("2")));
      EXPECT_EQ(e.line(), c.line) << e.toString().toStdString();
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << e.toString().toStdString();
    }
    EXPECT_EQ(g.st.mapTitle, QStringLiteral("前の地図"));
  }
}

TEST_F(MapFileTest, OnlyDigitsReachAPath) {
  for (const char* id : {"", "../MAP1", "1/2", "-3", "99999", "3 ", "１"}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(LoadMapFile(g, QString::fromUtf8(id)), DataError);
  }
  EXPECT_THROW(LoadMapFile(g, QStringLiteral("77")), DataError);  // no such file
  EXPECT_TRUE(IsMapIdText(QStringLiteral("32767")));
  EXPECT_FALSE(IsMapIdText(QStringLiteral("32768")));
}

TEST_F(MapFileTest, LeavingOverAnEdge) {
  struct Case {
    int col, row;
    QString exit;
    int result, newCol, newRow;
    const char* mapId;
  };
  const std::vector<Case> cases = {
      {0, 5, "0,0", 303, 20, 5, "303"},    // west
      {21, 5, "0,0", 302, 1, 5, "302"},    // east
      {4, 0, "0,0", 304, 4, 12, "304"},    // north
      {4, 13, "0,0", 305, 4, 1, "305"},    // south
      {4, 13, "19,6", 305, 19, 6, "305"},  // the exit cell holds for every edge
      {0, 5, "19,6", 303, 19, 6, "303"},
      {4, 5, "19,6", -1, 4, 5, "1"},       // inside: nothing changes
  };
  for (const Case& c : cases) {
    MapText m;
    m.neighbours = QStringLiteral("302,303,304,305");
    m.exit = c.exit;
    writeMap(QStringLiteral("1"), m);
    LoadMapFile(g, QStringLiteral("1"));
    g.st.mapId = QStringLiteral("1");
    g.st.heroCol = c.col;
    g.st.heroRow = c.row;
    EXPECT_EQ(LeaveAtEdge(g), c.result);
    EXPECT_EQ(g.st.heroCol, c.newCol);
    EXPECT_EQ(g.st.heroRow, c.newRow);
    EXPECT_EQ(g.st.mapId, QString::fromLatin1(c.mapId));
  }
  // No neighbour on that side: the edge is a wall.
  MapText m;
  m.neighbours = QStringLiteral("0,303,0,305");
  writeMap(QStringLiteral("1"), m);
  LoadMapFile(g, QStringLiteral("1"));
  g.st.heroCol = 21;
  g.st.heroRow = 7;
  EXPECT_EQ(LeaveAtEdge(g), -1);
  EXPECT_EQ(g.st.heroCol, 20);
  EXPECT_EQ(g.st.mapId, QStringLiteral("1"));
}

TEST_F(MapFileTest, EnteringAMap) {
  for (const char* id : {"320", "350", "420", "400"}) writeMap(QString::fromLatin1(id), MapText());
  g.st.homeMapId = QStringLiteral("301");
  g.st.heroCol = 5;
  g.st.heroRow = 5;
  g.st.mapId = QStringLiteral("350");
  g.st.arrivalCol = 2;
  g.st.arrivalRow = 9;
  g.st.eventStep(2) = 5;
  EnterMap(g);
  EXPECT_EQ(g.st.homeMapId, QStringLiteral("350"));
  EXPECT_EQ(g.st.heroCol, 2);
  EXPECT_EQ(g.st.heroRow, 9);
  EXPECT_EQ(g.st.arrivalCol, 0);
  EXPECT_EQ(g.st.arrivalRow, 0);
  EXPECT_EQ(g.st.heroGrid(2, 9), 1);
  EXPECT_EQ(g.st.eventStep(2), 1);
  EXPECT_EQ(main.caption, QStringLiteral("ＴＡＬＯＲＩＸ３  ：テストの村"));
  EXPECT_TRUE(timerOn());
  EXPECT_EQ(g.st.lastMusicMapId, QStringLiteral("350"));
  EXPECT_TRUE(main.ctrl(QStringLiteral("Label1")).caption.contains(QStringLiteral("レベル")));

  // Maps outside 301..399 leave the home map; without an arrival cell the hero keeps his cell.
  g.st.mapId = QStringLiteral("400");
  EnterMap(g);
  EXPECT_EQ(g.st.homeMapId, QStringLiteral("350"));
  EXPECT_EQ(g.st.heroCol, 2);
  EXPECT_EQ(g.st.heroRow, 9);
}

TEST_F(MapFileTest, Caption) {
  g.st.heroName = QStringLiteral("ゆう ");
  const std::vector<std::pair<QString, QString>> cases = {
      {"", "ＴＡＬＯＲＩＸ３"},
      {"はじまりの村", "ＴＡＬＯＲＩＸ３  ：はじまりの村"},
      {"*の家", "ＴＡＬＯＲＩＸ３  ：ゆう の家"},
      {"*と*", "ＴＡＬＯＲＩＸ３  ：ゆう と*"},
  };
  int changed = 0;
  main.onChanged = [&] { ++changed; };
  for (const auto& [title, caption] : cases) {
    g.st.mapTitle = title;
    UpdateCaption(g);
    EXPECT_EQ(main.caption, caption);
  }
  EXPECT_EQ(changed, 4);
}

}  // namespace
