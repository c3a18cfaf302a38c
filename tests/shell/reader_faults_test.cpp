// Files a teacher or a player may have broken by hand: each fault is named with its file and
// line, by --check and at start-up or game start alike, with a short printable message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/check.h"
#include "shell/savefile.h"
#include "shell/startup.h"
#include "support/basic_game.h"
#include "text/errors.h"
#include "text/recordfile.h"
#include "world/mapcheck.h"
#include "world/mapfile.h"

namespace {

const char* const kSlot3[] = {"\"ゆうしゃ\",7,40,500,123,1,2", "\"250\",3,4,\"305\"", "2,0,0,0,0,0,0,0",
                              "2,1,0,0,0,0,0,0", "21,0,23,0,0,0"};

// Slot 3 of the basic folder with line `line` (1-based) replaced; 0 replaces nothing.
QString slot3(int line, const QString& text, const QString& after = QString()) {
  QStringList lines;
  for (int i = 0; i < 5; ++i) lines << QString::fromUtf8(kSlot3[i]);
  if (line > 0) lines[line - 1] = text;
  return lines.join(u'\n') + u'\n' + after;
}

QString glyphTable(int badRecord, const QString& bad) {
  QString t;
  for (int k = 0; k <= 36; ++k) t += (k == badRecord ? bad : QStringLiteral("%1,0").arg(k)) + u'\n';
  return t;
}

}  // namespace

