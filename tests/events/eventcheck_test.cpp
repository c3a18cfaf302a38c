#include "events/eventcheck.h"

#include "../world/world_fixture.h"
#include "shell/check.h"
#include "support/basic_game.h"

namespace {

TEST(EventCheck, TradesSpeechChestsAndDoorsWithFileAndLine) {
  GameFolder f(false);
  writeBasicFolder(f);
  QString items;
  for (int i = 1; i <= 13; ++i) items += QStringLiteral("\"品%1\"\n").arg(i);
  f.put(QStringLiteral("DATA3/ITEM.DAT"), items);
  f.put(QStringLiteral("DATA3/TAKARA0.DAT"), QStringLiteral("1,100,0\n2,1,1\n3,2,-1\n9,0,0\n"));

  auto entry = [](const char* code, const char* t1, const char* t2) {
    return QStringList{QStringLiteral("\"%1\",\"%2\",\"%3\"").arg(QString::fromUtf8(code), QString::fromUtf8(t1), QString::fromUtf8(t2)),
                       MapText::path(1, 1)};
  };
  auto put = [&](const char* id, const MapText& m) {
    f.put(QStringLiteral("MAP3/MAP%1.DAT").arg(QString::fromLatin1(id)), m.text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  };
  MapText a;  // entry headers at lines 31, 33, 35, 37
  a.chests[0] = QStringLiteral("4,4,3");
  a.entries << entry("12", "0/12/いっぱい+また", "どうぞ+これを") << entry("13", "50/200/x+y", "a+b") << entry("14", "1/30/x", "a")
            << entry("15", "22/99/x+y", "a+b");
  put("301", a);
  MapText b;  // a monster chest where no monster groups are named
  b.monsters = QStringLiteral("0,\"0\",\"0\",\"0\",\"0\"");
  b.chests[2] = QStringLiteral("6,6,4");
  b.entries << entry("16", "5/14/x+y", "a+b") << entry("17", "12", "a+b") << entry("5", "/1/2/x", "ab")
            << entry("7", "?どう？", "はい");
  put("302", b);
  MapText c;
  c.chests[1] = QStringLiteral("5,5,3");
  c.setTile(2, 2, QStringLiteral("31"));
  c.setTile(3, 2, QStringLiteral("32x"));
  c.setTile(5, 2, QStringLiteral("35"));
  c.entries << entry("6", "/1/", "x+y") << entry("9", "/0/40/x+y", "a+b") << entry("4", "こんにちは", "げんき？")
            << entry("18", "-1/-5/x+y", "a+b");
  put("303", c);

  CheckReport report;
  CheckEvents(f.path(), report);
  QStringList got;
  for (const DataError& e : report.faults) got << QStringLiteral("%1:%2: %3").arg(QFileInfo(e.file()).fileName()).arg(e.line()).arg(e.message());

  struct Want {
    const char* where;
    const char* fragment;
  };
  const std::vector<Want> wanted = {
      {"MAP301.DAT:33", "求めるもの 50 も渡すもの 200 もお金です"},
      {"MAP301.DAT:35", "30 は品物の番号でもお金でもありません"},
      {"MAP301.DAT:35", "断りの言葉に \"+\" がありません"},
      {"MAP301.DAT:35", "取り引きの文 2 に \"+\" がありません"},
      {"MAP301.DAT:37", "求めるもの 22 は紋章です"},
      {"MAP302.DAT:23", "宝箱 4 は問題モンスターですが、この地図のモンスターの組 1 の番号 \"0\""},
      {"MAP302.DAT:31", "渡す品 14 は ITEM.DAT にありません"},
      {"MAP302.DAT:33", "\"/\" が二つありません"},
      {"MAP302.DAT:35", "条件が満たされないときの言葉に \"+\" がありません"},
      {"MAP302.DAT:35", "条件が満たされたときの言葉に \"+\" がありません"},
      {"MAP302.DAT:37", "問いかけの答えに \"+\" がありません"},
      {"MAP303.DAT:6", "扉のマス (3, 2) の \"32x\" は最後の文字が扉の種類 2 ではありません"},
      {"MAP303.DAT:22", "宝箱 3 は MAP301.DAT:21 にも置かれています"},
      {"MAP303.DAT:31", "\"/\" が三つありません"},
      {"MAP303.DAT:33", "持ち物 40 は ITEM.DAT にありません"},
      {"MAP303.DAT:37", "求めるもの -1 が正しくありません"},
      {"MAP303.DAT:37", "渡すもの -5 が正しくありません"},
  };
  QStringList unmatched = got;
  for (const Want& w : wanted) {
    const QString where = QString::fromUtf8(w.where) + QStringLiteral(": ");
    const QString fragment = QString::fromUtf8(w.fragment);
    bool found = false;
    for (int i = 0; i < unmatched.size() && !found; ++i) {
      if (unmatched[i].startsWith(where) && unmatched[i].contains(fragment)) {
        unmatched.removeAt(i);
        found = true;
      }
    }
    EXPECT_TRUE(found) << w.where << " " << w.fragment << "\nreport:\n" << got.join(u'\n').toStdString();
  }
  EXPECT_TRUE(unmatched.isEmpty()) << unmatched.join(u'\n').toStdString();

  // --check runs these rules too.
  CheckReport whole;
  CheckGameFolder(f.path(), whole);
  int trades = 0;
  for (const DataError& e : whole.faults) trades += e.message().contains(QStringLiteral("もお金です")) ? 1 : 0;
  EXPECT_EQ(trades, 1);
}

// ITEM.DAT may name items 30 and 31, but a trade pays 31 as gold and 30 as nothing: a trade
// that offers one of them while ITEM.DAT names it promises an item it never gives.
TEST(EventCheck, TradesOfferingItemsThirtyAndThirtyOne) {
  struct Case {
    const char* name;
    int items;  // ITEM.DAT names items 1..items
    const char* trade;
    const char* fault;  // nullptr: no such fault
  };
  const Case cases[] = {
      {"31 named", 31, "20/31/x+y", "渡すもの 31 は ITEM.DAT の品物「品31」ですが、取り引きではお金 31G になります"},
      {"30 named", 31, "20/30/x+y", "渡すもの 30 は ITEM.DAT の品物「品30」ですが、取り引きでは何も渡されません"},
      {"31 gold, no item 31", 29, "20/31/x+y", nullptr},
      {"an item below 30", 31, "20/29/x+y", nullptr},
      {"31 asked is a price", 31, "31/29/x+y", nullptr},
  };
  for (const Case& c : cases) {
    GameFolder f(false);
    writeBasicFolder(f);
    QString items;
    for (int i = 1; i <= c.items; ++i) items += QStringLiteral("\"品%1\"\n").arg(i);
    f.put(QStringLiteral("DATA3/ITEM.DAT"), items);
    MapText m;
    m.entries << QStringLiteral("\"11\",\"%1\",\"a+b\"").arg(QString::fromUtf8(c.trade)) << MapText::path(1, 1);
    f.put(QStringLiteral("MAP3/MAP301.DAT"), m.text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    CheckReport report;
    CheckEvents(f.path(), report);
    QStringList got;
    for (const DataError& e : report.faults)
      if (e.message().contains(QStringLiteral("ITEM.DAT の品物"))) got << QStringLiteral("%1: %2").arg(e.line()).arg(e.message());
    if (c.fault) {
      ASSERT_EQ(got.size(), 1) << c.name << "\n" << got.join(u'\n').toStdString();
      EXPECT_TRUE(got[0].startsWith(QStringLiteral("31: ") + QString::fromUtf8(c.fault))) << c.name << " " << got[0].toStdString();
    } else {
      EXPECT_TRUE(got.isEmpty()) << c.name << "\n" << got.join(u'\n').toStdString();
    }
  }
}

TEST(EventCheck, ChestsOfTheTreasureTable) {
  GameFolder f(false);
  writeBasicFolder(f);  // items 1..2, foods 1..2
  f.put(QStringLiteral("DATA3/TAKARA0.DAT"), QStringLiteral("1,100,0\n2,14,0\n3,9,0\n5,1,0\n1,10,-2\n2,1,5\n9,0,4\n3,2,-1\n2,0,0\n"));
  CheckReport report;
  CheckShell(f.path(), report);
  QStringList got;
  for (const DataError& e : report.faults)
    if (QFileInfo(e.file()).fileName() == QLatin1String("TAKARA0.DAT")) got << QString::number(e.line());
  // Lines 1, 7 and 8 are sound chests; each other line is named once.
  EXPECT_EQ(got.join(u' ').toStdString(), "2 3 4 5 6 9");
}

}  // namespace
