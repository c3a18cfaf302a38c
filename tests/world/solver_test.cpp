// The world checker on small worlds: one that can be finished, and one fault of each kind.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <map>

#include "support/fixture.h"
#include "world/solver.h"
#include "world/solversearch.h"

namespace {

// One map of a fixture world, walled all round; record lines as the map file has them.
struct FixtureMap {
  QString neighbours = QStringLiteral("0,0,0,0");
  QString monsters = QStringLiteral("0,\"1\",\"2\",\"3\",\"4\"");
  QString tiles[21][13];
  QStringList warps{4, QStringLiteral("0,0,0,0,0")};
  QStringList chests{6, QStringLiteral("0,0,0")};
  QStringList people;  // header and path lines after the inn and store entries

  FixtureMap() {
    for (int c = 1; c <= 20; ++c)
      for (int r = 1; r <= 12; ++r)
        tiles[c][r] = (c == 1 || c == 20 || r == 1 || r == 12) ? QStringLiteral("88") : QStringLiteral("1");
  }
  void column(int c, const QString& tile) {
    for (int r = 2; r <= 11; ++r) tiles[c][r] = tile;
  }
  void person(const QString& header, int c, int r) {
    QStringList p;
    for (int s = 0; s < 8; ++s) p << QString::number(c) << QString::number(r);
    people << header << p.join(u',');
  }
  QString text() const {
    QStringList lines{neighbours, QStringLiteral("\"試しの地\""), QStringLiteral("0,0"), monsters};
    for (int r = 1; r <= 12; ++r) {
      QStringList row;
      for (int c = 1; c <= 20; ++c) row << tiles[c][r];
      lines << row.join(u',');
    }
    lines << warps << chests;
    const QString still = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    lines << QStringLiteral("\"0\",\"\",\"\"") << still << QStringLiteral("\"0\",0,0,0,0,0,0,0,0") << still << people;
    return lines.join(u'\n') + u'\n';
  }
};

// Record lines of a fixture map.
constexpr int kNeighboursLine = 1;
int chestLine(int i) { return 20 + i; }
int personLine(int i) { return 29 + 2 * i; }  // the i-th entry after inn and store

// A world that can be finished: a town with a key giver, a field with a silver door, a
// shoe trader and shallow water, a dungeon behind a warp with the adventure door and the master.
struct FixtureWorld {
  std::map<int, FixtureMap> maps;
  QString takara;
  QString save = QStringLiteral("\"\",1,30,0,50,0,1\n\"301\",10,6,\"301\"\n0,0,0,0,0,0,0,0\n0,0,0,0,0,0,0,0\n0,0,0,0,0,0\n");

  FixtureWorld() {
    FixtureMap& town = maps[301];
    town.neighbours = QStringLiteral("201,0,0,0");
    town.tiles[20][6] = QStringLiteral("1");
    town.person(QStringLiteral("\"11\",\"0/1/また来てね+\",\"鍵をあげよう+\""), 10, 3);

    FixtureMap& field = maps[201];
    field.neighbours = QStringLiteral("0,301,0,0");
    field.monsters = QStringLiteral("1,\"1\",\"2\",\"3\",\"4\"");
    field.tiles[1][6] = QStringLiteral("1");
    field.column(8, QStringLiteral("88"));
    field.tiles[8][6] = QStringLiteral("31");   // silver door
    field.column(14, QStringLiteral("74"));     // shallow water
    field.tiles[18][6] = QStringLiteral("45");  // warp to the dungeon
    field.warps[0] = QStringLiteral("18,6,501,3,6");
    field.chests[0] = QStringLiteral("3,3,1");   // crest 21
    field.chests[1] = QStringLiteral("3,9,2");   // crest 22
    field.chests[2] = QStringLiteral("10,3,3");  // crest 23, behind the door
    field.chests[3] = QStringLiteral("10,9,4");  // item 7, behind the door
    field.person(QStringLiteral("\"12\",\"7/27/コンパスを持ってきて+\",\"ありがとう+\""), 12, 6);

    FixtureMap& dungeon = maps[501];
    dungeon.tiles[2][6] = QStringLiteral("45");  // back to the field
    dungeon.warps[0] = QStringLiteral("2,6,201,17,6");
    dungeon.chests[0] = QStringLiteral("5,3,5");  // crest 24
    dungeon.chests[1] = QStringLiteral("5,9,6");  // crest 25
    dungeon.chests[2] = QStringLiteral("9,9,7");  // crest 26
    dungeon.column(12, QStringLiteral("88"));
    dungeon.tiles[12][6] = QStringLiteral("35");  // the adventure door
    dungeon.person(QStringLiteral("\"8\",\"\",\"\""), 16, 6);

    takara = QStringLiteral("2,21,0\n2,22,0\n2,23,0\n2,7,0\n2,24,0\n2,25,0\n2,26,0\n");
  }

