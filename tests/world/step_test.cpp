/*
 * Drives the hero's step, the map keys, the command buttons, the map controls and the status lines
 * through a small test world. SetUp writes map 301 with chosen tiles, warps and entries, plus the
 * neighbour maps 302 and 303. It then enters 301 with a recording mixer, so the sound effects that
 * were played can be read back. Each test calls restart to re-enter 301 at a given cell, then acts
 * and checks the map id, the hero cell, the counted pause frames, the effect numbers and the
 * windows shown in order. Dialog scripts are queued with dialogs.expect before the call that opens
 * their window.
 */
#include "world/step.h"

#include "world/mapcontrols.h"
#include "world/mapfile.h"
#include "world/mapstatus.h"
#include "../support/recording_mixer.h"
#include "media/sound.h"
#include "world_fixture.h"

namespace {

class StepTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    MapText m;
    // The edge cases expect an east exit to reach 302 and a south exit to reach 303, while a west
    // exit finds no neighbour and leaves the hero in place.
    m.neighbours = QStringLiteral("302,0,0,303");
    // The cells around the start (5,5) are (6,5) east, (5,6) south, (4,5) west and (5,4) north.
    // Direction 2 steps east, 0 south, 1 west and 3 north, and each step case's name gives the
    // rule its tile code tests.
    m.setTile(6, 5, QStringLiteral("83"));
    m.setTile(5, 6, QStringLiteral("100"));
    m.setTile(4, 5, QStringLiteral("74"));
    m.setTile(5, 4, QStringLiteral("45"));
    m.setTile(4, 4, QStringLiteral("101"));
    m.setTile(6, 4, QStringLiteral("40"));  // a warp tile that no warp record marks
    m.setTile(7, 7, QStringLiteral("32"));
    m.setTile(8, 7, QStringLiteral("88"));
    m.setTile(3, 8, QStringLiteral("74"));
    // Taken from (5,5) northward, this warp ends in 302 at (3,9). The next one gives arrival 0,0,
    // and the hero keeps his cell (4,4) in 303.
    m.warps[0] = QStringLiteral("5,4,302,3,9");
    m.warps[1] = QStringLiteral("4,4,303,0,0");
    m.warps[2] = QStringLiteral("8,7,302,1,1");  // a warp record on a wall tile: never taken
    // The entries come in header and path pairs. Type "5" at (5,7) opens a 会話 message whose '*'
    // becomes the hero's name. Type "6" at (3,9) opens a 看板 message. Type "8" at (12,2) is reached
    // from (12,3) in EndingModeAndTheLastMaster.
    m.entries = QStringList{"\"0\",\"\",\"\"", MapText::path(0, 0), "\"0\",0,0,0,0,0,0,0,0", MapText::path(0, 0),
                            "\"5\",\"こんにちは、*\",\"いい天気\"", MapText::path(5, 7),
                            "\"6\",\"北 村\",\"\"", MapText::path(3, 9),
                            "\"8\",\"\",\"\"", MapText::path(12, 2)};
    writeMap(QStringLiteral("301"), m);
    MapText east;
    east.title = QStringLiteral("\"東の野原\"");
    writeMap(QStringLiteral("302"), east);
    writeMap(QStringLiteral("303"), MapText());
    g.st.mapId = QStringLiteral("301");
    g.st.heroCol = 5;
    g.st.heroRow = 5;
    g.st.heroName = QStringLiteral("ゆう");
    g.st.travelMode = 1;
    // Level 1 has 20 maximum HP and level 2 needs 100 exp, so in StatusLines 30 exp shows 70
    // points to go.
    g.st.levelMaxHp(1) = 20;
    g.st.levelExp(2) = 100;
    g.mixer = &mixer;
    InitSound(g);
    EnterFirstMap(g);
    // Zeroed so that only the frames of the next action are counted.
    pause.frames = 0;
  }
  // Re-enters map 301 at (col,row) through the arrival cell, then clears lastEffect and the frame
  // count, so the re-entry leaves nothing in the next check.
  void restart(int col, int row) {
    g.st.mapId = QStringLiteral("301");
    g.st.arrivalCol = int16(col);
    g.st.arrivalRow = int16(row);
    EnterMap(g);
    g.st.lastEffect.clear();
    pause.frames = 0;
  }
  // Closes a two-page message and records its caption and rows.
  void expectMessage() {
    // Takes one snapshot before the first push and one after it, so each message adds two entries
    // to rows; the second snapshot shows both pages' lines joined by '|'.
    dialogs.expect([this](WindowModel& w) {
      captions << w.caption;
      rows << w.ctrl(QStringLiteral("mado")).rows.join(u'|');
      w.onClick(QStringLiteral("push"), 0);
      rows << w.ctrl(QStringLiteral("mado")).rows.join(u'|');
      w.onClick(QStringLiteral("push"), 0);
    });
  }
  // The effects loaded since the last call, by number.
  QStringList effects() {
    // Reading drains the mixer, so a call made only to discard earlier sounds works too. A line
    // opening "<soundDir>7.wav" yields "7".
    QStringList out;
    for (const QString& line : mixer.take())
      if (line.startsWith(QLatin1String("openWave")) && line.contains(g.st.soundDir))
        out << line.section(g.st.soundDir, 1).section(QStringLiteral(".wav"), 0, 0);
    return out;
  }
  QStringList captions, rows;
  RecordingMixer mixer;
};

