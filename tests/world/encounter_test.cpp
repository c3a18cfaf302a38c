#include "world/encounter.h"

#include <map>

#include "text/textutil.h"
#include "world/mapfile.h"
#include "world/step.h"
#include "world_fixture.h"

namespace {

// Counts the draws it hands out.
class CountingRandom : public Random {
 public:
  explicit CountingRandom(uint64_t seed) : r_(seed) {}
  double next() override {
    ++draws;
    return r_.next();
  }
  int draws = 0;

 private:
  SeededRandom r_;
};

class EncounterTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    g.random = &random;
    QDir(dir.path()).mkpath(QStringLiteral("MON31"));
    g.st.problemDir = dir.path() + QStringLiteral("/MON31/");
    for (int n = 1; n <= 4; ++n) putBank(n, QStringLiteral(TALORIX_FIXTURES "/banks/MON31/MON1.DAT"));
    field.monsters = QStringLiteral("1,\"1\",\"2\",\"3\",\"4\"");
    writeMap(QStringLiteral("201"), field);
    g.st.mapId = QStringLiteral("201");
    g.st.heroCol = 10;
    g.st.heroRow = 6;
    g.st.heroLevel = 1;
    EnterFirstMap(g);
  }
  void putBank(int n, const QString& from) {
    const QString to = g.st.problemDir + QStringLiteral("MON%1.DAT").arg(n);
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to));
  }
  void putBankText(int n, const QByteArray& bytes) {
    QFile f(g.st.problemDir + QStringLiteral("MON%1.DAT").arg(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // Engages and tells which problem of which slot the battle posed: (0, 0) when none began.
  std::pair<int, int> engage(int slot) {
    g.st.battleGroup = 0;
    g.st.battleProblem = 0;
    EngageMonster(g, slot);
    return {g.st.battleGroup, g.st.battleProblem};
  }

  CountingRandom random{20240607};
  MapText field;
};

TEST_F(EncounterTest, LevelOfACellIsItsCodesLastDigit) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"1m9", 9}, {"1m1", 1}, {"12", 2}, {"10", 0}, {"1ma", 0}, {"", 0}, {"85", 5}};
  for (const auto& [code, level] : cases) {
    g.st.mapTiles(3, 4) = QString::fromUtf8(code);
    EXPECT_EQ(EncounterLevel(g.st, 3, 4), level) << code;
  }
  EXPECT_EQ(EncounterLevel(g.st, 21, 4), 0);
  EXPECT_EQ(EncounterLevel(g.st, 0, 0), 0);
}

// Many checks on each level with a fixed seed: how often a monster turns up, and from which
// slot, against the odds the terrain should give.
TEST_F(EncounterTest, ChancesAndSlotsFollowTheTerrain) {
  struct Odds {
    const char* code;
    double chance;
    double share[4];  // share of each slot among the monsters met; < 0: not checked
  };
  const std::vector<Odds> table = {
      {"1ma", 2.0 / 7, {1, 0, 0, 0}},
      {"1m0", 2.0 / 7, {1, 0, 0, 0}},
      {"1m1", 2.0 / 7, {1, 0, 0, 0}},
      {"1m2", 5.0 / 14, {-1, -1, 0, 0}},
      {"1m3", 3.0 / 7, {-1, -1, -1, 0}},
      {"1m4", 1.0 / 2, {1.0 / 7, 3.0 / 14, 2.0 / 7, 5.0 / 14}},
      {"1m5", 4.0 / 7, {-1, -1, -1, -1}},
      {"1m6", 9.0 / 14, {-1, -1, -1, -1}},
      {"1m7", 34.0 / 49, {-1, -1, -1, -1}},
      {"1m8", 41.0 / 56, {-1, -1, -1, -1}},
      {"1m9", 16.0 / 21, {-1, -1, -1, 13.0 / 16}},
  };
  constexpr int kChecks = 40000;
  for (const Odds& o : table) {
    SCOPED_TRACE(o.code);
    g.st.mapTiles(g.st.heroCol, g.st.heroRow) = QString::fromUtf8(o.code);
    int met = 0;
    int bySlot[5] = {};
    for (int i = 0; i < kChecks; ++i) {
      const int s = DrawEncounterSlot(g);
      ASSERT_GE(s, 0);
      ASSERT_LE(s, 4);
      if (s > 0) ++met, ++bySlot[s];
    }
    EXPECT_NEAR(double(met) / kChecks, o.chance, 0.012);
    for (int s = 1; s <= 4; ++s)
      if (o.share[s - 1] >= 0) EXPECT_NEAR(double(bySlot[s]) / met, o.share[s - 1], 0.015) << "slot " << s;
  }
}