TEST(ReaderFaults, EachNamedWithFileAndLineAtCheckAndAtLoad) {
  struct Case {
    const char* file;
    QString text;
    const char* where;  // "FILE:LINE:" (or "FILE:" for a fault of the whole file)
    const char* words;  // part of the message
  };
  const Case cases[] = {
      // Coordinates outside their sheet (glyphs 37 x 1 cells, tiles 16 x 4, figures 16 x 2).
      {"GRA3/numxy.dat", glyphTable(12, "2147483647,0"), "numxy.dat:13:", "glyphs.png"},
      {"GRA3/numxy.dat", glyphTable(3, "3,1"), "numxy.dat:4:", "外です"},
      {"GRA3/numxy.dat", glyphTable(0, "-1,0"), "numxy.dat:1:", "外です"},
      {"GRA3/mapxy.dat", "0,0\n16,0\n", "mapxy.dat:2:", "tiles.png"},
      {"GRA3/ch1xy.dat", "0,0\n1,2\n", "ch1xy.dat:2:", "sprites.png"},
      {"GRA3/moncxy.dat", "0,0\n-2147483648,0\n", "moncxy.dat:2:", "monsters.png"},
      // Tables too short for what the game draws.
      {"GRA3/numxy.dat", "0,0\n1,0\n", "numxy.dat:", "2 件しか"},
      {"GRA3/numxy.dat", "", "numxy.dat:", "0 件しか"},
      {"GRA3/moncxy.dat", "", "moncxy.dat:", "0 件しか"},
      {"GRA3/mapxy.dat", "0,0\n", "mapxy.dat:", "1 件しか"},
      // Values and characters no table may hold.
      {"DATA3/FOOD.DAT", "\"みず\",2,-5\n", "FOOD.DAT:1:", "負の数"},
      {"DATA3/FOOD.DAT", "\"みず\",2,5\n\"パ\\0ン\",9,16\n", "FOOD.DAT:2:", "パ\\0ン"},
      {"DATA3/FOOD.DAT", "\"みず\",2,5\n\"パン\",9,16\x01\n", "FOOD.DAT:2:", "制御文字"},
      {"DATA3/FOOD.DAT", "\"みず\",2,5,7\n", "FOOD.DAT:1:", "余分な値があります: \"7\""},
      {"DATA3/FOOD.DAT", "\"みず\",2,\n5\n", "FOOD.DAT:1:", "2 行目まで"},
      // Saves: one record a line, five lines, values play can produce.
      {"DATA3/SAVE3.DAT", slot3(3, "2,0,0,0,0,0,0,0,1"), "SAVE3.DAT:3:", "余分な値"},
      {"DATA3/SAVE3.DAT", slot3(0, "", "xyz,1\n"), "SAVE3.DAT:6:", "余分な行"},
      {"DATA3/SAVE3.DAT", QString::fromUtf8(kSlot3[0]) + u',' + QString::fromUtf8(kSlot3[1]) + u'\n', "SAVE3.DAT:1:", "余分な値"},
      {"DATA3/SAVE3.DAT", slot3(1, "\"ゆうしゃ\",7,48,500,123,1,2"), "SAVE3.DAT:1:", "体力 48"},
      {"DATA3/SAVE3.DAT", slot3(1, "\"ゆうしゃ\",7,-1,500,123,1,2"), "SAVE3.DAT:1:", "体力 -1"},
      {"DATA3/SAVE3.DAT", slot3(1, "\"ゆうしゃ\",7,40,500,-1,1,2"), "SAVE3.DAT:1:", "ゴールド -1"},
      {"DATA3/SAVE3.DAT", slot3(5, "21,0,5,0,0,0"), "SAVE3.DAT:5:", "紋章 3"},
      {"DATA3/SAVE3.DAT", slot3(2, "\" 250\",3,4,\"305\""), "SAVE3.DAT:2:", "\" 250\""},
      {"DATA3/SAVE3.DAT", slot3(2, "\"2q0\",3,4,\"305\""), "SAVE3.DAT:2:", "\"2q0\""},
      {"DATA3/SAVE3.DAT", slot3(1, "ゆう\"しゃ,7,40,500,123,1,2"), "SAVE3.DAT:1:", "名前"},
      {"DATA3/SAVE3.DAT", slot3(2, "\"../../301\",3,4,\"305\""), "SAVE3.DAT:2:", "\"../../301\""},
      {"DATA3/SAVE3.DAT", slot3(2, "\"250\",3,4,\"/etc/x\""), "SAVE3.DAT:2:", "\"/etc/x\""},
      {"DATA3/TAKARA3.DAT", "1,100,-1,4\n", "TAKARA3.DAT:1:", "余分な値"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.text.toStdString());
    Fixture fx;
    // Slot 3's home 305 exists too, so that only the broken value is reported.
    fx.folder.put("MAP3/MAP305.DAT", QString::fromUtf8(fx.folder.read("MAP3/MAP301.DAT")).remove(u'\r'));
    QString text = c.text;
    text.replace(QStringLiteral("\\0"), QString(QChar(0)));
    fx.folder.put(QString::fromUtf8(c.file), text);

    // Only the broken file's fault counts here (a broken food table also leaves bags naming
    // foods it lacks).
    CheckReport report;
    CheckShell(fx.folder.path(), report);
    const QString file = QString::fromUtf8(c.file).section(u'/', -1);
    QStringList all;
    for (const DataError& e : report.faults)
      if (e.file().endsWith(file)) all << e.toString();
    const QString joined = all.join(u'\n');
    EXPECT_EQ(all.size(), 1) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QString::fromUtf8(c.where))) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QString::fromUtf8(c.words))) << joined.toStdString();
    EXPECT_FALSE(joined.contains(QChar(0)));

    // The same fault stops start-up, or the loading of the slot.
    try {
      RunStartup(fx.g, fx.folder.path());
      LoadSlot(fx.g, QStringLiteral("3"));
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      EXPECT_TRUE(e.toString().contains(QString::fromUtf8(c.where))) << e.toString().toStdString();
    }
  }
}

