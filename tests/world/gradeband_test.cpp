// The grades of the problem banks along the route: the "#学年" tag, the groups each map of the
// route poses, and a grade that falls between maps.
#include <gtest/gtest.h>

#include "support/fixture.h"
#include "world/gradeband.h"
#include "world/solver.h"
#include "world_fixture.h"

namespace {

TEST(GradeBand, TagOfABank) {
  const struct {
    const char* text;
    int rank, line;
    const char* fault;  // a piece of the fault, "" for none
  } cases[] = {
      {"# 初級 グループ１\r\n#学年 小5\r\nm1\r\n", 0, 2, ""},
      {"#学年　高3\r\nm1\r\n", 7, 1, ""},
      {"#学年 中2 \r\n", 3, 1, ""},
      {"# 初級\r\nm1\r\n", -1, 0, ""},
      {"#学年 中４\r\nm1\r\n", -1, 1, "学年 \"中４\" は 小5 小6 中1 中2 中3 高1 高2 高3 のどれでもありません"},
      {"#学年 中1\r\n#学年 中2\r\nm1\r\n", -1, 1, "学年の行が二つあります (1 行目と 2 行目)"},
      {"m1\r\ntつぎの計算\r\n#学年 中1\r\n", -1, 0, "3 行目の学年の行は最初の問題より前に置きます"},
  };
  for (const auto& c : cases) {
    const GradeTag t = ReadGradeTag(QString::fromUtf8(c.text));
    EXPECT_EQ(t.rank, c.rank) << c.text;
    EXPECT_EQ(t.line, c.line) << c.text;
    EXPECT_TRUE(t.fault.contains(QString::fromUtf8(c.fault)) && (t.fault.isEmpty() == !*c.fault)) << c.text << " " << t.fault.toStdString();
  }
  EXPECT_EQ(GradeRank(QStringLiteral("小5")), 0);
  EXPECT_EQ(GradeName(GradeRank(QStringLiteral("高2"))), QStringLiteral("高2"));
  EXPECT_EQ(GradeRank(QStringLiteral("小５")), -1);  // ASCII digits only
}

// A folder with maps that name groups 1..5 and banks of 初級 tagged as `grades` (group 1 first,
// "" for an untagged bank); the other levels have untagged banks.
struct Banks {
  GameFolder f{false};
  explicit Banks(const std::vector<const char*>& grades) {
    MapText a, b;
    a.monsters = QStringLiteral("1,\"1\",\"2\",\"3\",\"4\"");
    b.monsters = QStringLiteral("1,\"5\",\"5\",\"5\",\"5\"");
    f.put(QStringLiteral("MAP3/MAP201.DAT"), a.text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    f.put(QStringLiteral("MAP3/MAP202.DAT"), b.text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    for (int level = 1; level <= 3; ++level)
      for (int g = 1; g <= 5; ++g) {
        const char* grade = level == 1 ? grades[size_t(g - 1)] : "";
        const QString tag = *grade ? QStringLiteral("#学年 %1\n").arg(QString::fromUtf8(grade)) : QString();
        f.put(QStringLiteral("MON3%1/MON%2.DAT").arg(level).arg(g), QStringLiteral("# グループ%1\n").arg(g) + tag + QStringLiteral("m1\n"));
      }
  }
};

QStringList faultTexts(const GradeOrder& o) {
  QStringList out;
  for (const DataError& e : o.faults) out << QStringLiteral("%1:%2: %3").arg(e.file().section(u'/', -2)).arg(e.line()).arg(e.message());
  return out;
}

TEST(GradeBand, GradeOrderAlongTheRoute) {
  const std::vector<RouteMapGroups> route = {
      {201, QStringLiteral("はじまりの野"), {"1", "2"}},
      {501, QStringLiteral("洞くつ"), {"3", "4"}},
      {202, QStringLiteral("森"), {"1", "5"}},  // group 1 met again
  };
  struct Case {
    const char* name;
    std::vector<const char*> grades;
    QStringList faults;
  };
  const std::vector<Case> cases = {
      {"rising", {"小5", "小5", "小6", "小5", "小6"}, {}},
      {"equal all along", {"中1", "中1", "中1", "中1", "中1"}, {}},
      {"a grade falls",
       {"小5", "小6", "小6", "小6", "小5"},
       {QStringLiteral("MON31/MON5.DAT:2: 初級のグループ 5 (小5) は道順の MAP202 で初めて出会いますが、その前に MAP201 で 小6 のグループ 2 に出会っています")}},
      {"a group met again does not count",
       {"小6", "小6", "中1", "中1", "中1"}, {}},
      {"untagged level", {"", "", "", "", ""}, {}},
      {"a tag missing once the level has tags",
       {"小5", "", "小6", "小6", "小6"},
       {QStringLiteral("MON31/MON2.DAT:1: 学年の行 \"#学年 X\" がありません (X は 小5 小6 中1 中2 中3 高1 高2 高3)")}},
  };
  for (const Case& c : cases) {
    Banks banks(c.grades);
    const GradeOrder o = CheckGradeOrder(banks.f.path(), route);
    EXPECT_EQ(faultTexts(o), c.faults) << c.name;
    ASSERT_EQ(o.lines.size(), 3) << c.name;
  }
  Banks banks({"小5", "小6", "小6", "中1", "中1"});
  const GradeOrder o = CheckGradeOrder(banks.f.path(), route);
  EXPECT_EQ(o.lines, (QStringList{QStringLiteral("MAP201「はじまりの野」 グループ 1 2: 初級 小5～小6 · 中級 ? · 上級 ?"),
                                  QStringLiteral("MAP501「洞くつ」 グループ 3 4: 初級 小6～中1 · 中級 ? · 上級 ?"),
                                  QStringLiteral("MAP202「森」 グループ 1 5: 初級 小5～中1 · 中級 ? · 上級 ?")}));
}

// The groups a map poses: every group it names where monsters are on (a monster chest draws
// any of the four slots), none where they are off, slot 4 on the last master's map.
TEST(GradeBand, GroupsOfTheRouteMaps) {
  GameFolder f(false);
  MapText field, cave, town, hall;
  field.monsters = QStringLiteral("1,\"1\",\"1\",\"2\",\"2\"");
  cave.monsters = QStringLiteral("1,\"5\",\"6\",\"6\",\"8\"");
  town.monsters = QStringLiteral("0,\"1\",\"2\",\"3\",\"4\"");
  hall.monsters = QStringLiteral("0,\"9\",\"9\",\"9\",\"41\"");
  for (const auto& [id, m] : std::vector<std::pair<int, MapText>>{{201, field}, {501, cave}, {301, town}, {514, hall}})
    f.put(QStringLiteral("MAP3/MAP%1.DAT").arg(id), m.text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  const std::vector<RouteMapGroups> got = RouteGroups(f.path(), {301, 201, 501, 514}, 514);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].mapId, 201);
  EXPECT_EQ(got[0].groups, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
  EXPECT_EQ(got[1].mapId, 501);
  EXPECT_EQ(got[1].groups, (QStringList{QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("8")}));
  EXPECT_EQ(got[2].mapId, 514);
  EXPECT_EQ(got[2].groups, QStringList{QStringLiteral("41")});
}

// Along the shipped world's shortest route no grade falls (a level whose banks carry no tags
// yet is not checked), and every map with monsters on the route names its groups.
TEST(GradeBand, ShippedWorld) {
  GameFolder folder;
  const WorldReport w = CheckWorld(folder.path());
  ASSERT_TRUE(w.completable);
  ASSERT_FALSE(w.routeMaps.empty());
  const GradeOrder o = CheckGradeOrder(folder.path(), w);
  EXPECT_TRUE(o.faults.empty()) << faultTexts(o).join(u'\n').toStdString();
  ASSERT_FALSE(o.lines.isEmpty());
  EXPECT_TRUE(o.lines.last().contains(QStringLiteral(" 41: "))) << o.lines.last().toStdString();
}

}  // namespace