TEST_F(EncounterTest, NoCheckWhereOrWhileMonstersStayAway) {
  g.st.mapTiles(g.st.heroCol, g.st.heroRow) = QStringLiteral("1m9");
  struct Case {
    const char* name;
    int ending, busy, encounters;
    int draws;
  };
  const std::vector<Case> cases = {
      {"ending mode", 1, 0, 1, 0}, {"a command runs", 0, 1, 1, 0}, {"map switch 0", 0, 0, 0, 0},
      {"map switch 2", 0, 0, 2, 0}, {"open field", 0, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.st.endingMode = int16(c.ending);
    g.st.commandBusy = int16(c.busy);
    g.st.mapEncounters = int16(c.encounters);
    random.draws = 0;
    CheckEncounter(g);
    EXPECT_EQ(random.draws, c.draws);
  }
}

// The check comes on the step that takes the count above the period, then the count starts
// again, monster or not; blocked steps do not count; switch 0 maps count too.
TEST_F(EncounterTest, ChecksComeEveryPeriodPlusOneSteps) {
  MapText walled = field;
  walled.setTile(11, 5, QStringLiteral("85"));
  walled.setTile(11, 6, QStringLiteral("85"));
  for (const int encounters : {1, 0}) {
    walled.monsters = QStringLiteral("%1,\"1\",\"2\",\"3\",\"4\"").arg(encounters);
    writeMap(QStringLiteral("201"), walled);
    for (const auto& [slider, period, first] : std::vector<std::tuple<int, int, int>>{{9, 12, 13}, {1, 28, 29}}) {
      SCOPED_TRACE(slider);
      g.st.arrivalCol = 10;
      g.st.arrivalRow = 6;
      EnterMap(g);
      g.st.encounterPeriod = int16(period);
      g.st.stepsSinceCheck = 0;
      random.draws = 0;
      int firstDraw = 0;
      for (int step = 1; step <= first; ++step) {
        MoveHero(g, 2);  // into the wall: no step
        MoveHero(g, step % 2 ? 3 : 0);
        if (random.draws && !firstDraw) firstDraw = step;
        g.st.battleGroup = 0;
      }
      EXPECT_EQ(g.st.stepsSinceCheck, 0);
      EXPECT_EQ(firstDraw, encounters == 1 ? first : 0);
    }
  }
}

TEST_F(EncounterTest, ProblemsComeInTurnAndAGroupIsReadOnce) {
  g.st.problemCursor(1) = 9;
  g.st.problemCursor(2) = 4;
  EXPECT_EQ(engage(1), std::make_pair(1, 10));
  EXPECT_EQ(g.st.loadedGroups(1), QStringLiteral("1"));
  EXPECT_EQ(g.st.problemCount(1), 10);
  // Once loaded, the slot's problems stay: the file is not read again.
  putBankText(1, "not a bank\r\n");
  EXPECT_EQ(engage(1), std::make_pair(1, 1));
  EXPECT_EQ(engage(1), std::make_pair(1, 2));
  EXPECT_EQ(engage(2), std::make_pair(2, 5));
  EXPECT_TRUE(dialogs.boxes.empty());
  // Another group in the slot is read from disk; so is the first group when it comes back.
  g.st.mapMonsterGroups(1) = QStringLiteral("2");
  EXPECT_EQ(engage(1), std::make_pair(1, 6));
  EXPECT_EQ(g.st.loadedGroups(1), QStringLiteral("2"));
  g.st.mapMonsterGroups(1) = QStringLiteral("1");
  EXPECT_EQ(engage(1), std::make_pair(0, 0));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].contains(QStringLiteral("MON1.DAT"))) << dialogs.boxes[0].toStdString();
  EXPECT_EQ(g.st.loadedGroups(1), QString());
}

TEST_F(EncounterTest, FaultsOfAGroupShowAndNoBattleBegins) {
  struct Case {
    const char* name;
    const char* group;
    const char* inBox;
  };
  QByteArray three;  // the fixture bank cut after its third problem
  {
    QFile f(QStringLiteral(TALORIX_FIXTURES "/banks/MON31/MON1.DAT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    three = f.readAll();
    three.truncate(three.indexOf("m 4"));
  }
  putBankText(3, three);
  g.st.problemCursor(3) = 3;
  const std::vector<Case> cases = {
      {"no such file", "7", "MON7.DAT"},
      {"not a number", "x", "x"},
      {"beyond 64", "65", "65"},
      {"fourth problem of three", "3", "MON3.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.boxes.clear();
    g.st.mapMonsterGroups(2) = QString::fromUtf8(c.group);
    EXPECT_EQ(engage(2), std::make_pair(0, 0));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].contains(QString::fromUtf8(c.inBox))) << dialogs.boxes[0].toStdString();
  }
}

// A walk over a field of mixed terrain with a fixed seed: monsters of every group turn up,
// never from a slot above the cell's level, and each group poses its problems in turn.
TEST_F(EncounterTest, AWalkMeetsTheGroupsInTurn) {
  MapText mixed = field;
  for (int col = 1; col <= 20; ++col)
    for (int row = 1; row <= 12; ++row) mixed.setTile(col, row, QStringLiteral("1m%1").arg((col + row) % 10));
  writeMap(QStringLiteral("201"), mixed);
  g.st.arrivalCol = 2;
  g.st.arrivalRow = 2;
  EnterMap(g);
  g.st.encounterPeriod = 12;
  std::map<int, int> lastProblem;
  int battles = 0;
  auto walk = [&](int dir) {
    const int col = g.st.heroCol + (dir == 2 ? 1 : dir == 1 ? -1 : 0);
    const int row = g.st.heroRow + (dir == 0 ? 1 : dir == 3 ? -1 : 0);
    const int level = EncounterLevel(g.st, col, row);
    g.st.battleGroup = 0;
    MoveHero(g, dir);
    if (g.st.battleGroup == 0) return;
    ++battles;
    const int slot = g.st.battleGroup;
    EXPECT_LE(slot, qMax(1, level));
    const int group = int(NumericValue(g.st.mapMonsterGroups(slot)));
    if (lastProblem.count(group)) EXPECT_EQ(g.st.battleProblem, lastProblem[group] % 10 + 1);
    lastProblem[group] = g.st.battleProblem;
  };
  // Along the rows, back and forth, a row further down after each round.
  for (int round = 0; round < 100; ++round) {
    for (int i = 0; i < 16; ++i) walk(round % 2 ? 1 : 2);
    walk(g.st.heroRow < 11 ? 0 : 3);
  }
  EXPECT_EQ(lastProblem.size(), 4u);
  EXPECT_GT(battles, 40);
  EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
