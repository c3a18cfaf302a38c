// The last master's challenge on the built game folder with the "finale" fixture laid over it:
// the master's hall MAP560 (the master one step north of the hero), his bank MON41 and short
// texts of 14 fields. Battles are fought by AnsweringDialogs.
#include <QDirIterator>

#include "../support/answering_dialogs.h"
#include "../support/fixture.h"
#include "../support/recording_mixer.h"
#include "../world/world_fixture.h"
#include "battle/finale.h"
#include "battle_flow_support.h"
#include "events/speech.h"
#include "media/sound.h"
#include "shell/startup.h"
#include "shell/title.h"
#include "world/step.h"

namespace {

class Finale : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString from = QStringLiteral(TALORIX_FIXTURES "/finale/");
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
    g.mixer = &mixer;
    RunStartup(g, folder.path());
    StartSound(g);
    g.main = &main;
    g.st.selectedSlot = 1;
    main.ctrl(QStringLiteral("Text1")).caption = QStringLiteral("ミナ");
    StartGame(g);
    // Every message: its rows as shown before each press of "PUSH", and the sounds meanwhile.
    dialogs.custom = [this](WindowModel& w) {
      if (w.name() != QLatin1String("textw")) return false;
      Message m;
      m.lines = g.st.messageLineCount;
      m.soundsBefore = mixer.take();
      while (!w.closed) {
        m.pages << w.ctrl(QStringLiteral("mado")).rows.join(QString());
        w.onClick(QStringLiteral("push"), -1);
      }
      messages.push_back(m);
      return true;
    };
    mixer.take();
  }
  // The last page of each message.
  QStringList said() const {
    QStringList out;
    for (const Message& m : messages) out << m.pages.back();
    return out;
  }
  struct Before {
    Table<int16, 8> foodBag, itemBag;
    Table<int16, 6> crests;
    int travelLevel, gold, hp, level;
  };
  Before before() const {
    return {g.st.foodBag, g.st.itemBag, g.st.crests, g.st.travelLevel, g.st.heroGold, g.st.heroHp, g.st.heroLevel};
  }

  struct Message {
    int lines = 0;
    QStringList pages;
    QStringList soundsBefore;
  };
  GameFolder folder;
  Game g;
  battletest::QueuedRandom random;
  AnsweringDialogs dialogs{g};
  NoPause pause;
  NoHelp help;
  RecordingMixer mixer;
  MainWindowModel main{g};
  std::vector<Message> messages;
};

const QStringList kAfterBattles = {QStringLiteral("問題6のあと。"), QStringLiteral("問題7のあと。"), QStringLiteral("問題8のあと。"),
                                   QStringLiteral("問題9のあと。"), QStringLiteral("問題10のあと。")};

