#include "world/mapcheck.h"

#include "world_fixture.h"

namespace {

class MapCheckTest : public WorldTest {
 protected:
  void writeGameFile(const QString& name, const QString& text) {
    QDir(dir.path()).mkpath(QFileInfo(name).path());
    QFile f(dir.path() + u'/' + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cp932::encode(text));
  }
};

TEST_F(MapCheckTest, EveryFaultOfEveryMapWithFileAndLine) {
  QString tiles, sprites;
  for (int t = 0; t <= 100; ++t)
    if (t != 77) tiles += QString::number(t) + QStringLiteral("\r\n");
  for (int i = 1; i <= 30; ++i) sprites += QStringLiteral("%1,0\r\n").arg(i % 16);
  writeGameFile(QStringLiteral("GRA3/mapban.dat"), tiles);
  writeGameFile(QStringLiteral("GRA3/ch1xy.dat"), sprites);
  writeGameFile(QStringLiteral("DATA3/TAKARA0.DAT"), QStringLiteral("1,2,0\r\n1,3,0\r\n2,5,0\r\n"));

  MapText good;
  good.neighbours = QStringLiteral("302,399,0,0");
  good.monsters = QStringLiteral("1,\"1\",\"2\",\"3\",\"64\"");
  good.warps[0] = QStringLiteral("3,3,302,1,1");
  good.chests[0] = QStringLiteral("4,4,3");
  writeMap(QStringLiteral("301"), good);

  MapText bad;
  bad.monsters = QStringLiteral("1,\"0\",\"2\",\"3\",\"65\"");
  bad.rows[2] = QStringLiteral("1,1,1");
  bad.setTile(5, 4, QStringLiteral("77"));
  bad.warps[1] = QStringLiteral("6,6,555,1,1");
  bad.chests[5] = QStringLiteral("7,7,4");
  bad.entries = QStringList{"\"1\",\"\",\"\"", MapText::path(1, 1), "\"2\",0,0,0,0,0,0,0,0", MapText::path(2, 0),
                            "\"20\",\"\",\"\"", MapText::path(3, 1), "\"7\",\"\",\"\"", MapText::path(4, 1),
                            "\"7\",\"\",\"\"", MapText::path(5, 1)};
  writeMap(QStringLiteral("302"), bad);

  MapText broken;
  broken.warps[3] = QStringLiteral("1,1,x,1,1");
  writeMap(QStringLiteral("303"), broken);

  std::vector<DataError> faults;
  CheckMaps(g.st.mapDir, faults);
  struct Expected {
    const char* map;
    int line;
    const char* fragment;
  };
  const std::vector<Expected> expected = {
      {"301", 1, "西の地図 MAP399.DAT"},
      {"302", 7, "カンマが足りません"},
      {"302", 30, "道の 1 歩目 (2, 0)"},
      {"302", 35, "５つ目"},
      {"302", 4, "組 1 の番号 \"0\""},
      {"302", 4, "組 4 の番号 \"65\""},
      {"302", 8, "タイル番号 77"},
      {"302", 18, "MAP555.DAT"},
      {"302", 26, "宝箱 4"},
      {"302", 31, "人物の番号 20"},
      {"303", 20, "数値でない"},
  };
  QStringList got;
  for (const DataError& e : faults) got << e.toString();
  for (const Expected& x : expected) {
    const QString prefix = mapPath(QString::fromLatin1(x.map)) + QStringLiteral(":%1: ").arg(x.line);
    bool found = false;
    for (const QString& s : got)
      if (s.startsWith(prefix) && s.contains(QString::fromUtf8(x.fragment))) found = true;
    EXPECT_TRUE(found) << prefix.toStdString() << x.fragment << "\n" << got.join(u'\n').toStdString();
  }
  EXPECT_EQ(faults.size(), expected.size()) << got.join(u'\n').toStdString();
}

}  // namespace
