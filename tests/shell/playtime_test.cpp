// The time played: counted on the record's clock from the start or loading of a game, kept
// beside the slots by a save, read back by the next loading; a file it did not write counts 0.
#include <gtest/gtest.h>

#include <QDir>

#include "../support/fixture.h"
#include "shell/game.h"
#include "shell/learningrecord.h"
#include "shell/playtime.h"

namespace {

struct Clocked {
  GameFolder folder{false};
  Game g;
  LearningRecorder recorder;
  long long now = 0;
  Clocked() {
    recorder.clockMs = [this] { return now; };
    g.recorder = &recorder;
    g.st.dataDir = folder.path() + QStringLiteral("DATA3/");
    g.st.saveDir = folder.path() + QStringLiteral("SAVES/");
    folder.put(QStringLiteral("SAVES/.keep"), QString());
    QDir().mkpath(g.st.saveDir);
  }
};

}  // namespace

TEST(PlayTime, CountedFromTheStartKeptByASaveAndReadByTheNextLoading) {
  Clocked c;
  c.now = 5000;
  StartPlayClock(c.g, 3, true);
  EXPECT_EQ(PlayedMs(c.g), 0);
  c.now += 61 * 60 * 1000 + 500;
  EXPECT_EQ(PlayTimeText(PlayedMs(c.g)), QStringLiteral("1時間01分"));
  ASSERT_TRUE(SavePlayTime(c.g, 3));
  EXPECT_EQ(c.folder.read(QStringLiteral("SAVES/PLAYTIME3.DAT")), QByteArray("3660\r\n"));

  // A later run loads the slot: the kept total and the new run's time.
  Clocked later;
  later.folder.put(QStringLiteral("SAVES/PLAYTIME3.DAT"), QStringLiteral("3660\n"));
  later.now = 100;
  StartPlayClock(later.g, 3, false);
  later.now += 20 * 60 * 1000;
  EXPECT_EQ(PlayedMs(later.g), (3660 + 20 * 60) * 1000LL);
  EXPECT_EQ(PlayTimeText(PlayedMs(later.g)), QStringLiteral("1時間21分"));
  // A new game in the same slot starts from nothing, whatever the file says.
  StartPlayClock(later.g, 3, true);
  EXPECT_EQ(PlayedMs(later.g), 0);
}

TEST(PlayTime, AFileItDidNotWriteCountsNothing) {
  const char* files[] = {"", "abc", "-5", "12x", "99999999999999999999", "4000000000000"};
  for (const char* text : files) {
    Clocked c;
    c.folder.put(QStringLiteral("SAVES/PLAYTIME2.DAT"), QString::fromLatin1(text));
    StartPlayClock(c.g, 2, false);
    EXPECT_EQ(PlayedMs(c.g), 0) << text;
  }
  Clocked folderInTheWay;
  QDir().mkpath(folderInTheWay.g.st.saveDir + QStringLiteral("PLAYTIME4.DAT"));
  StartPlayClock(folderInTheWay.g, 4, false);
  EXPECT_EQ(PlayedMs(folderInTheWay.g), 0);
  EXPECT_FALSE(SavePlayTime(folderInTheWay.g, 4));
  EXPECT_FALSE(SavePlayTime(folderInTheWay.g, 0));
  EXPECT_FALSE(SavePlayTime(folderInTheWay.g, 9));
}

TEST(PlayTime, Text) {
  struct Case {
    long long ms;
    const char* text;
  } cases[] = {{0, "1分"}, {59999, "1分"}, {60000, "1分"}, {59 * 60000, "59分"}, {60 * 60000, "1時間00分"},
               {(3 * 60 + 5) * 60000LL, "3時間05分"}, {(125 * 60 + 59) * 60000LL + 59999, "125時間59分"}};
  for (const Case& c : cases) EXPECT_EQ(PlayTimeText(c.ms), QString::fromUtf8(c.text)) << c.ms;
}