TEST_F(Finale, WinningTheChallengeEndsTheGameInTheFirstTown) {
  ASSERT_EQ(g.st.mapId, QStringLiteral("560"));
  const Before was = before();
  dialogs.plans = {AnsweringDialogs::Plan::Right, AnsweringDialogs::Plan::WrongThenRight};
  MoveHero(g, 3);  // into the master

  ASSERT_EQ(dialogs.battles.size(), 5u);
  const QString digits = QStringLiteral("１２３４５");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(dialogs.battles[size_t(i)].slot, 4);
    EXPECT_EQ(dialogs.battles[size_t(i)].problem, 6 + i);
    // The master's own caption and heading, counting his problems.
    EXPECT_EQ(dialogs.battles[size_t(i)].heading, QStringLiteral("最後の導師|導師が第%1問を出してきた！").arg(digits[i]));
  }
  EXPECT_EQ(g.finalProblem, 0);
  QStringList want = {QStringLiteral("導師のあいさつ、ミナ。")};
  want += kAfterBattles;
  want << QStringLiteral("五つの戦いのあと。") << QStringLiteral("結び1。結び2。結び3。結び4。結び5。結び6。")
       << QStringLiteral("おしまい、ミナ！");
  EXPECT_EQ(said(), want);
  // The closing speech: one message of six pages; the fanfare before the final line.
  ASSERT_EQ(messages.size(), 9u);
  EXPECT_EQ(messages[7].lines, 6);
  EXPECT_EQ(messages[7].pages.size(), 6);
  EXPECT_EQ(messages[7].pages.front(), QStringLiteral("結び1。"));
  EXPECT_TRUE(messages[8].soundsBefore.join(u'\n').contains(QLatin1String("5.wav")))
      << messages[8].soundsBefore.join(u'\n').toStdString();

  // The closing screen, still over the master's hall: the name, the level, the time played (no
  // clock runs here).
  EXPECT_EQ(dialogs.closings, QStringList{QStringLiteral("ミナ|中級　レベル %1|遊んだ時間 1分 over ＴＡＬＯＲＩＸ３  ：導師の間").arg(was.level)});

  const GameState& st = g.st;
  EXPECT_EQ(st.finalChallengeWon, 1);
  EXPECT_EQ(st.endingMode, 1);
  EXPECT_EQ(st.mapId, QStringLiteral("301"));
  EXPECT_EQ(st.homeMapId, QStringLiteral("301"));
  EXPECT_EQ(st.heroCol, 19);
  EXPECT_EQ(st.heroRow, 6);
  const int bag[9] = {0, 4, 10, 11, 27, 28, 29, 30, 0};
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(st.itemBag(i), bag[i]) << i;
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(st.foodBag(i), was.foodBag(i)) << i;
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(st.crests(i), was.crests(i)) << i;
  EXPECT_EQ(st.travelLevel, was.travelLevel);
  EXPECT_EQ(st.heroLevel, was.level);
  // Five wins of 20 gold; one wrong answer of 10 damage.
  EXPECT_EQ(st.heroGold, was.gold + 100);
  EXPECT_EQ(st.heroHp, was.hp - 10);
  EXPECT_EQ(st.endingTexts(1, 1), QStringLiteral("宿の人の話、*。"));
  EXPECT_EQ(st.endingTexts(2, 4), QStringLiteral("四人目の二枚目。"));
  EXPECT_EQ(main.ctrl(QStringLiteral("Label2")).caption, QStringLiteral(" 体力 ：%1/42 所持金：%2G").arg(st.heroHp).arg(st.heroGold));
  // The town's music after the master's hall.
  EXPECT_TRUE(mixer.take().join(u'\n').contains(QLatin1String("vbgm.wav")));
  EXPECT_TRUE(dialogs.unexpected.empty()) << dialogs.unexpected.front().toStdString();
  EXPECT_TRUE(dialogs.boxes.empty());

  // In ending mode no monster comes, whatever the draw.
  g.st.mapEncounters = 1;
  for (int i = 0; i < 3; ++i) {
    random.draws = {0.99, 0.99};
    g.st.stepsSinceCheck = g.st.encounterPeriod;
    MoveHero(g, i % 2 ? 1 : 2);
  }
  EXPECT_EQ(dialogs.battles.size(), 5u);
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Finale, LosingProblemEightStopsTheChallengeAtOnce) {
  const Before was = before();
  dialogs.plans = {AnsweringDialogs::Plan::Right, AnsweringDialogs::Plan::Right,
                   AnsweringDialogs::Plan::WrongUntilDefeat};
  const int steps = g.st.stepsSinceCheck;
  MoveHero(g, 3);
  // Home at (19, 6) without a glide from the old cell: no step is counted.
  EXPECT_EQ(g.st.stepsSinceCheck, steps);
  EXPECT_EQ(g.st.heroCol, 19);
  EXPECT_EQ(g.st.heroRow, 6);
  EXPECT_EQ(g.st.prevCol, 19);
  ASSERT_EQ(dialogs.battles.size(), 3u);
  EXPECT_EQ(said(), (QStringList{QStringLiteral("導師のあいさつ、ミナ。"), kAfterBattles[0], kAfterBattles[1]}));
  const GameState& st = g.st;
  EXPECT_EQ(st.finalChallengeWon, 0);
  EXPECT_EQ(st.endingMode, 0);
  EXPECT_EQ(st.mapId, QStringLiteral("301"));
  EXPECT_EQ(st.heroHp, 1);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(st.itemBag(i), was.itemBag(i)) << i;
  EXPECT_EQ(st.endingTexts(1, 1), QString());

  // The master can be challenged again: from the opening, with the bank still loaded.
  g.st.mapId = QStringLiteral("560");
  g.st.arrivalCol = 10;
  g.st.arrivalRow = 6;
  EnterMap(g);
  g.st.heroHp = 42;
  messages.clear();
  MoveHero(g, 3);
  EXPECT_EQ(dialogs.battles.size(), 8u);
  EXPECT_EQ(dialogs.battles.back().problem, 10);
  EXPECT_EQ(said().value(0), QStringLiteral("導師のあいさつ、ミナ。"));
  EXPECT_EQ(g.st.finalChallengeWon, 1);
  EXPECT_EQ(g.st.mapId, QStringLiteral("301"));
}