TEST(ReaderFaults, MessagesQuoteAShortExcerpt) {
  Fixture fx;
  const QString huge = QString(1000000, u'7') + u'x';
  fx.folder.put("DATA3/FOOD.DAT", QStringLiteral("\"みず\",%1,5\n").arg(huge));
  CheckReport report;
  CheckShell(fx.folder.path(), report);
  ASSERT_FALSE(report.faults.empty());
  const QString shown = report.faults[0].toString();
  EXPECT_TRUE(shown.contains(QStringLiteral("FOOD.DAT:1:"))) << shown.left(300).toStdString();
  EXPECT_LT(shown.size(), 300) << shown.left(300).toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

TEST(ReaderFaults, HugeFilesAreRefusedAndALastLineWithoutItsEndIsRead) {
  Fixture fx;
  QByteArray big(TextRecordFile::kLargestDataFile + 1, 'x');
  {
    QFile f(fx.folder.path() + QStringLiteral("DATA3/ITEM.DAT"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(big);
  }
  try {
    RunStartup(fx.g, fx.folder.path());
    ADD_FAILURE() << "a huge table was read";
  } catch (const DataError& e) {
    EXPECT_TRUE(e.toString().contains(QStringLiteral("ITEM.DAT: ファイルが大きすぎます"))) << e.toString().toStdString();
  }
  // A pipe in place of a table is refused at once, not waited on.
  Fixture piped;
  const QByteArray fifo = QFile::encodeName(piped.folder.path() + QStringLiteral("DATA3/ITEM.DAT"));
  QFile::remove(QString::fromLocal8Bit(fifo));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  try {
    RunStartup(piped.g, piped.folder.path());
    ADD_FAILURE() << "a pipe was read";
  } catch (const DataError& e) {
    EXPECT_TRUE(e.toString().contains(QStringLiteral("ITEM.DAT: "))) << e.toString().toStdString();
  }
  Fixture ok;
  {
    QFile f(ok.folder.path() + QStringLiteral("DATA3/ITEM.DAT"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cp932::encode(QStringLiteral("\"銀の鍵\"\r\n\"金の鍵\"")));  // no line end after the last record
  }
  RunStartup(ok.g, ok.folder.path());
  EXPECT_EQ(ok.g.st.itemNames(2), QStringLiteral("金の鍵"));
}

TEST(ReaderFaults, ABadMonsterNumberIsReportedOnceWithItsMapLine) {
  for (const char* group : {"x", " 5", "3q", "65", "../1", "1/../2"}) {
    SCOPED_TRACE(group);
    Fixture fx;
    QString map = QString::fromUtf8(fx.folder.read("MAP3/MAP301.DAT"));
    map.replace(QStringLiteral("0,\"1\",\"1\",\"1\",\"1\""), QStringLiteral("1,\"1\",\"%1\",\"1\",\"1\"").arg(QString::fromUtf8(group)));
    fx.folder.put("MAP3/MAP301.DAT", map.remove(u'\r'));
    CheckReport report;
    CheckGameFolder(fx.folder.path(), report);
    QStringList named;
    for (const DataError& e : report.faults)
      if (e.message().contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(group)))) named << e.toString();
    ASSERT_EQ(named.size(), 1) << named.join(u'\n').toStdString();
    EXPECT_TRUE(named[0].contains(QStringLiteral("MAP301.DAT:4:"))) << named[0].toStdString();
  }
}

TEST(ReaderFaults, NamesWithControlCharactersAreNotStored) {
  EXPECT_TRUE(NameStorable(QStringLiteral("タロウ")));
  for (const QString& name : {QStringLiteral("a\tb"), QStringLiteral("a\nb"), QString(QChar(0)) + u'a',
                              QStringLiteral("a\x1b"), QStringLiteral("a\"b")})
    EXPECT_FALSE(NameStorable(name)) << name.toStdString();
}

TEST(ReaderFaults, AMapIdNeverFormsAPathOutsideTheMapFolder) {
  Fixture fx;
  RunStartup(fx.g, fx.folder.path());
  for (const char* id : {"../MAP3/MAP301", "/etc/passwd", "301/../301", "3 01", "", "999999"}) {
    try {
      LoadMapFile(fx.g, QString::fromUtf8(id));
      ADD_FAILURE() << id;
    } catch (const DataError& e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("地図の番号"))) << e.toString().toStdString();
    }
  }
}
