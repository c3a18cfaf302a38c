// --check on small broken copies: each fault reported once, where it is, and nothing else.
#include <gtest/gtest.h>

#include "shell/check.h"
#include "support/basic_game.h"

namespace {

// Strips the folder path from each fault, so the expected strings read like "DATA3/SAVE4.DAT:2:
// …".
QStringList faultsOf(const GameFolder& f) {
  CheckReport report;
  CheckGameFolder(f.path(), report);
  QStringList out;
  for (const DataError& e : report.faults) out << e.toString().mid(f.path().size());
  return out;
}

const QString kMapHead = QStringLiteral("0,0,0,0\n\"マップ\"\n0,0\n0,\"1\",\"1\",\"1\",\"1\"\n");

QString mapWithWarp(const QString& warp) {
  QString map = kMapHead;
  for (int r = 0; r < 12; ++r) map += QStringLiteral("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n");
  map += warp + u'\n';
  for (int w = 1; w < 4; ++w) map += QStringLiteral("0,0,0,0,0\n");
  for (int c = 0; c < 6; ++c) map += QStringLiteral("0,0,0\n");
  const QString still = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
  return map + QStringLiteral("\"0\",\"\",\"\"\n") + still + QStringLiteral("\"0\",0,0,0,0,0,0,0,0\n") + still;
}

}  // namespace

TEST(CheckCases, EachFaultOnceAndNoFalseOnes) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // path, content (nullptr: removed)
    QStringList expected;                                     // new lines of the report
  } cases[] = {
      {"a slot never played, every field 0",
       {{"DATA3/SAVE4.DAT", "\"\",0,0,0,0,0,0\n\"0\",0,0,\"0\"\n0,0,0,0,0,0,0,0\n0,0,0,0,0,0,0,0\n0,0,0,0,0,0\n"}},
       {}},
      {"a played slot outside the map",
       {{"DATA3/SAVE4.DAT", "\"ミナ\",1,30,0,0,0,1\n\"301\",0,0,\"301\"\n0,0,0,0,0,0,0,0\n0,0,0,0,0,0,0,0\n0,0,0,0,0,0\n"}},
       {"DATA3/SAVE4.DAT:2: 主人公の位置 (0, 0) が地図の外です"}},
      {"the template outside the map",
       {{"DATA3/SAVE0.DAT", "\"\",1,30,0,50,0,1\n\"301\",0,0,\"301\"\n0,0,0,0,0,0,0,0\n0,0,0,0,0,0,0,0\n0,0,0,0,0,0\n"}},
       {"DATA3/SAVE0.DAT:2: 主人公の位置 (0, 0) が地図の外です"}},
      {"a broken mapban.dat is reported once, mapxy.dat not at all",
       {{"GRA3/mapban.dat", "1\nx\n"}},
       {"GRA3/mapban.dat:2: 数値でない値 \"x\""}},
      {"mapxy.dat one record short",
       {{"GRA3/mapxy.dat", "0,0\n"}},
       {"GRA3/mapxy.dat:2: 記録が 1 件しかありません (mapban.dat のタイル 2 個に 1 件ずつ必要です)"}},
      {"mapxy.dat one record long",
       {{"GRA3/mapxy.dat", "0,0\n3,2\n1,1\n"}},
       {"GRA3/mapxy.dat:3: 記録が多すぎます (最大 2 件)"}},
      {"a warp to a negative map id",
       {{"MAP3/MAP250.DAT", nullptr}, {"MAP3/MAP250.DAT", "W-5"}},
       {"MAP3/MAP250.DAT:17: ワープ先の地図の番号 -5 が正しくありません"}},
      {"a warp to a missing map",
       {{"MAP3/MAP250.DAT", "W7"}},
       {"MAP3/MAP250.DAT:17: ワープ先の地図 MAP7.DAT がありません"}},
  };
  GameFolder clean(false);
  writeBasicFolder(clean);
  // The basic folder may already have faults, so each case compares only the lines it adds to this
  // baseline.
  const QStringList baseline = faultsOf(clean);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder f(false);
    writeBasicFolder(f);
    for (const auto& [path, text] : c.files) {
      QString content = text ? QString::fromUtf8(text) : QString();
      // "W" is shorthand for a whole map file whose warp is "2,2,<target>,1,1"; for example "W-5"
      // gives target -5.
      if (content.startsWith(u'W')) content = mapWithWarp(QStringLiteral("2,2,%1,1,1").arg(content.mid(1)));
      f.put(QString::fromLatin1(path), content);
    }
    QStringList added;
    for (const QString& line : faultsOf(f))
      if (!baseline.contains(line)) added << line;
    // Joining in order makes a missing, extra or repeated fault fail the case.
    EXPECT_EQ(added.join(u'\n'), c.expected.join(u'\n'));
  }
}
