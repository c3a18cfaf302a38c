#include "battle/progression.h"

#include <QRegularExpression>
#include <set>

#include "../support/recording_mixer.h"
#include "../world/world_fixture.h"
#include "media/sound.h"
#include "world/mapfile.h"
#include "world/mapstatus.h"
#include "world/step.h"

namespace {

class ProgressionTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    g.random = &random;
    g.mixer = &mixer;
    InitSound(g);
    writeMap(QStringLiteral("201"), MapText());
    g.st.mapId = QStringLiteral("201");
    g.st.heroCol = 10;
    g.st.heroRow = 6;
    g.st.heroName = QStringLiteral("ミナ");
    for (int level = 1; level <= 51; ++level) {
      g.st.levelMaxHp(level) = int16(20 + 5 * level);
      g.st.levelExp(level) = (level - 1) * 100;
    }
    g.st.heroLevel = 1;
    g.st.heroHp = 3;
    EnterFirstMap(g);
  }
  // Reads a message to its end; keeps the lines it showed.
  void readMessage() {
    dialogs.expect([this](WindowModel& w) {
      QStringList shown;
      while (!w.closed) {
        shown = w.ctrl(QStringLiteral("mado")).rows;
        w.onClick(QStringLiteral("push"), -1);
      }
      messages << shown.join(u'|');
    });
  }
  QStringList effects() {
    QStringList out;
    for (const QString& line : mixer.take())
      if (line.startsWith(QLatin1String("openWave")) && line.contains(g.st.soundDir))
        out << line.section(g.st.soundDir, 1).section(QStringLiteral(".wav"), 0, 0);
    return out;
  }
  QString panel(const char* label) { return main.ctrl(QString::fromLatin1(label)).caption; }

  SeededRandom random{99};
  RecordingMixer mixer;
  QStringList messages;
};

TEST_F(ProgressionTest, MaximumAsTheLineShowsIt) {
  const std::vector<std::pair<int, const char*>> cases = {
      {5, "  5P"}, {25, " 25P"}, {100, "100P"}, {580, "580P"}, {1000, "1000P"}, {0, "  0P"}};
  for (const auto& [hp, text] : cases) EXPECT_EQ(MaxHpText(hp), QString::fromUtf8(text)) << hp;
}

TEST_F(ProgressionTest, ALevelUpRefillsAndSaysSoInFourLines) {
  effects();
  readMessage();
  LevelUp(g);
  EXPECT_EQ(g.st.heroLevel, 2);
  EXPECT_EQ(g.st.heroHp, 30);
  EXPECT_EQ(effects().value(0), QStringLiteral("5"));
  EXPECT_EQ(g.st.messageLineCount, 4);
  EXPECT_EQ(g.st.MessageLines(1), QStringLiteral("ミナのレベルが１つ上がった！"));
  EXPECT_EQ(g.st.MessageLines(2), QStringLiteral("体力が最大 30Pになった！"));
  const QRegularExpression gain(QStringLiteral("^(かしこさが|運の良さが)( [1-9]|10)上がった！$"));
  EXPECT_TRUE(gain.match(g.st.MessageLines(3)).hasMatch()) << g.st.MessageLines(3).toStdString();
  EXPECT_TRUE(g.st.MessageLines(3).startsWith(QStringLiteral("かしこさが")));
  EXPECT_TRUE(gain.match(g.st.MessageLines(4)).hasMatch()) << g.st.MessageLines(4).toStdString();
  EXPECT_TRUE(g.st.MessageLines(4).startsWith(QStringLiteral("運の良さが")));
  // All four lines were shown, the panel already told the new level.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QStringList({g.st.MessageLines(1), g.st.MessageLines(2), g.st.MessageLines(3),
                                      g.st.MessageLines(4)}).join(u'|'));
  EXPECT_EQ(panel("Label1"), QStringLiteral(" 主人公：ミナ  レベル： 2"));
  EXPECT_EQ(panel("Label2"), QStringLiteral(" 体力 ：30/30 所持金：0G"));

  // Wisdom and luck take every value from 1 to 10.
  std::set<QString> seen;
  for (int i = 0; i < 100; ++i) {
    g.st.heroLevel = 1;
    readMessage();
    LevelUp(g);
    seen.insert(g.st.MessageLines(3).mid(5, 2));
    seen.insert(g.st.MessageLines(4).mid(5, 2));
  }
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_TRUE(seen.count(QStringLiteral(" 1")) && seen.count(QStringLiteral("10")));
}

// The test after each step: one level a step however far the experience has gone, none at the
// threshold itself, none past level 50.
TEST_F(ProgressionTest, OneLevelAStepUpToFifty) {
  g.st.heroExp = 100;  // exactly level 2's threshold
  MoveHero(g, 2);
  EXPECT_EQ(g.st.heroLevel, 1);
  UpdateMapStatus(g);
  EXPECT_EQ(panel("Label4"), QStringLiteral(" 次のレベルまであと  0Point"));
  EXPECT_TRUE(dialogs.shown.empty());

  g.st.heroExp = 350;  // three levels' worth
  for (int step = 1; step <= 4; ++step) {
    if (step <= 3) readMessage();
    MoveHero(g, step % 2 ? 1 : 2);
    EXPECT_EQ(g.st.heroLevel, qMin(step, 3) + 1) << step;
  }
  EXPECT_EQ(messages.size(), 3);
  EXPECT_TRUE(dialogs.unexpected.empty());
  EXPECT_EQ(g.st.heroHp, 40);
  EXPECT_EQ(panel("Label4"), QStringLiteral(" 次のレベルまであと  50Point"));

  // A blocked step still tests.
  g.st.heroExp = 401;
  g.st.heroCol = 20;
  g.st.heroRow = 6;
  readMessage();
  MoveHero(g, 2);  // east edge of a map without a neighbour
  EXPECT_EQ(g.st.heroLevel, 5);

  g.st.heroLevel = 49;
  g.st.heroExp = 999999;
  readMessage();
  MoveHero(g, 1);
  EXPECT_EQ(g.st.heroLevel, 50);
  EXPECT_EQ(g.st.heroHp, 270);
  EXPECT_EQ(panel("Label4"), QStringLiteral(" 最高のレベルに到達しました！"));
  effects();
  const size_t shown = dialogs.shown.size();
  MoveHero(g, 2);
  LevelUp(g);
  EXPECT_EQ(g.st.heroLevel, 50);
  EXPECT_EQ(dialogs.shown.size(), shown);
  EXPECT_FALSE(effects().contains(QStringLiteral("5")));
}

}  // namespace
