// Where an installed or copied game finds its folder and keeps its slots, and the window scale
// chosen for a screen.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "shell/desktop.h"
#include "support/fixture.h"
#include "text/cp932.h"

TEST(Desktop, FittingScaleForScreens) {
  const QSize window(644, 485), frame(16, 48);
  struct Case {
    QSize available;
    int scale;
  } cases[] = {
      {{1366, 728}, 1},   // a small laptop: 2x would be 1018 px high
      {{1920, 1040}, 2},  // full HD less a panel
      {{2560, 1400}, 2},  // 3x needs 1503 px
      {{3840, 2110}, 4},  // 4K less a panel
      {{600, 400}, 1},    // smaller than the window itself: never below 1
      {{7680, 4320}, 6},  // never above 6
  };
  for (const Case& c : cases) EXPECT_EQ(FittingScale(c.available, window, frame), c.scale) << c.available.width();
}

TEST(Desktop, GameFolderBesideTheProgramOrInstalled) {
  QTemporaryDir root;
  const QString prefix = root.path();
  QDir().mkpath(prefix + "/bin");
  QDir().mkpath(prefix + "/share/talorix/DATA3");
  // Installed: nothing beside the program, the data under the prefix.
  GameFolderLocation found = FindGameFolder(prefix + "/bin", "../share/talorix");
  EXPECT_EQ(found.path, prefix + "/share/talorix");
  EXPECT_TRUE(found.installed);
  // Run in place: a game folder beside the program wins (its name in any case).
  QDir().mkpath(prefix + "/bin/data3");
  found = FindGameFolder(prefix + "/bin", "../share/talorix");
  EXPECT_EQ(found.path, prefix + "/bin");
  EXPECT_FALSE(found.installed);
  // Neither: the program's folder, whose check then names what is missing.
  QTemporaryDir bare;
  found = FindGameFolder(bare.path(), "../share/talorix");
  EXPECT_EQ(found.path, bare.path());
  EXPECT_FALSE(found.installed);
}

TEST(Desktop, InstalledGameKeepsItsSlotsInTheUserFolder) {
  GameFolder game;
  QTemporaryDir user;
  const QString data = game.path() + "DATA3/";
  const QString userDir = user.path() + "/talorix";
  const QByteArray shipped = game.read("DATA3/SAVE3.DAT");

  // A game folder that can be written keeps its slots.
  SaveFolderChoice c = ChooseSaveFolder(data, false, userDir);
  EXPECT_EQ(c.dir, data);
  EXPECT_FALSE(QDir(userDir).exists());

  // Installed: the user's folder gets the eight shipped pairs, silently.
  c = ChooseSaveFolder(data, true, userDir);
  EXPECT_EQ(c.dir, userDir + '/');
  EXPECT_TRUE(c.notice.isEmpty());
  EXPECT_TRUE(c.problem.isEmpty());
  for (int n = 1; n <= 8; ++n) {
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("%1/SAVE%2.DAT").arg(userDir).arg(n))) << n;
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("%1/TAKARA%2.DAT").arg(userDir).arg(n))) << n;
  }
  EXPECT_FALSE(QFileInfo::exists(userDir + "/SAVE0.DAT"));  // the template stays with the game
  QFile f(userDir + "/SAVE3.DAT");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), shipped);
  f.close();

  // A slot played since is never replaced by the shipped one.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));  // also proves it is writable
  f.write(cp932::encode(QStringLiteral("\"タロウ\",1,30,0,50,1,1\r\n")));
  f.close();
  c = ChooseSaveFolder(data, true, userDir);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith(cp932::encode(QStringLiteral("\"タロウ\""))));
}

TEST(Desktop, UserFolderThatCannotBeMadeIsReported) {
  GameFolder game;
  QTemporaryDir user;
  QFile blocker(user.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const SaveFolderChoice c = ChooseSaveFolder(game.path() + "DATA3/", true, user.path() + "/file/talorix");
  EXPECT_EQ(c.dir, game.path() + "DATA3/");
  EXPECT_FALSE(c.problem.isEmpty());
}

// The font families as the desktop lists them: under a Japanese desktop in their Japanese
// names, under others in the English ones.
TEST(Desktop, IpaGothicIsFoundUnderEitherName) {
  struct Case {
    QStringList families;
    bool found;
  };
  const Case cases[] = {
      {{QStringLiteral("DejaVu Sans"), QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")}, true},
      {{QStringLiteral("IPAゴシック"), QStringLiteral("IPA Pゴシック"), QStringLiteral("IPA明朝")}, true},
      {{QStringLiteral("IPAゴシック"), QStringLiteral("IPAPGothic")}, true},
      {{QStringLiteral("IPAGothic")}, false},
      {{QStringLiteral("IPA Pゴシック")}, false},
      {{QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝")}, false},
      {{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(JapaneseFontsInstalled(c.families), c.found) << qPrintable(c.families.join(u','));
}