TEST_F(Finale, AFledBattleCountsLikeAnAnsweredOne) {
  g.st.heroLevel = 45;  // above the group's number, so flight can succeed
  g.st.heroHp = 200;
  dialogs.plans = {AnsweringDialogs::Plan::Right, AnsweringDialogs::Plan::FleeThenRight};
  random.draws = {0.95};
  MoveHero(g, 3);
  ASSERT_EQ(dialogs.battles.size(), 5u);
  EXPECT_EQ(dialogs.battles[1].turns, 1);
  EXPECT_EQ(said().mid(1, 5), kAfterBattles);
  EXPECT_EQ(g.st.finalChallengeWon, 1);
}

// A level-up that the step into the master brings comes before the closing screen, which
// shows the new level; the first town comes after both.
TEST_F(Finale, ALevelUpOfTheLastStepComesBeforeTheClosingScreen) {
  const int level = g.st.heroLevel;
  g.st.heroExp = g.st.levelExp(level + 1) + 1;
  const auto messagesOnly = dialogs.custom;
  QStringList order;
  dialogs.custom = [&](WindowModel& w) {
    order << w.name() + u' ' + g.st.mapId;
    return messagesOnly(w);
  };
  MoveHero(g, 3);
  ASSERT_EQ(dialogs.closings.size(), 1);
  EXPECT_TRUE(dialogs.closings[0].startsWith(QStringLiteral("ミナ|中級　レベル %1|").arg(level + 1))) << dialogs.closings[0].toStdString();
  ASSERT_GE(order.size(), 2);
  EXPECT_EQ(order.mid(order.size() - 2), (QStringList{QStringLiteral("textw 301"), QStringLiteral("owariw 301")}));
  EXPECT_TRUE(messages.back().pages.front().startsWith(QStringLiteral("ミナのレベルが１つ上がった！")));
  EXPECT_EQ(g.st.heroLevel, level + 1);
  EXPECT_EQ(main.caption, QStringLiteral("ＴＡＬＯＲＩＸ３  ：イチの町"));
}

TEST_F(Finale, NineFieldsGiveOnePageAndTheLastAsTheFinalLine) {
  QStringList nine;
  for (int i = 0; i < 8; ++i) nine << QStringLiteral("\"文%1\"").arg(i);
  nine << QStringLiteral("\"最後の文、*、*\"");
  folder.put(QStringLiteral("DATA3/lastmesg.txt"), nine.join(u'\n') + QStringLiteral("\n\n"));
  MoveHero(g, 3);
  ASSERT_EQ(messages.size(), 9u);
  EXPECT_EQ(messages[7].lines, 1);
  EXPECT_EQ(messages[7].pages, QStringList{QStringLiteral("文7")});
  EXPECT_EQ(said().back(), QStringLiteral("最後の文、ミナ、*"));
  EXPECT_EQ(g.st.endingMode, 1);
}

