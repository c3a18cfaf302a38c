// Whole games on the built game folder with the "progress" fixture laid over it (a field of high
// grass, four simple groups): walks that meet monsters, battles fought by AnsweringDialogs.
#include <QDirIterator>
#include <map>

#include "../support/answering_dialogs.h"
#include "../support/fixture.h"
#include "../world/world_fixture.h"
#include "battle/progression.h"
#include "shell/startup.h"
#include "shell/title.h"
#include "text/textutil.h"
#include "world/encounter.h"
#include "world/step.h"

namespace {

class ProgressPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString from = QStringLiteral(TALORIX_FIXTURES "/progress/");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      folder.put(path.mid(from.size()), QString::fromUtf8(f.readAll()));
    }
    g.random = &random;
    g.dialogs = &dialogs;
    g.pause = &pause;
    g.help = &help;
    RunStartup(g, folder.path());
    g.main = &main;
    g.st.selectedSlot = 1;
    main.ctrl(QStringLiteral("Text1")).caption = QStringLiteral("ミナ");
    main.ctrl(QStringLiteral("HScroll1")).value = 9;  // a check every 13 steps
    StartGame(g);
  }
  // Steps up and down the field until a battle has been fought (or `limit` steps).
  int walkToBattle(int limit = 400) {
    const size_t before = dialogs.battles.size();
    for (int step = 1; step <= limit; ++step) {
      MoveHero(g, g.st.heroRow > 6 ? 3 : 0);
      if (dialogs.battles.size() > before) return step;
    }
    return 0;
  }

  GameFolder folder;
  Game g;
  SeededRandom random{4242};
  AnsweringDialogs dialogs{g};
  NoPause pause;
  NoHelp help;
  MainWindowModel main{g};
};

TEST_F(ProgressPlay, AWalkMeetsTheGroupsInTurn) {
  ASSERT_EQ(g.st.mapId, QStringLiteral("260"));
  std::map<int, int> last;  // group -> problem
  for (int i = 0; i < 40; ++i) {
    ASSERT_GT(walkToBattle(), 0) << "battle " << i;
    const AnsweringDialogs::Battle& b = dialogs.battles.back();
    const int group = int(NumericValue(g.st.mapMonsterGroups(b.slot)));
    EXPECT_EQ(group, b.slot);
    if (last.count(group)) EXPECT_EQ(b.problem, last[group] % 10 + 1) << "group " << group;
    last[group] = b.problem;
    EXPECT_EQ(b.verdicts, QStringList{QStringLiteral("正解だ、ミナ。")});
  }
  EXPECT_EQ(last.size(), 4u);
  EXPECT_EQ(g.st.heroExp, 40 * 50);
  EXPECT_EQ(g.st.heroGold, 50 + 40 * 20);
  EXPECT_TRUE(dialogs.unexpected.empty()) << dialogs.unexpected.front().toStdString();
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ProgressPlay, EatingInABattleSpendsTheTurnWithoutDamage) {
  ASSERT_EQ(g.st.heroHp, 20);
  ASSERT_EQ(g.st.foodBag(1), 2);  // お茶, 10 points
  dialogs.plans = {AnsweringDialogs::Plan::EatThenRight};
  ASSERT_GT(walkToBattle(), 0);
  const AnsweringDialogs::Battle& b = dialogs.battles.back();
  EXPECT_EQ(b.hpBefore, 20);
  EXPECT_EQ(b.hpAfterFirstTurn, 30);
  EXPECT_EQ(b.turns, 2);
  EXPECT_EQ(b.verdicts, (QStringList{QStringLiteral("なにをやっているんだ！！"), QStringLiteral("正解だ、ミナ。")}));
  EXPECT_TRUE(dialogs.messages.contains(QStringLiteral("ミナは      お茶を飲んだ        体力が 10P回復した！")))
      << dialogs.messages.join(u'/').toStdString();
  EXPECT_EQ(g.st.foodBag(0), 2);
  EXPECT_EQ(g.st.foodBag(1), 14);
  EXPECT_EQ(g.st.foodBag(2), 0);
}

// 50 points of experience pass the thresholds of levels 2 (10) and 3 (37): the step of the
// battle raises one level, the next step the other.
TEST_F(ProgressPlay, AWinPastTheThresholdRaisesOneLevelOnThatStep) {
  ASSERT_GT(walkToBattle(), 0);
  EXPECT_EQ(g.st.heroExp, 50);
  EXPECT_EQ(g.st.heroLevel, 2);
  EXPECT_EQ(g.st.heroHp, g.st.levelMaxHp(2));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("ミナのレベルが１つ上がった！体力が最大 36Pになった！かしこさが")))
      << dialogs.messages[0].toStdString();
  MoveHero(g, g.st.heroRow > 6 ? 3 : 0);
  EXPECT_EQ(g.st.heroLevel, 3);
  EXPECT_EQ(dialogs.messages.size(), 2);
  MoveHero(g, g.st.heroRow > 6 ? 3 : 0);
  EXPECT_EQ(g.st.heroLevel, 3);
  EXPECT_EQ(main.ctrl(QStringLiteral("Label1")).caption, QStringLiteral(" 主人公：ミナ  レベル： 3"));
}

// A record ("記録だけする") fixes the gold a defeat gives back; a win after it is lost again.
TEST_F(ProgressPlay, ADefeatAfterARecordTakesTheGoldBackToTheRecord) {
  ASSERT_GT(walkToBattle(), 0);  // won: 70 gold
  ASSERT_EQ(g.st.heroGold, 70);
  dialogs.custom = [](WindowModel& w) {
    if (w.name() != QLatin1String("endw")) return false;
    w.onClick(QStringLiteral("Option2"), -1);
    w.onClick(QStringLiteral("Command1"), -1);
    return true;
  };
  EXPECT_TRUE(HandleMapClick(g, QStringLiteral("Command6")));
  EXPECT_EQ(g.st.savedGold, 70);
  ASSERT_GT(walkToBattle(), 0);  // won: 90 gold
  EXPECT_EQ(g.st.heroGold, 90);
  dialogs.plans = {AnsweringDialogs::Plan::WrongUntilDefeat};
  ASSERT_GT(walkToBattle(), 0);
  for (const QString& v : dialogs.battles.back().verdicts) EXPECT_EQ(v, QStringLiteral("残念だがまちがってるぞ！！"));
  EXPECT_EQ(g.st.heroGold, 70);
  EXPECT_EQ(g.st.heroHp, 1);
  EXPECT_EQ(g.st.mapId, QStringLiteral("301"));
  EXPECT_EQ(g.st.heroCol, 19);
  EXPECT_EQ(g.st.heroRow, 6);
  EXPECT_EQ(main.ctrl(QStringLiteral("Label2")).caption, QStringLiteral(" 体力 ：1/%1 所持金：70G").arg(g.st.levelMaxHp(g.st.heroLevel)));
  EXPECT_TRUE(dialogs.unexpected.empty()) << dialogs.unexpected.front().toStdString();
}

}  // namespace