TEST_F(StepTest, RulesOfAStepInOrder) {
  struct Case {
    const char* name;
    int fromCol, fromRow, direction, travelLevel;
    int col, row;
    const char* mapId;
    int frames;
    int travelMode;
    bool warpSound;
  };
  // An expected frame count of 4 means that the hero glided one cell. A count of 0 means a blocked
  // step or a map change across an edge, neither of which counts a frame.
  const std::vector<Case> cases = {
      {"warp 40..59: walked onto, then entered", 5, 5, 3, 0, 3, 9, "302", 4, 1, true},
      {"warp above 100, no arrival cell", 4, 3, 0, 0, 4, 4, "303", 4, 1, true},
      {"warp tile without a record", 6, 3, 0, 0, 6, 4, "301", 4, 1, false},
      {"wall 83", 5, 5, 2, 0, 5, 5, "301", 0, 1, false},
      {"wall 100", 5, 5, 0, 0, 5, 5, "301", 0, 1, false},
      {"warp record on a wall tile", 7, 7, 2, 0, 7, 7, "301", 0, 1, false},
      {"terrain 74 without the level", 5, 5, 1, 0, 5, 5, "301", 0, 1, false},
      {"terrain 74 with level 1", 5, 5, 1, 1, 4, 5, "301", 4, 2, false},
      {"door without its key: put back", 7, 6, 0, 0, 7, 6, "301", 0, 1, false},
      {"east edge", 20, 8, 2, 0, 1, 8, "302", 0, 1, false},
      {"south edge", 4, 12, 0, 0, 4, 1, "303", 0, 1, false},
      {"west edge without a neighbour", 1, 8, 1, 0, 1, 8, "301", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart(c.fromCol, c.fromRow);
    g.st.travelLevel = int16(c.travelLevel);
    g.st.travelMode = 1;
    const int stepsBefore = g.st.stepsSinceCheck;
    effects();
    MoveHero(g, c.direction);
    EXPECT_EQ(g.st.mapId, QString::fromLatin1(c.mapId));
    EXPECT_EQ(g.st.heroCol, c.col);
    EXPECT_EQ(g.st.heroRow, c.row);
    EXPECT_EQ(pause.frames, c.frames);
    // A step counts toward stepsSinceCheck only when it glided, so blocked steps and edge
    // crossings leave it unchanged.
    EXPECT_EQ(g.st.stepsSinceCheck - stepsBefore, c.frames ? 1 : 0);
    EXPECT_EQ(g.st.travelMode, c.travelMode);
    const QStringList played = effects();
    // Effect "7" must play exactly for the two warps that are taken, and not for a warp tile
    // without a record or a record lying on a wall.
    EXPECT_EQ(played.contains(QStringLiteral("7")), c.warpSound) << played.join(u' ').toStdString();
    // A step that glides ends with a footstep.
    EXPECT_EQ(played.contains(QStringLiteral("18")), c.frames > 0 && c.travelMode == 1) << played.join(u' ').toStdString();
    // Wherever the step ended, the grid marks the hero's cell with 1.
    EXPECT_EQ(g.st.heroGrid(g.st.heroCol, g.st.heroRow), 1);
    EXPECT_LT(g.st.mapNumber, 1);
  }
  // Only the locked door spoke: when stepped at, and when bumped from inside it (7,7) into the
  // wall beside it.
  EXPECT_EQ(dialogs.shown, (std::vector<QString>{QStringLiteral("textw"), QStringLiteral("textw")}));
  // From 74 back onto an ordinary tile the hero is on foot again.
  restart(4, 5);
  g.st.travelLevel = 1;
  g.st.travelMode = 2;
  // West from (4,5), which is 74, onto (3,5), an ordinary tile.
  MoveHero(g, 1);
  EXPECT_EQ(g.st.travelMode, 1);
}

TEST_F(StepTest, PeopleSpeakFromTheNextCell) {
  restart(4, 7);
  expectMessage();
  // East from (4,7) is the person at (5,7). He speaks, the hero stays on his cell and no frame
  // passes.
  MoveHero(g, 2);
  EXPECT_EQ(g.st.heroCol, 4);
  EXPECT_EQ(g.st.heroRow, 7);
  EXPECT_EQ(pause.frames, 0);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(captions, QStringList{QStringLiteral("会話")});
  EXPECT_EQ(rows, (QStringList{QStringLiteral("こんにちは、ゆう"), QStringLiteral("こんにちは、ゆう|いい天気")}));
  EXPECT_TRUE(dialogs.unclosed.empty());

  // The cell he is put back on keeps its terrain rule: on 74 he stays on his mount.
  restart(3, 8);
  g.st.travelLevel = 1;
  g.st.travelMode = 2;
  expectMessage();
  MoveHero(g, 0);  // the sign at (3, 9)
  EXPECT_EQ(captions.last(), QStringLiteral("看板"));
  EXPECT_EQ(g.st.travelMode, 2);
  EXPECT_EQ(g.st.heroRow, 8);
}

TEST_F(StepTest, EndingModeAndTheLastMaster) {
  // The last master (stubbed) reports a win: the step ends in town 301 at (19, 6).
  restart(12, 3);
  g.st.finalChallengeWon = 1;
  MoveHero(g, 3);
  EXPECT_EQ(g.st.endingMode, 1);
  EXPECT_EQ(g.st.mapId, QStringLiteral("301"));
  EXPECT_EQ(g.st.heroCol, 19);
  EXPECT_EQ(g.st.heroRow, 6);

  // In ending mode signs keep their text; people speak the closing texts.
  g.st.endingTexts(1, 1) = QStringLiteral("ありがとう*");
  g.st.endingTexts(2, 1) = QStringLiteral("また会おう");
  restart(4, 7);
  expectMessage();
  MoveHero(g, 2);
  restart(3, 8);
  expectMessage();
  MoveHero(g, 0);
  EXPECT_EQ(captions, (QStringList{QStringLiteral("会話"), QStringLiteral("看板")}));
  // rows[1] is the second snapshot of the person's message and rows[3] that of the sign, whose
  // second line is empty.
  EXPECT_EQ(rows[1], QStringLiteral("ありがとうゆう|また会おう"));
  EXPECT_EQ(rows[3], QStringLiteral("北 村|"));
}

TEST_F(StepTest, KeysActOncePerPress) {
  struct Case {
    const char* name;
    int key;
    const char* help;  // help call expected, "" none
    int col;           // hero column afterwards (starts at 10)
    bool matched;
  };
  // The key codes are listed in the case names. Only q (113) opens a window. X (88) is the only
  // key that is not matched.
  const std::vector<Case> cases = {
      {"left", 37, "", 9, true},       {"right", 39, "", 11, true},
      {"End", 35, "contents", 10, true}, {"M", 77, "context 1002", 10, true},
      {"m", 109, "context 1002", 10, true}, {"katakana mo", 211, "context 1002", 10, true},
      {"q", 113, "", 10, true},        {"b", 98, "", 10, true},
      {"f", 202, "", 10, true},        {"i", 73, "", 10, true},
      {"s", 196, "", 10, true},        {"X", 88, "", 10, false},
  };
  // Command7 is added to main here, and CommandButtons shows that HandleMapClick does not handle
  // it.
  Control help7;  // the title screen's help button, always visible
  help7.name = QStringLiteral("Command7");
  main.add(help7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart(10, 10);
    // The window that q opens is answered by a click on Command2.
    if (c.key == 113) dialogs.expect([](WindowModel& w) { w.onClick(QStringLiteral("Command2"), 0); });
    help.calls.clear();
    // keyReady goes from -1 to 0 when a key is taken. It stays 0 while the key is held and returns
    // to -1 only through HandleMapKeyUp.
    g.st.keyReady = -1;
    g.st.commandBusy = 0;
    EXPECT_EQ(HandleMapKey(g, c.key), c.matched);
    EXPECT_EQ(g.st.heroCol, c.col);
    EXPECT_EQ(help.calls.join(u','), QString::fromLatin1(c.help));
    EXPECT_EQ(g.st.keyReady, 0);
    EXPECT_EQ(g.st.commandBusy, 0);
    // Held down, the key does nothing more until it has gone up.
    HandleMapKey(g, c.key);
    EXPECT_EQ(g.st.heroCol, c.col);
    HandleMapKeyUp(g);
    EXPECT_EQ(g.st.keyReady, -1);
  }
  // Arrow keys while the arrows are disabled are used up without a move.
  main.ctrl(QStringLiteral("button1")).enabled = false;
  g.st.keyReady = -1;
  EXPECT_FALSE(HandleMapKey(g, 37));
  EXPECT_EQ(g.st.keyReady, 0);
  EXPECT_EQ(g.st.heroCol, 10);
}

TEST_F(StepTest, CommandButtons) {
  main.focus = QStringLiteral("Command1");
  EXPECT_TRUE(HandleMapClick(g, QStringLiteral("Command1")));
  EXPECT_EQ(help.calls, QStringList{QStringLiteral("context 1002")});
  EXPECT_EQ(g.st.animationPaused, -1);
  EXPECT_EQ(main.focus, QStringLiteral("button1"));
  // The five commands open two itemw windows, then monw, textw and endw, in this order, and each
  // script closes its window. quitStatus stays -1 because endw is cancelled.
  for (int bag = 0; bag < 2; ++bag)
    dialogs.expect([](WindowModel& w) { w.onClick(QStringLiteral("Command5"), 0); });  // itemw: cancel
  dialogs.expect([](WindowModel& w) { w.onClick(QStringLiteral("Command1"), 0); });  // monw: Push
  dialogs.expect([](WindowModel& w) { w.onClick(QStringLiteral("push"), 0); });  // textw: nothing here
  dialogs.expect([](WindowModel& w) { w.onClick(QStringLiteral("Command2"), 0); });  // endw: cancel
  for (const char* name : {"Command2", "Command3", "Command4", "Command5", "Command6"}) {
    main.focus = QString::fromLatin1(name);
    EXPECT_TRUE(HandleMapClick(g, QString::fromLatin1(name)));
    EXPECT_EQ(main.focus, QStringLiteral("button1"));
    EXPECT_EQ(g.st.commandBusy, 0);
  }
  EXPECT_EQ(dialogs.shown, (std::vector<QString>{QStringLiteral("itemw"), QStringLiteral("itemw"), QStringLiteral("monw"),
                                                 QStringLiteral("textw"), QStringLiteral("endw")}));
  EXPECT_TRUE(dialogs.unexpected.empty());
  EXPECT_EQ(quitStatus, -1);
  restart(10, 10);
  // button4 steps south from row 10 to 11 and faces direction 0. button3 faces direction 3.
  EXPECT_TRUE(HandleMapClick(g, QStringLiteral("button4")));
  EXPECT_EQ(g.st.heroRow, 11);
  EXPECT_EQ(g.st.heroDirection, 0);
  EXPECT_TRUE(HandleMapClick(g, QStringLiteral("button3")));
  EXPECT_EQ(g.st.heroDirection, 3);
  EXPECT_FALSE(HandleMapClick(g, QStringLiteral("Command7")));
}

TEST_F(StepTest, ControlsOfTheMap) {
  WindowModel w(QStringLiteral("Rpgw"));
  // A fresh Game shows the state before any map is entered: commands, map and line hidden, and the
  // arrows visible but disabled.
  Game fresh;
  AddMapControls(w, fresh);
  for (const char* name : {"Command1", "Command2", "Command3", "Command4", "Command5", "Command6", "mapw", "Line1"})
    EXPECT_FALSE(w.ctrl(QString::fromLatin1(name)).visible) << name;
  for (const char* name : {"button1", "button2", "button3", "button4"}) {
    EXPECT_TRUE(w.ctrl(QString::fromLatin1(name)).visible) << name;
    EXPECT_FALSE(w.ctrl(QString::fromLatin1(name)).enabled) << name;
  }
  EXPECT_EQ(w.ctrl(QStringLiteral("button3")).imagePath, QStringLiteral("arrow3.png"));
  EXPECT_EQ(w.ctrl(QStringLiteral("mapw")).screen, &fresh.map.screen);
  // 20 columns by 12 rows of 32-pixel cells give 640 by 384.
  EXPECT_EQ(fresh.map.screen.size(), QSize(640, 384));
  ASSERT_NE(w.timer(QStringLiteral("Timer1")), nullptr);
  EXPECT_FALSE(w.timer(QStringLiteral("Timer1"))->enabled);
  EXPECT_EQ(w.timer(QStringLiteral("Timer1"))->interval, 1000);

  // After the start: commands and map shown, arrows enabled and focused, timer on.
  EXPECT_TRUE(main.ctrl(QStringLiteral("Command6")).visible);
  EXPECT_TRUE(main.ctrl(QStringLiteral("mapw")).visible);
  EXPECT_TRUE(main.ctrl(QStringLiteral("button4")).enabled);
  EXPECT_EQ(main.focus, QStringLiteral("button1"));
  EXPECT_TRUE(timerOn());
  EXPECT_EQ(g.st.homeMapId, QStringLiteral("301"));
  EXPECT_EQ(g.st.prevCol, 5);
  EXPECT_EQ(g.st.heroGrid(5, 5), 1);
  EXPECT_EQ(g.st.lastMusicMapId, QStringLiteral("301"));
  EXPECT_EQ(main.caption, QStringLiteral("ＴＡＬＯＲＩＸ３  ：テストの村"));
}

TEST_F(StepTest, StatusLines) {
  struct Case {
    int level, hp, exp, gold;
    const char* l1;
    const char* l2;
    const char* l4;
  };
  // Level 50's next threshold is set to 0, and that level shows the top-level line instead of a
  // count.
  g.st.levelMaxHp(49) = 400;
  g.st.levelMaxHp(50) = 420;
  g.st.levelExp(50) = 90000;
  g.st.levelExp(51) = 0;
  const std::vector<Case> cases = {
      {1, 7, 30, 120, " 主人公：ゆう  レベル： 1", " 体力 ：7/20 所持金：120G", " 次のレベルまであと  70Point"},
      {1, 7, 100, 0, " 主人公：ゆう  レベル： 1", " 体力 ：7/20 所持金：0G", " 次のレベルまであと  0Point"},
      {1, 7, 150, 0, " 主人公：ゆう  レベル： 1", " 体力 ：7/20 所持金：0G", " 次のレベルまであと  0Point"},
      {49, 400, 89999, 5, " 主人公：ゆう  レベル： 49", " 体力 ：400/400 所持金：5G", " 次のレベルまであと  1Point"},
      {50, 420, 95000, 5, " 主人公：ゆう  レベル： 50", " 体力 ：420/420 所持金：5G", " 最高のレベルに到達しました！"},
  };
  for (const Case& c : cases) {
    g.st.heroLevel = int16(c.level);
    g.st.heroHp = int16(c.hp);
    g.st.heroExp = c.exp;
    g.st.heroGold = c.gold;
    UpdateMapStatus(g);
    EXPECT_EQ(main.ctrl(QStringLiteral("Label1")).caption, QString::fromUtf8(c.l1));
    EXPECT_EQ(main.ctrl(QStringLiteral("Label2")).caption, QString::fromUtf8(c.l2));
    EXPECT_EQ(main.ctrl(QStringLiteral("Label4")).caption, QString::fromUtf8(c.l4));
  }
}

TEST_F(StepTest, AHeroOffTheMapIsADataFault) {
  // A copy of the state with column 0 puts the hero off the 1-based grid. Entering must throw
  // DataError before mapw is shown.
  Game other;
  WindowModel w(QStringLiteral("Rpgw"));
  other.main = &w;
  other.st = g.st;
  AddMapControls(w, other);
  other.st.heroCol = 0;
  other.st.heroRow = 4;
  EXPECT_THROW(EnterFirstMap(other), DataError);
  EXPECT_FALSE(w.ctrl(QStringLiteral("mapw")).visible);
}

}  // namespace