// Faulty texts or bank: a message box with file and line; nothing starts and nothing changes.
TEST_F(Finale, FaultyFilesStopTheChallengeBeforeItStarts) {
  QStringList fifteen, eight;
  for (int i = 0; i < 15; ++i) fifteen << QStringLiteral("\"文%1\"").arg(i);
  for (int i = 0; i < 8; ++i) eight << QStringLiteral("\"文%1\"").arg(i);
  struct Case {
    const char* name;
    const char* file;
    QString text;  // null: the file is removed
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"no lastmesg.txt", "DATA3/lastmesg.txt", QString(), "lastmesg.txt: ファイルがありません"},
      {"eight fields", "DATA3/lastmesg.txt", eight.join(u'\n'), "lastmesg.txt:8: 文が 8 個しかありません"},
      {"fifteen fields", "DATA3/lastmesg.txt", fifteen.join(u'\n'), "lastmesg.txt:15: 文が 14 個を超えています"},
      {"two fields a line", "DATA3/lastmesg.txt", eight.mid(0, 4).join(u',') + u'\n' + eight.mid(4).join(u'\n'),
       "lastmesg.txt:5: 文が 8 個しかありません"},
      {"an open quote", "DATA3/lastmesg.txt", fifteen.mid(0, 3).join(u'\n') + QStringLiteral("\n\"open\n") + eight.join(u'\n'),
       "lastmesg.txt:4: 閉じる"},
      {"no MESSAGE.DAT", "DATA3/MESSAGE.DAT", QString(), "MESSAGE.DAT: ファイルがありません"},
      {"three records", "DATA3/MESSAGE.DAT", QStringLiteral("\"a\",\"b\"\n\"c\",\"d\"\n\"e\",\"f\"\n"),
       "MESSAGE.DAT:3: 記録が 3 件しかありません"},
      {"half a record", "DATA3/MESSAGE.DAT", QStringLiteral("\"a\",\"b\"\n\"c\",\"d\"\n\"e\",\"f\"\n\"g\"\n"),
       "MESSAGE.DAT:4: ファイルの終わり"},
      {"a bank of nine", "MON31/MON41.DAT", QStringLiteral("nine"), "MON41.DAT: 問題が 9 問しかありません"},
      {"no bank", "MON31/MON41.DAT", QString(), "MON41.DAT: "},
  };
  const GameState start = g.st;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Banks: the folder of the level the game was started at.
    const QString rel = QString::fromUtf8(c.file).replace(QStringLiteral("MON31"), QDir(g.st.problemDir).dirName());
    const QString old = cp932::decode(folder.read(rel)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // "nine": the bank without its tenth problem.
    folder.put(rel, c.text == QLatin1String("nine") ? old.left(old.indexOf(QStringLiteral("m 10"))) : c.text);
    g.st = start;
    dialogs.boxes.clear();
    messages.clear();
    MoveHero(g, 3);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].contains(QString::fromUtf8(c.fault))) << dialogs.boxes[0].toStdString();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(dialogs.battles.empty());
    EXPECT_EQ(g.st.mapId, QStringLiteral("560"));
    EXPECT_EQ(g.st.heroRow, 6);
    EXPECT_EQ(g.st.finalChallengeWon, 0);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(g.st.itemBag(i), start.itemBag(i)) << i;

    std::vector<DataError> faults;
    CheckChallengeTexts(g.st.dataDir, faults);
    if (rel.startsWith(QLatin1String("DATA3"))) {
      ASSERT_EQ(faults.size(), 1u);
      EXPECT_TRUE(faults[0].toString().contains(QString::fromUtf8(c.fault))) << faults[0].toString().toStdString();
    } else {
      EXPECT_TRUE(faults.empty());
    }
    // Mended, the challenge runs.
    folder.put(rel, old);
  }
  g.st = start;
  messages.clear();
  MoveHero(g, 3);
  EXPECT_EQ(g.st.finalChallengeWon, 1);
}

// After the challenge: signs keep their texts, every other person speaks the closing texts.
TEST_F(Finale, InEndingModeThePeopleSpeakTheClosingTexts) {
  MoveHero(g, 3);
  ASSERT_EQ(g.st.endingMode, 1);
  ASSERT_EQ(g.st.mapId, QStringLiteral("301"));
  struct Case {
    const char* name;
    int col, row, direction;  // the step that bumps into the entry
    const char* caption;
    const char* text;
  };
  // MAP301: the innkeeper (entry 1) at (5, 4), the clerk (2) at (16, 9), a person (3) first at
  // (9, 7), the sign (4) at (9, 11).
  const std::vector<Case> cases = {
      {"the innkeeper", 5, 5, 3, "会話", "宿の人の話、ミナ。宿の人の二枚目。"},
      {"the clerk", 16, 10, 3, "会話", "店の人の話。店の人の二枚目。"},
      {"a person", 9, 6, 0, "会話", "三人目の話。三人目の二枚目。"},
      {"the sign", 9, 10, 0, "看板", "ようこそ イチの町へ！   数の国の          はじまりの町です。宿屋は 北西、       コンビニは 南東、     長老の家は 北東です。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString caption;
    dialogs.custom = [&](WindowModel& w) {
      caption = w.caption;
      QString rows;
      while (!w.closed) {
        rows = w.ctrl(QStringLiteral("mado")).rows.join(QString());
        w.onClick(QStringLiteral("push"), -1);
      }
      messages.push_back({g.st.messageLineCount, {rows}, {}});
      return true;
    };
    g.st.heroCol = c.col;
    g.st.heroRow = c.row;
    messages.clear();
    MoveHero(g, c.direction);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].pages.value(0), QString::fromUtf8(c.text));
    EXPECT_EQ(messages[0].lines, 2);
    EXPECT_EQ(caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(g.st.heroCol, c.col);
    EXPECT_EQ(g.st.heroRow, c.row);
  }
  // A person of an entry above 4 speaks entry 4.
  QStringList rows;
  dialogs.custom = [&](WindowModel& w) {
    while (!w.closed) {
      rows = w.ctrl(QStringLiteral("mado")).rows;
      w.onClick(QStringLiteral("push"), -1);
    }
    return true;
  };
  SpeakEnding(g, 7);
  EXPECT_EQ(rows.join(QString()), QStringLiteral("四人目の話、ミナ。四人目の二枚目。"));
  SpeakEnding(g, 0);
  EXPECT_EQ(rows.join(QString()), QStringLiteral("四人目の話、ミナ。四人目の二枚目。"));
}

}  // namespace