  void writeTo(GameFolder& f) const {
    for (const QString& name : QDir(f.path() + QStringLiteral("MAP3")).entryList(QDir::Files))
      f.put(QStringLiteral("MAP3/") + name, QString());
    for (const auto& [id, m] : maps) f.put(QStringLiteral("MAP3/MAP%1.DAT").arg(id), m.text());
    f.put(QStringLiteral("DATA3/TAKARA0.DAT"), takara);
    f.put(QStringLiteral("DATA3/SAVE0.DAT"), save);
  }
};

QStringList faultTexts(const WorldReport& r) {
  QStringList out;
  for (const DataError& e : r.faults) out << e.toString();
  return out;
}

TEST(WorldChecker, FixtureWorlds) {
  struct Case {
    const char* name;
    std::function<void(FixtureWorld&)> change;
    bool completable;
    // Expected faults: "MAP<id>.DAT:<line>:" (or another file) and a piece of the message.
    std::vector<std::pair<QString, QString>> faults;
  };
  const std::vector<Case> cases = {
      {"completable", [](FixtureWorld&) {}, true, {}},
      {"unreachable crest",
       [](FixtureWorld& w) {
         // Crest 26 walled in on all four sides.
         FixtureMap& d = w.maps[501];
         d.tiles[8][9] = d.tiles[10][9] = d.tiles[9][8] = d.tiles[9][10] = QStringLiteral("88");
       },
       false,
       {{QStringLiteral("MAP501.DAT:%1:").arg(chestLine(3)), QStringLiteral("宝箱 7 (確率の紋章) のマス (9, 9) に着けません")},
        {QStringLiteral("MAP501.DAT:%1:").arg(chestLine(3)), QStringLiteral("確率の紋章 (宝箱 7) が手に入りません")}}},
      {"soft lock",
       [](FixtureWorld& w) {
         // The silver key lies in a chest (once only). A second trader before the silver door
         // also gives the shoes, for the key: whoever trades it there can no longer pass the
         // door to crest 23.
         FixtureMap& town = w.maps[301];
         town.people.clear();
         town.chests[0] = QStringLiteral("3,3,8");
         w.takara += QStringLiteral("2,1,0\n");
         w.maps[201].person(QStringLiteral("\"13\",\"1/27/鍵と交換だ+\",\"ありがとう+\""), 5, 6);
       },
       true,
       {{QStringLiteral("MAP201.DAT:%1:").arg(personLine(2)), QStringLiteral("(銀の鍵 → 水渡りの靴) と、もう最後の導師に着けなくなります")}}},
      {"authoring traps",
       [](FixtureWorld& w) {
         // A boat in a chest sets no travel level; a crest sold for gold goes into the bag.
         w.maps[301].chests[1] = QStringLiteral("3,9,8");
         w.takara += QStringLiteral("2,28,0\n");
         w.maps[301].person(QStringLiteral("\"14\",\"500/26/お金が 足りないね+\",\"まいど+\""), 15, 3);
       },
       true,
       {{QStringLiteral("MAP301.DAT:%1:").arg(chestLine(2)), QStringLiteral("魔法の小舟 は宝箱から取っても移動の力になりません")},
        {QStringLiteral("MAP301.DAT:%1:").arg(personLine(2)), QStringLiteral("確率の紋章 は紋章にならず、持ち物として袋に入ります")}}},
      {"trades without their \"+\"",
       [](FixtureWorld& w) {
         // Typos in the texts (--check names them) do not stop the key and the shoes.
         w.maps[301].people[0] = QStringLiteral("\"11\",\"0/1/また来てね\",\"鍵をあげよう\"");
         w.maps[201].people[0] = QStringLiteral("\"12\",\"7/27/コンパスを持ってきて\",\"ありがとう\"");
       },
       true,
       {}},
      {"edge into a wall",
       [](FixtureWorld& w) {
         FixtureMap& town = w.maps[301];
         town.tiles[20][5] = QStringLiteral("1");  // leads onto the field's wall at (1, 5)
         town.tiles[10][1] = QStringLiteral("1");  // the north edge has no neighbour
       },
       true,
       {{QStringLiteral("MAP301.DAT:%1:").arg(kNeighboursLine), QStringLiteral("東の端から MAP201.DAT へ出ると壁か人の上に着きます: (20, 5)→(1, 5)")},
        {QStringLiteral("MAP301.DAT:%1:").arg(kNeighboursLine), QStringLiteral("北の端 (10, 1) から外へ出られますが、北の隣の地図がありません (0)")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureWorld world;
    c.change(world);
    GameFolder folder;
    world.writeTo(folder);
    WorldOptions options;
    options.wantRoute = true;
    const WorldReport r = CheckWorld(folder.path(), options);
    const QStringList faults = faultTexts(r);
    EXPECT_EQ(r.completable, c.completable) << qPrintable(faults.join(u'\n'));
    EXPECT_EQ(r.maps, 3);
    if (c.faults.empty()) EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    for (const auto& [where, what] : c.faults) {
      bool found = false;
      for (const QString& f : faults)
        if (f.contains(where) && f.contains(what)) found = true;
      EXPECT_TRUE(found) << qPrintable(where + u' ' + what + QStringLiteral("\nin:\n") + faults.join(u'\n'));
    }
    if (c.completable) {
      EXPECT_GT(r.routeSteps, 20);
      EXPECT_EQ(r.routeMapChanges, 2);  // onto the field, into the dungeon
      EXPECT_GT(r.estimates[1].seconds, 0);
      const QString route = r.route.join(u'\n');
      EXPECT_TRUE(route.contains(QStringLiteral("冒険の扉 (12, 6) を通る"))) << qPrintable(route);
      EXPECT_TRUE(route.contains(QStringLiteral("銀の鍵の扉 (8, 6) を通る"))) << qPrintable(route);
      EXPECT_TRUE(route.endsWith(QStringLiteral("最後の問題に挑む"))) << qPrintable(route);
    }
  }
}

// Cut off by its bounds, the checker says so and reports only what holds however the unseen
// part of the search would have gone: a faultless world stays faultless, a walled-in crest is
// still named (no play can reach it), a soft lock (which takes the whole search) is not.
TEST(WorldChecker, CutOffReportsOnlyWhatIsProven) {
  struct Case {
    const char* name;
    std::function<void(FixtureWorld&)> change;
    QStringList faults;  // pieces of every fault expected, in order
    int status;
  };
  const std::vector<Case> cases = {
      {"faultless", [](FixtureWorld&) {}, {}, 3},
      {"walled-in crest",
       [](FixtureWorld& w) {
         FixtureMap& d = w.maps[501];
         d.tiles[8][9] = d.tiles[10][9] = d.tiles[9][8] = d.tiles[9][10] = QStringLiteral("88");
       },
       {QStringLiteral("宝箱 7 (確率の紋章) のマス (9, 9) に着けません"), QStringLiteral("最後の導師 1 (MAP501 の 16, 6) に話しかけられません"),
        QStringLiteral("確率の紋章 (宝箱 7) が手に入りません"), QStringLiteral("冒険の扉 (12, 6) を通れません"),
        QStringLiteral("始めから最後の導師に着けません")},
       1},
      {"soft lock",
       [](FixtureWorld& w) {
         FixtureMap& town = w.maps[301];
         town.people.clear();
         town.chests[0] = QStringLiteral("3,3,8");
         w.takara += QStringLiteral("2,1,0\n");
         w.maps[201].person(QStringLiteral("\"13\",\"1/27/鍵と交換だ+\",\"ありがとう+\""), 5, 6);
       },
       {},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureWorld world;
    c.change(world);
    GameFolder folder;
    world.writeTo(folder);
    WorldOptions options;
    options.stateLimit = 4;
    const WorldReport r = CheckWorld(folder.path(), options);
    const QStringList faults = faultTexts(r);
    EXPECT_TRUE(r.cutOff);
    EXPECT_EQ(r.exitStatus(), c.status) << qPrintable(faults.join(u'\n'));
    ASSERT_EQ(faults.size(), c.faults.size()) << qPrintable(faults.join(u'\n'));
    for (int i = 0; i < faults.size(); ++i) EXPECT_TRUE(faults[i].contains(c.faults[i])) << qPrintable(faults[i]);
    EXPECT_TRUE(r.notes.join(u'\n').contains(QStringLiteral("4 状態で打ち切りました"))) << qPrintable(r.notes.join(u'\n'));
    const QString summary = r.summary(options).join(u'\n');
    EXPECT_TRUE(summary.contains(c.status == 3 ? QStringLiteral("証明できませんでした") : QStringLiteral("最後の導師まで行けません")))
        << qPrintable(summary);
  }
  // With room to finish, the same soft-lock world is proven.
  FixtureWorld world;
  cases[2].change(world);
  GameFolder folder;
  world.writeTo(folder);
  const WorldReport r = CheckWorld(folder.path());
  EXPECT_FALSE(r.cutOff);
  EXPECT_EQ(r.exitStatus(), 1);
}

// The shortest route of the completable world, counted by hand: every leg is the walking
// distance between the cells where something happens.
TEST(WorldChecker, RouteLengthAndEstimates) {
  FixtureWorld world;
  GameFolder folder;
  world.writeTo(folder);
  WorldOptions options;
  options.wantRoute = true;
  const WorldReport r = CheckWorld(folder.path(), options);
  ASSERT_TRUE(r.completable) << qPrintable(faultTexts(r).join(u'\n'));
  EXPECT_EQ(r.mapsReached, 3);
  EXPECT_EQ(r.chestsReached, 7);
  EXPECT_EQ(r.peopleReached, 3);
  EXPECT_EQ(r.routeSteps, r.routeGlides + 1);  // one edge crossing; warps glide onto their cell
  EXPECT_EQ(r.routeMapChanges, 2);
  // Battles: every glide on the field (monsters on, tiles ending in 1) checks 2/7 every 21 steps.
  EXPECT_GT(r.routeBattles, 0);
}

}  // namespace

namespace {

// The shipped world can be finished. Switched on when the whole world is drawn (until then the
// shipped folder is a slice of it without the crests, the adventure door and the master).
// The shipped world can be finished, and at the default frequency it keeps a new pupil going:
// the first battle within two minutes of the first map with monsters (9 pupils in 10), the
// first level within three battles, never more than five levelling battles in a row.
TEST(WorldChecker, ShippedWorldCompletableAndPaced) {
  GameFolder folder;
  const WorldReport r = CheckWorld(folder.path());
  EXPECT_TRUE(r.completable);
  EXPECT_TRUE(faultTexts(r).isEmpty()) << qPrintable(faultTexts(r).join(u'\n'));
  EXPECT_EQ(r.mapsReached, r.maps);
  EXPECT_GE(r.maps, 40);
  ASSERT_TRUE(r.routeFound);
  EXPECT_LE(double(r.firstBattleGlides90) * worldcheck::kSecondsPerStep, 120);
  for (const PlayEstimate& e : r.estimates) {
    SCOPED_TRACE(e.name.toStdString());
    EXPECT_GT(e.firstLevelBattles, 0);
    EXPECT_LE(e.firstLevelBattles, 3);
    EXPECT_LE(e.worstBattles, 5);
  }
}

}  // namespace

namespace {

// A bank of ten problems: problems 1..5 cost `damage` a wrong answer, 6..10 (the final
// challenge) `finalDamage`.
QString bank(int damage, int finalDamage, int exp, int gold) {
  QString text;
  for (int p = 1; p <= 10; ++p)
    text += QStringLiteral("m%1\\ntつぎの計算をしよう。\\np\\ng1+1=\\na\\n30,%2,%3,%4\\n2,-1,正解だ\\n\\n")
                .arg(p)
                .arg(p <= 5 ? damage : finalDamage)
                .arg(exp)
                .arg(gold);
  return text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

// The playing-time estimate of the completable world, counted by hand. Levels: level L has
// 20 + 10·L hit points and comes with more than 100·(L − 1) experience. The field (groups 1 on
// every cell, encounter level 1: a monster at 2 of 7 checks, one check every 21 glides, so 73.5
// glides a battle) sells the shoes for 100G; the dungeon poses group 2 on slots 1..3 and group 4
// on slot 4, which only its level-5 cells (the adventure door and the warp, codes 35 and 45)
// reach: a monster at 4 of 7 checks there (36.75 glides a battle), of slot 1..3 in 9 of 20 and
// of slot 4 in 11 of 20. Group 4's problems 6..10 are the final challenge.
//
// The route (74 steps): 28 glides on the field, the 100G trade, 7 more glides to the warp, then
// 23 glides at level 1 in the dungeon and one over the door (level 5):
//   route battles = 35·2/147 + 23·2/147 + (4/7)/21 = 120/147.
// 初級 (damage below 30/4 everywhere): no levelling. At the trade the hero holds
//   50 + 28·2/147·10 = 53.81G, so 5 battles on the field (10G each) pay the rest.
// 中級: 50 + 28·2/147·4 = 51.52G at the trade: 13 battles on the field (4G), experience 130 +
//   28·2/147·10 + 7·2/147·10 = 134.76. The dungeon's strongest group (12 a wrong answer, group 4
//   means 11) asks for more than 48 hit points: level 3, more than 200 experience: 7 battles on
//   the field (204.76). The dungeon's best place is then the door, 25.5 experience a battle
//   ((9·20 + 11·30) / 20); the dungeon's glides give 23·2/147·20 + (9/35·20 + 11/35·30)/21 =
//   6.95 (211.71). The final problems (20 each) ask for more than 80 hit points: level 7, more
//   than 600 experience: 16 battles at the door. Extra glides 20·73.5 + 16·36.75 = 2058.
// 上級: group 2 costs 130 a wrong answer: no level has 520 hit points, so the hero goes to level
//   50 (more than 4900 experience): 3 gold battles (20G) at the trade, then 487 on the field.
TEST(WorldChecker, PlayingTimeEstimate) {
  FixtureWorld world;
  FixtureMap& field = world.maps[201];
  field.column(14, QStringLiteral("74m1"));
  field.tiles[18][6] = QStringLiteral("45m1");
  field.people.clear();
  field.person(QStringLiteral("\"12\",\"100/27/１００Ｇで売るよ+\",\"まいど+\""), 12, 6);
  world.maps[501].monsters = QStringLiteral("1,\"2\",\"2\",\"2\",\"4\"");
  GameFolder folder;
  world.writeTo(folder);
  QString levels;
  for (int l = 1; l <= 50; ++l) levels += QStringLiteral("%1,%2\n").arg(20 + 10 * l).arg(100 * (l - 1));
  folder.put(QStringLiteral("DATA3/LEVEL.DAT"), levels);
  struct Bank {
    int group, damage, finalDamage, exp, gold;
  };
  const std::vector<Bank> banks[3] = {
      {{1, 3, 3, 10, 10}, {2, 5, 5, 20, 10}, {4, 2, 6, 30, 10}},
      {{1, 5, 5, 10, 4}, {2, 12, 12, 20, 8}, {4, 2, 20, 30, 10}},
      {{1, 5, 5, 10, 20}, {2, 130, 130, 20, 8}, {4, 2, 20, 30, 10}},
  };
  for (int lv = 0; lv < 3; ++lv)
    for (const Bank& b : banks[lv])
      folder.put(QStringLiteral("MON3%1/MON%2.DAT").arg(lv + 1).arg(b.group), bank(b.damage, b.finalDamage, b.exp, b.gold));

  const WorldReport r = CheckWorld(folder.path());
  ASSERT_TRUE(r.completable) << qPrintable(faultTexts(r).join(u'\n'));
  ASSERT_EQ(r.routeSteps, 74);
  EXPECT_EQ(r.goldPaid, 100);
  EXPECT_NEAR(r.routeBattles, 120.0 / 147, 1e-9);

  struct Row {
    const char* name;
    int levelling, gold, finalLevel, worstMap, worstBattles;
    double extraSteps;
    bool outOfReach;
  };
  const Row rows[3] = {
      {"初級", 0, 5, 1, 0, 0, 5 * 73.5, false},
      {"中級", 23, 13, 7, 501, 16, 2058, false},
      {"上級", 487, 3, 50, 501, 487, 490 * 73.5, true},
  };
  for (int lv = 0; lv < 3; ++lv) {
    const Row& row = rows[lv];
    const PlayEstimate& e = r.estimates[lv];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(e.name, QString::fromUtf8(row.name));
    EXPECT_EQ(e.levellingBattles, row.levelling);
    EXPECT_EQ(e.goldBattles, row.gold);
    EXPECT_EQ(e.finalLevel, row.finalLevel);
    EXPECT_EQ(e.worstMap, row.worstMap);
    EXPECT_EQ(e.worstBattles, row.worstBattles);
    EXPECT_EQ(e.levelOutOfReach, row.outOfReach);
    EXPECT_FALSE(e.nowhereToLevel);
    EXPECT_EQ(e.extraSteps, std::lround(row.extraSteps));
    const double battles = 120.0 / 147 + row.levelling + row.gold + 5;
    EXPECT_NEAR(e.battles, battles, 1e-9);
    // 0.5 s a step, 40 s an answer, 1 / 0.7 answers a battle.
    EXPECT_NEAR(e.seconds, (74 + row.extraSteps) * 0.5 + battles / 0.7 * 40, 1e-6);
  }
  // The first battle once the hero is on the field: checks every 21 glides at an even phase, a
  // monster at 2 of 7 checks on level 1; a shorter period brings it sooner.
  EXPECT_GT(r.firstBattleGlides, 11);
  EXPECT_GE(double(r.firstBattleGlides90), r.firstBattleGlides);
  EXPECT_LE(r.firstBattleGlides90, 74);
  WorldOptions often;
  often.encounterPeriod = 12;
  const WorldReport sooner = CheckWorld(folder.path(), often);
  EXPECT_LT(sooner.firstBattleGlides, r.firstBattleGlides);
  // The first level needs more than 100 experience: more than three battles of 30 at most; none
  // comes for 初級, whose few battles (the route's and five for gold) bring less.
  EXPECT_EQ(r.estimates[0].firstLevelBattles, 0);
  for (int lv : {1, 2}) {
    EXPECT_GT(r.estimates[lv].firstLevelBattles, 100.0 / 30);
    EXPECT_LE(r.estimates[lv].firstLevelBattles, r.estimates[lv].battles);
  }
  const QString summary = r.summary(WorldOptions()).join(u'\n');
  EXPECT_TRUE(summary.contains(QStringLiteral("最初の戦い: モンスターのいる地図に出てから平均 "))) << qPrintable(summary);
  EXPECT_TRUE(summary.contains(QStringLiteral("、最初のレベルアップは "))) << qPrintable(summary);
  EXPECT_TRUE(summary.contains(QStringLiteral("中級: レベル上げの戦い 23 回 (最後にレベル 7、いちばん多いのは MAP501 の前の 16 回)、お金を稼ぐ戦い 13 回、戦いは合わせて約 42 回"))) << qPrintable(summary);
  EXPECT_TRUE(summary.contains(QStringLiteral("レベル 50 でも体力が足りない地図があります"))) << qPrintable(summary);
  EXPECT_FALSE(summary.contains(QStringLiteral("問題ファイルが読めず"))) << qPrintable(summary);

  // A bank that cannot be read counts as harmless, and the figures say so.
  folder.put(QStringLiteral("MON33/MON2.DAT"), QString());
  const WorldReport missing = CheckWorld(folder.path());
  EXPECT_EQ(missing.estimates[2].finalLevel, 7);
  EXPECT_TRUE(missing.notes.join(u'\n').contains(QStringLiteral("0 として数えました: MON33/MON2.DAT"))) << qPrintable(missing.notes.join(u'\n'));
}

}  // namespace
