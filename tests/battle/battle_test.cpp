/*
 * Runs whole battles through FightMonster against the fixture's hero and checks what the windows,
 * the game state and the mixer's log show afterwards. Each test queues its window drivers before
 * the call: drive() for the battle window, then confirm(), pushDefeat() or a bag handler, in the
 * order those windows come up while the battle runs. Random draws are queued up front; the map
 * timer, the sounds and the confirmation snapshots are read once FightMonster returns. A few plain
 * tests check the four-place numbers, the input method's character mapping and the keypad layout
 * without any battle.
 */
#include "battle_flow_support.h"

#include "shell/quit.h"

using namespace battletest;

namespace {

// Matches the name reset() gives the hero, so every line that names him can be compared whole.
const QString kName = QStringLiteral("ゆうしゃ");

// Builds the damage line for a damage already padded to four places, e.g. Damage("   3") for a
// damage of 3, as BattleNumber pads it.
QString Damage(const QString& n) { return kName + QStringLiteral("は") + n + QStringLiteral("の精神的ダメ－ジを受けた！"); }

}  // namespace

// Problem 3 of the sample bank: 6*7=, 30 seconds, damage 3, 5 experience, 4 gold; 42 is right,
// 13 is listed with damage 3 and 48 with damage 2.
TEST_F(BattleTest, EveryVerdictWithItsEffectLinesAndCost) {
  // One verdict: the action taken in the battle window, the sound it must make, the two lines on
  // the confirmation, the hero's hp, experience and gold afterwards, and whether the battle ends.
  struct Case {
    const char* what;
    std::function<void(BattleTest&, BattleWindowModel&)> act;
    QString effect, msg1, msg2;
    int hp, exp, gold;
    bool ends;
  };
  // Opens the answer entry with Command1, types the keys and ends with Return (code 13), which
  // typeKeys sends as a key down.
  const auto answer = [](const char* keys) {
    return [keys](BattleTest&, BattleWindowModel& w) {
      click(w, "Command1");
      typeKeys(w, QString::fromUtf8(keys) + QChar(13));
    };
  };
  // From reset()'s hero (hp 23, exp 25, gold 100): right gives 25 + 5 = 30 exp and 100 + 4 = 104
  // gold; 48 costs its own damage 2 (23 - 2 = 21); 41 and a failed flight cost the problem's 3
  // (20); six ticks of the 5000 ms clock use up the 30 seconds and also cost 3; an empty answer
  // and the food command cost nothing.
  const std::vector<Case> cases = {
      {"right", answer("42"), "effect 3", QStringLiteral("九九はばっちりだな。"),
       kName + QStringLiteral("は   5の経験値と、   4ｺﾞｰﾙﾄﾞを手に入れた！"), 23, 30, 104, true},
      {"listed wrong, its own damage", answer("48"), "effect 1", QStringLiteral("おしい！ 6×8 とまちがえたな。"),
       Damage(QStringLiteral("   2")), 21, 25, 100, false},
      {"unlisted", answer("41"), "effect 24", QStringLiteral("残念だがまちがってるぞ！！"), Damage(QStringLiteral("   3")), 20,
       25, 100, false},
      {"empty", answer(""), "effect 20", QStringLiteral("なにをやっているんだ！！"), QStringLiteral("ちゃんと答えろよ"), 23, 25,
       100, false},
      {"food", [](BattleTest&, BattleWindowModel& w) { click(w, "Command2"); }, "effect 20",
       QStringLiteral("なにをやっているんだ！！"), QStringLiteral("ちゃんと答えろよ"), 23, 25, 100, false},
      {"failed flight", [](BattleTest& t, BattleWindowModel& w) { t.random.draws = {0.5}; click(w, "Command3"); },
       "effect 22", QStringLiteral("逃げられるわけないだろう！！"), Damage(QStringLiteral("   3")), 20, 25, 100, false},
      {"time up", [](BattleTest&, BattleWindowModel& w) { for (int i = 0; i < 6; ++i) w.onTimer(QStringLiteral("Timer1")); },
       "effect 23", QStringLiteral("まだできないのかよ！！"), Damage(QStringLiteral("   3")), 20, 25, 100, false},
  };
  // Each case starts from reset(), so the hp, experience and gold checks never carry over from an
  // earlier case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // reset() also clears the confirmations and the dialog lists; without it the size check below
    // would count the earlier cases.
    reset();
    bool stillOpen = false;
    drive([&](BattleWindowModel& w) {
      c.act(*this, w);
      // Read inside the driver: once it returns, the battle window is gone and w can no longer be
      // asked.
      stillOpen = !w.closed;
      if (stillOpen) {
        // The battle goes on with the same problem and its full time.
        EXPECT_EQ(caption(w, "ato"), QStringLiteral("30 秒"));
        // The verdict line is cleared for the next command phase; it stays visible only on the
        // confirmation.
        EXPECT_EQ(caption(w, "msg1"), "");
        EXPECT_EQ(caption(w, "lmado"), QStringLiteral(" コマンドを選択して下さい。"));
        for (const char* b : {"Command1", "Command2", "Command3"}) {
          EXPECT_TRUE(w.ctrl(QString::fromLatin1(b)).visible && w.ctrl(QString::fromLatin1(b)).enabled) << b;
        }
        w.close();  // leaves by the window's end, for this test only
      }
    });
    // The food command opens the bag first: leave it with nothing eaten.
    if (std::string(c.what) == "food") dialogs.expect([](WindowModel& bag) { click(bag, "Command5"); });
    // Queued after drive() and any bag handler because the confirmation opens while the battle
    // window's driver is still running.
    confirm();
    // Slot 1 of the map's monster groups, problem 3 of the bank: the 6*7= problem described above
    // the test.
    FightMonster(g, 1, 3);
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].msg1, c.msg1);
    EXPECT_EQ(confirmations[0].msg2, c.msg2);
    EXPECT_EQ(confirmations[0].hp, QString::number(c.hp));
    // The confirmation is taken while the battle clock is stopped, so the player's reading time is
    // never charged.
    EXPECT_FALSE(confirmations[0].clockRunning);
    EXPECT_EQ(g.st.heroHp, c.hp);
    EXPECT_EQ(g.st.heroExp, c.exp);
    EXPECT_EQ(g.st.heroGold, c.gold);
    EXPECT_EQ(stillOpen, !c.ends);
    const QStringList s = sounds();
    // Only checks that the effect is among the sounds; the rest of the list differs from case to
    // case.
    EXPECT_TRUE(s.contains(c.effect)) << s.join(", ").toStdString();
    // An empty unclosed list shows each queued window was both shown and dismissed, the bag
    // included for the food case.
    EXPECT_TRUE(dialogs.unexpected.empty() && dialogs.unclosed.empty());
  }
}

// The first battle on a running map: window position, status fields, help and a right answer
// through the keypad's enter.
TEST_F(BattleTest, StartAndWinningEnd) {
  bool mapTimerDuringBattle = true;
  QString ato;
  drive([&](BattleWindowModel& w) {
    // Read while the battle window is up: FightMonster must stop the map's timer before showing it
    // and start it again afterwards.
    mapTimerDuringBattle = mapTimerOn();
    ato = caption(w, "ato");
    // Against the main window's top right corner.
    EXPECT_EQ(w.left, 300 + 9660 - 9000);
    EXPECT_EQ(w.top, 150);
    EXPECT_EQ(caption(w, "sname"), kName);
    EXPECT_EQ(caption(w, "level"), "3");
    EXPECT_EQ(caption(w, "hp"), "23");
    EXPECT_EQ(caption(w, "gold"), "100");
    EXPECT_EQ(caption(w, "ex"), "0");  // level 4 needs 30; the hero has more
    // The clock ticks every 5 seconds; that is why six ticks exhaust the 30 seconds elsewhere in
    // this file.
    EXPECT_TRUE(w.timer(QStringLiteral("Timer1"))->enabled);
    EXPECT_EQ(w.timer(QStringLiteral("Timer1"))->interval, 5000);
    // The keypad stays disabled until Command1 opens the entry.
    EXPECT_FALSE(w.ctrl(QStringLiteral("c7")).enabled);
    // Command4 opens the help contents once (counted by CountingHelp) and the battle carries on.
    click(w, "Command4");
    click(w, "Command1");
    typeKeys(w, "42");
    click(w, "enter");
  });
  confirm();
  // Set after reset() and before the battle so the window's status is built from 35.
  g.st.heroExp = 35;  // past level 4's 30: the status shows 0, the level waits for the next step
  FightMonster(g, 1, 3);
  EXPECT_FALSE(mapTimerDuringBattle);
  EXPECT_TRUE(mapTimerOn());
  EXPECT_EQ(ato, QStringLiteral("30 秒"));
  EXPECT_EQ(help.contentsCalls, 1);
  // The level stays 3 even at 40 experience: a battle never raises it.
  EXPECT_EQ(g.st.heroLevel, 3);
  EXPECT_EQ(g.st.heroExp, 40);
  // Music stops for the battle, effect 6 opens it, effect 3 is the right answer, and the map's
  // music is started once more at the end.
  EXPECT_EQ(sounds(), QStringList({"music stop", "effect 6", "effect 3", "music once more"}));
  // The confirmation's lower right corner 1000 twips inside the battle window's.
  ASSERT_EQ(confirmations.size(), 1u);
  // Battle window left 960, right edge 960 + 9000 = 9960; a 1100-wide confirmation ending 1000
  // twips inside starts at 9960 - 1100 - 1000 = 7860.
  EXPECT_EQ(confirmations[0].left, 660 + 300 + 9000 - 1100 - 1000);
  // Battle window top 150 and height 7065; with a 1065-high confirmation: 150 + 7065 - 1065 - 1000
  // = 5150.
  EXPECT_EQ(confirmations[0].top, 150 + 7065 - 1065 - 1000);
  // The battle window unregisters itself from the game on closing.
  EXPECT_EQ(g.pracw, nullptr);
  EXPECT_EQ(g.st.mapId, "250");
}

// Every way of typing an answer ends in the same typesetting engine, so all five cases are judged
// against problem 3.
TEST_F(BattleTest, AnswerEntryTypesThroughTheEngine) {
  struct Case {
    const char* what;
    std::function<void(BattleWindowModel&)> type;
    // Problem 3's listed answer 13 gives "たし算ではないぞ。"; 42 gives the right verdict.
    QString judged;  // the answer's verdict line
  };
  const auto keypad = [](std::vector<const char*> buttons) {
    return [buttons](BattleWindowModel& w) {
      for (const char* b : buttons) {
        click(w, b);
        // Focus returns to enter after every keypad click, so Return right after a click presses
        // enter.
        EXPECT_EQ(w.focus, QStringLiteral("enter"));
      }
    };
  };
  const auto keys = [](const QString& k) { return [k](BattleWindowModel& w) { typeKeys(w, k); }; };
  const QString right = QStringLiteral("九九はばっちりだな。");
  // In the keyboard cases 41 then backspace leaves 4 before the 2; half- and full-width blanks add
  // nothing; full-width digits become their codes; a capital X is dropped; so each ends as 42.
  const std::vector<Case> cases = {
      {"keypad 1 2 BS 3 gives 13", keypad({"c1", "c2", "bs", "c3"}), QStringLiteral("たし算ではないぞ。")},
      {"keyboard with backspace", keys(QStringLiteral("41") + QChar(8) + QStringLiteral("2")), right},
      {"blanks type nothing", keys(QStringLiteral(" 4 2 ") + QChar(0x3000)), right},
      {"full-width digits of an input method", keys(QStringLiteral("４２")), right},
      {"capitals are no codes", keys(QStringLiteral("4X2")), right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    drive([&](BattleWindowModel& w) {
      click(w, "Command1");
      c.type(w);
      // Returns true: Return is taken by the window and presses enter instead of reaching the
      // engine as a code.
      EXPECT_TRUE(w.onKeyDown(13, 0));  // Return: through enter, never as a code
      // Only a case whose verdict left the battle open still needs closing here.
      if (!w.closed) w.close();
    });
    confirm();
    FightMonster(g, 1, 3);
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].msg1, c.judged);
  }
}

// Fractions use k codes with the denominator first; equation pairs are joined by the system
// bracket [.
TEST_F(BattleTest, FractionsAndPairsAsListed) {
  // Problem 5 of the sample bank: 1/3 + 1/3, right answer k3k2k typed denominator first.
  drive([&](BattleWindowModel& w) {
    click(w, "Command1");
    typeKeys(w, "k3k2k");
    click(w, "enter");
  });
  confirm();
  // Slot 1, problem 5: the 1/3 + 1/3 problem.
  FightMonster(g, 1, 5);
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0].msg1, QStringLiteral("分母はそのまま、分子をたすのだ。正解！"));

  // A pair of equations matches only in its listed order.
  reset();
  GameState& st = g.st;
  // Replaces the first answer of problem 1 in level 1's bank with a pair, value -1 and message 正解.
  st.answerTexts(1, 1, 1) = QStringLiteral("x=3[y=4");
  st.answerValues(1, 1, 1) = -1;
  st.answerMessages(1, 1, 1) = QStringLiteral("正解");
  drive([&](BattleWindowModel& w) {
    click(w, "Command1");
    // By the keypad table these buttons give x, =, 3, [, y, =, 4: the listed text in its own
    // order.
    for (const char* b : {"bx", "wa", "c3", "kakko", "by", "wa", "c4"}) click(w, b);
    click(w, "enter");
  });
  confirm();
  FightMonster(g, 1, 1);
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0].msg1, QStringLiteral("正解"));
}

// Opening the entry resets the engine each time, so an answer cut off by the clock never reaches
// the next try.
TEST_F(BattleTest, OpeningResetsTheEngineAndDrawsTheCursor) {
  drive([&](BattleWindowModel& w) {
    // Before the entry is opened Return is left to the default button and the keypad is off
    // (a typed code opens the entry: ACodeTypedWhileTheCommandsWaitOpensTheEntry).
    EXPECT_FALSE(w.onKeyDown(13, 0));
    // With the keypad disabled the click types nothing, so codeText stays empty.
    click(w, "c5");
    EXPECT_EQ(g.typeset.codeText, "");
    click(w, "Command1");
    // While the entry is open Command1 is only disabled, but food and flight are hidden.
    EXPECT_FALSE(w.ctrl(QStringLiteral("Command1")).enabled);
    EXPECT_FALSE(w.ctrl(QStringLiteral("Command2")).visible);
    EXPECT_FALSE(w.ctrl(QStringLiteral("Command3")).visible);
    EXPECT_EQ(caption(w, "lmado"), QStringLiteral("頑張って考えよう。"));
    EXPECT_EQ(w.focus, QStringLiteral("enter"));
    // The cursor glyph's marks at (24 + 2, 10) and (24 + 6, 10 + 15).
    EXPECT_EQ(g.battle.kaitouw.screen.pixel(26, 10), kOn);
    EXPECT_EQ(g.battle.kaitouw.screen.pixel(30, 25), kOn);
    // These codes are left in the engine when the time runs out.
    typeKeys(w, "12");
    // The time runs out during the entry: the codes stay in the engine...
    for (int i = 0; i < 6; ++i) w.onTimer(QStringLiteral("Timer1"));
    // The time-out closes the entry, disables the keypad and blanks the answer canvas.
    EXPECT_FALSE(w.answerEntry());
    EXPECT_FALSE(w.ctrl(QStringLiteral("c1")).enabled);
    // An all-black 281 x 89 picture: neither the cursor nor the typed 1 2 is left on screen.
    EXPECT_TRUE(SamePicture(g.battle.kaitouw.screen, Picture().image()));
    // ...until the next opening, which starts from an empty answer.
    click(w, "Command1");
    // The 1 2 typed before the time-out are gone, so enter sends an empty answer.
    EXPECT_EQ(g.typeset.codeText, "");
    click(w, "enter");
  });
  // Two confirmations: the time-out's, then the empty answer's.
  confirm();
  confirm();
  FightMonster(g, 1, 3);
  ASSERT_EQ(confirmations.size(), 2u);
  EXPECT_EQ(confirmations[0].msg1, QStringLiteral("まだできないのかよ！！"));
  EXPECT_EQ(confirmations[1].msg1, QStringLiteral("なにをやっているんだ！！"));
  // 23 - 3 for the time-out only; the empty answer costs nothing.
  EXPECT_EQ(g.st.heroHp, 20);
}

// Problem 3's time raised to 32 so the countdown shows 27, 22, 17, 12, 7, 2 and times out on the
// seventh tick.
TEST_F(BattleTest, ClockCountsDownWarnsAndTimesOut) {
  g.st.problemTime(3, 1) = 32;
  QStringList shown, soundsAt;
  drive([&](BattleWindowModel& w) {
    // Empties the log of the battle's opening sounds, so each entry of soundsAt holds one tick's
    // sounds.
    sounds();
    for (int i = 0; i < 7; ++i) {
      w.onTimer(QStringLiteral("Timer1"));
      // The seventh tick ends the phase and its caption is the next phase's, so only six are kept.
      if (i < 6) shown << caption(w, "ato");
      soundsAt << sounds().join(u'+');
    }
    // The next phase warns again.
    for (int i = 0; i < 4; ++i) w.onTimer(QStringLiteral("Timer1"));
    soundsAt << sounds().join(u'+');
    w.close();
  });
  confirm();
  FightMonster(g, 1, 3);
  EXPECT_EQ(shown, QStringList({QStringLiteral("27 秒"), QStringLiteral("22 秒"), QStringLiteral("17 秒"),
                                QStringLiteral("12 秒"), QStringLiteral("7 秒"), QStringLiteral("2 秒")}));
  // The warning plays on the tick that shows 12 and repeats by itself (the -1 repeats sounds()
  // reads as warning), so no tick after it warns again until the time-out stops the effects and
  // plays effect 23.
  EXPECT_EQ(soundsAt, QStringList({"", "", "", "warning", "", "", "effects stop+effect 23", "warning"}));
  EXPECT_EQ(g.st.heroHp, 20);
}

// Each case queues a single draw; flight is decided by it together with the hero's level and the
// map's monster group.
TEST_F(BattleTest, FlightByItsRule) {
  struct Case {
    double u;
    int level;
    QString group;
    bool flees;
  };
  // At level 3 in group 1 the draw 0.6 flees and 0.59 does not; with 0.99 level 2 flees and level
  // 1 does not; level 9 in group 9 does not flee with 0.7.
  const std::vector<Case> cases = {
      {0.6, 3, "1", true}, {0.59, 3, "1", false}, {0.99, 2, "1", true}, {0.99, 1, "1", false}, {0.7, 9, "9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "u " << c.u << " level " << c.level << " group " << c.group.toStdString());
    reset();
    g.st.heroLevel = int16(c.level);
    g.st.mapMonsterGroups(1) = c.group;
    random.draws = {c.u};
    drive([&](BattleWindowModel& w) {
      click(w, "Command3");
      // A successful flight has already closed the window; a failed one leaves the battle open.
      if (!w.closed) w.close();
    });
    confirm();
    FightMonster(g, 1, 3);
    // Exactly one draw is taken per flight attempt, whether it succeeds or not.
    EXPECT_EQ(random.drawn, 1);
    ASSERT_EQ(confirmations.size(), 1u);
    const QStringList s = sounds();
    if (c.flees) {
      EXPECT_EQ(confirmations[0].lmado, kName + QStringLiteral("は問題を解かずに逃げ出しました。"));
      EXPECT_EQ(confirmations[0].msg1, "");
      EXPECT_EQ(g.st.heroHp, 23);
      // A flight ends the battle with effect 14 and no verdict, and the map's music starts again.
      EXPECT_EQ(s, QStringList({"music stop", "effect 6", "effect 14", "music once more"}));
      EXPECT_TRUE(mapTimerOn());
    } else {
      EXPECT_EQ(confirmations[0].lmado, kName + QStringLiteral("逃げられない。"));
      EXPECT_EQ(g.st.heroHp, 20);
      EXPECT_TRUE(s.contains("effect 22"));
    }
  }
}

// The hero at hp 2 takes problem 3's damage 3 from the unlisted 41 and is defeated.
TEST_F(BattleTest, DefeatBringsTheHeroHome) {
  GameState& st = g.st;
  st.heroHp = 2;
  drive([&](BattleWindowModel& w) {
    click(w, "Command1");
    typeKeys(w, "41");
    click(w, "enter");
  });
  confirm();
  pushDefeat();
  FightMonster(g, 1, 3);
  ASSERT_EQ(confirmations.size(), 1u);
  // 2 - 3 is shown as 0 on the confirmation rather than -1.
  EXPECT_EQ(confirmations[0].hp, "0");  // 2 - 3 stops at 0 until the defeat
  // Recorded inside the defeat window: the hp is already 1 while it is shown.
  EXPECT_EQ(hpInDefeat, 1);
  EXPECT_EQ(defeatLine, kName + QStringLiteral("は力尽きてしまいました"));
  // Centred over the battle window.
  EXPECT_EQ(defeatWindow, QRect(960 + (9000 - 4365) / 2, 150 + (7065 - 945) / 2, 4365, 945));
  EXPECT_EQ(st.heroHp, 1);
  // The gold goes back to reset()'s savedGold of 80; experience is untouched.
  EXPECT_EQ(st.heroGold, 80);
  EXPECT_EQ(st.heroExp, 25);
  // Home is the 301 reset() set in homeMapId, with travel mode 1 at cell (19, 6), that cell marked
  // in the hero grid.
  EXPECT_EQ(st.mapId, "301");
  EXPECT_EQ(st.mapNumber, 301);
  EXPECT_EQ(st.travelMode, 1);
  EXPECT_EQ(st.heroCol, 19);
  EXPECT_EQ(st.heroRow, 6);
  EXPECT_EQ(st.heroGrid(19, 6), 1);
  EXPECT_EQ(main.caption, QStringLiteral("ＴＡＬＯＲＩＸ３  ：マップ301"));
  // The defeat plays effect 24 then effect 12; after the battle's music once more, the map change
  // stops it, starts the new map's music with -1 repeats, and plays it once more.
  EXPECT_EQ(sounds(), QStringList({"music stop", "effect 6", "effect 24", "effect 12", "music once more",
                                   "music stop", "music -1", "music once more"}));
  EXPECT_TRUE(mapTimerOn());
  EXPECT_TRUE(main.ctrl(QStringLiteral("Label2")).caption.contains(QStringLiteral("所持金：80G")));
}

// hp 3 and damage 3 reach 0, so a failed flight or a time-out leads to the same defeat and the
// same way home as a wrong answer.
TEST_F(BattleTest, FailedFlightOrTimeOutCanDefeatToo) {
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way ? "time-out" : "flight");
    reset();
    g.st.heroHp = 3;
    // Used only by the flight attempt; the time-out takes no draw.
    random.draws = {0.1};
    drive([&](BattleWindowModel& w) {
      if (way) {
        for (int i = 0; i < 6; ++i) w.onTimer(QStringLiteral("Timer1"));
      } else {
        click(w, "Command3");
      }
    });
    confirm();
    pushDefeat();
    FightMonster(g, 1, 3);
    EXPECT_EQ(g.st.mapId, "301");
    EXPECT_EQ(g.st.heroHp, 1);
    EXPECT_TRUE(dialogs.unexpected.empty());
  }
}

// The food command opens the bag over the battle window and uses up the turn even when nothing is
// eaten.
TEST_F(BattleTest, FoodCostsTheTurnAndFreesTheAnchor) {
  QRect pracw, bag;
  bool clockInBag = true;
  drive([&](BattleWindowModel& w) {
    pracw = QRect(w.left, w.top, w.width, w.height);
    click(w, "Command2");
    // After the bag closes its anchor is back to 0, so a bag opened later is not placed by the
    // battle window.
    EXPECT_EQ(g.bagAnchorRight, 0);
    EXPECT_EQ(g.bagAnchorBottom, 0);
    // The clock is running again once the bag is closed.
    EXPECT_TRUE(w.timer(QStringLiteral("Timer1"))->enabled);
    w.close();
  });
  // The bag stands 20 twips inside the battle window's lower right corner, the clock still.
  dialogs.expect([&](WindowModel& w) {
    EXPECT_EQ(w.name(), QStringLiteral("itemw"));
    bag = QRect(w.left, w.top, w.width, w.height);
    clockInBag = g.pracw && g.pracw->timer(QStringLiteral("Timer1"))->enabled;
    // Command5 leaves the bag with nothing eaten.
    click(w, "Command5");
  });
  confirm();
  FightMonster(g, 1, 3);
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0].lmado, QStringLiteral("食べ物を選択しました。"));
  // right() is the last pixel in, so + 1 gives each edge; the bag's edges sit 20 twips inside the
  // battle window's.
  EXPECT_EQ(bag.right() + 1, pracw.right() + 1 - 20);
  EXPECT_EQ(bag.bottom() + 1, pracw.bottom() + 1 - 20);
  EXPECT_FALSE(clockInBag);
}

// A battle is refused before any window or sound when the slot or the problem is not in the bank.
TEST_F(BattleTest, NoBattleForAProblemTheBankDoesNotHold) {
  // Slot 2 is made empty; slot 5 and problem 11 of slot 1 give the other two refusals.
  g.st.problemCount(2) = 0;
  FightMonster(g, 2, 1);
  FightMonster(g, 5, 1);
  FightMonster(g, 1, 11);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(sounds().isEmpty());
}

// The ex field shows the points still needed for the next level, never below 0.
TEST_F(BattleTest, StatusShowsPointsToTheNextLevel) {
  struct Case {
    int level, exp;
    QString ex;
  };
  // Level L + 1 needs L * 10 in the basic folder's table.
  const std::vector<Case> cases = {{3, 25, "5"}, {3, 30, "0"}, {3, 31, "0"}, {49, 0, "490"}, {50, 0, "0"}};
  for (const Case& c : cases) {
    g.st.heroLevel = int16(c.level);
    g.st.heroExp = c.exp;
    QString ex;
    // The window is closed before any verdict, so the state set for the next case is the only
    // change between battles.
    drive([&](BattleWindowModel& w) {
      ex = caption(w, "ex");
      w.close();
    });
    FightMonster(g, 1, 3);
    EXPECT_EQ(ex, c.ex) << c.level << " " << c.exp;
  }
}

// Shows the last four digits padded with spaces; a negative number loses its sign.
TEST(BattleNumbers, PaddedToFourKeepingTheLastFour) {
  EXPECT_EQ(BattleNumber(7), "   7");
  EXPECT_EQ(BattleNumber(0), "   0");
  EXPECT_EQ(BattleNumber(1234), "1234");
  EXPECT_EQ(BattleNumber(12345), "2345");
  EXPECT_EQ(BattleNumber(-5), "   5");
}

// An input method's full-width characters become the codes the engine takes; ー, 、, 。, × and ÷ map
// to -, ,, ., * and /.
TEST(BattleKeys, InputMethodCharactersBecomeCodes) {
  const QString typed = QStringLiteral("０１２３４５６７８９＋－＝．，（）ｘｙａｂｃー、。×÷");
  EXPECT_EQ([&] {
    QString out;
    for (QChar c : typed) out += HalfWidthCode(c);
    return out;
  }(), QStringLiteral("0123456789+-=.,()xyabc-,.*/"));
  EXPECT_EQ(HalfWidthCode(u'k'), u'k');
  // Full-width X becomes a capital X, which no row accepts as a code.
  EXPECT_EQ(HalfWidthCode(u'Ｘ'), u'X');  // a capital stays a capital, which is no code
  // The power and the system bracket as keyboards and the buttons write them.
  for (QChar c : QStringLiteral("^＾")) EXPECT_EQ(HalfWidthCode(c), u'j');
  for (QChar c : QStringLiteral("{｛[［")) EXPECT_EQ(HalfWidthCode(c), u'[');
  // Only the opening bracket maps; a closing brace is left as typed.
  EXPECT_EQ(HalfWidthCode(u'}'), u'}');
}

// The table KeypadKeys gives must agree with the buttons the window builds, one for one and in the
// same order.
TEST(BattleWindow, KeypadGridAndCodes) {
  Game g;
  BattleWindowModel w(g);
  int n = 0;
  const KeypadKey* keys = KeypadKeys(&n);
  // The expected table below has 33 rows, so expected[i] is in range for each i.
  ASSERT_EQ(n, 33);
  // name, code, left, top as the keypad is laid out.
  const std::vector<std::tuple<QString, QChar, int, int>> expected = {
      {"hiku", u'-', 6240, 3240}, {"tasu", u'+', 6720, 3240}, {"cp", u'p', 7200, 3240}, {"cr", u'r', 7680, 3240},
      {"bx", u'x', 6240, 3720},   {"by", u'y', 6750, 3720},   {"ca", u'a', 7200, 3720}, {"cb", u'b', 7680, 3720},
      {"cc", u'c', 8160, 3720},   {"wa", u'=', 6240, 4200},   {"c7", u'7', 6720, 4200}, {"c8", u'8', 7200, 4200},
      {"c9", u'9', 7680, 4200},   {"bs", QChar(8), 8160, 4200}, {"dai", u'<', 6240, 4680}, {"c4", u'4', 6720, 4680},
      {"c5", u'5', 7200, 4680},   {"c6", u'6', 7680, 4680},   {"ck", u'k', 8160, 4680}, {"shou", u'>', 6240, 5160},
      {"c1", u'1', 6720, 5160},   {"c2", u'2', 7200, 5160},   {"c3", u'3', 7680, 5160}, {"cj", u'j', 8160, 5160},
      {"daiwa", u'n', 6240, 5640}, {"C0", u'0', 6720, 5640},  {"kan", u',', 7200, 5640}, {"piri", u'.', 7680, 5640},
      {"enter", QChar(0), 8160, 5640}, {"shouwa", u'm', 6240, 6120}, {"ck1", u'(', 6720, 6120},
      {"ck2", u')', 7200, 6120},  {"kakko", u'[', 7680, 6120}};
  for (int i = 0; i < n; ++i) {
    const auto& [name, code, left, top] = expected[i];
    EXPECT_EQ(QString::fromLatin1(keys[i].name), name);
    EXPECT_EQ(QChar(keys[i].code), code) << name.toStdString();
    const Control& c = w.ctrl(name);
    EXPECT_EQ(c.kind, ControlKind::Button);
    EXPECT_EQ(QPoint(c.left, c.top), QPoint(left, top)) << name.toStdString();
    // ck and enter use 9.75; every other key uses 12.
    EXPECT_EQ(c.fontSize, name == "ck" || name == "enter" ? 9.75 : 12.0) << name.toStdString();
  }
  // Each button names its keyboard keys when the mouse rests on it.
  const std::vector<std::pair<QString, QString>> tips = {{"cj", "キーボード： j または ^"}, {"kakko", "キーボード： { または ["},
                                                         {"ck", "キーボード： k"}, {"cp", "キーボード： p"},
                                                         {"bs", "キーボード： Back Space"}, {"enter", "キーボード： Enter"},
                                                         {"c7", "キーボード： 7"}};
  for (const auto& [name, tip] : tips) EXPECT_EQ(w.ctrl(name).toolTip, tip) << name.toStdString();
  // Beyond the listed tips, no key is left without one.
  for (int i = 0; i < n; ++i) EXPECT_FALSE(w.ctrl(QString::fromLatin1(keys[i].name)).toolTip.isEmpty());
  // Everything stays inside the window.
  for (const Control& c : w.controls()) {
    EXPECT_LE(c.left + c.width, BattleWindowModel::kWidth) << c.name.toStdString();
    EXPECT_LE(c.top + c.height, BattleWindowModel::kHeight) << c.name.toStdString();
  }
  // Constructing the window model registers it as the game's battle window.
  EXPECT_EQ(g.pracw, &w);
}

// Problem 1's right answer 7 gives a line with the hero's name written in.
TEST_F(BattleTest, MonsterLinesNameTheHero) {
  drive([&](BattleWindowModel& w) {
    click(w, "Command1");
    click(w, "c7");
    click(w, "enter");
  });
  confirm();
  FightMonster(g, 1, 1);
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0].msg1, QStringLiteral("正解だ！ やるな、ゆうしゃ。"));
}

// A code typed while the commands wait opens the answer entry and goes into it; a key that is
// no code leaves the commands as they are.
TEST_F(BattleTest, ACodeTypedWhileTheCommandsWaitOpensTheEntry) {
  bool openedByOther = true;
  QString typed;
  drive([&](BattleWindowModel& w) {
    // A character that is no code returns false and leaves the commands waiting.
    EXPECT_FALSE(w.onKeyPress(u'f'));
    EXPECT_FALSE(w.onKeyPress(QChar(8)));
    openedByOther = w.answerEntry();
    // A full-width 7 is converted, opens the entry and goes in as its first code.
    EXPECT_TRUE(w.onKeyPress(u'７'));
    EXPECT_TRUE(w.answerEntry());
    EXPECT_FALSE(w.ctrl("Command2").visible);
    typed = g.typeset.codeText;
    click(w, "enter");
  });
  confirm();
  FightMonster(g, 1, 1);
  EXPECT_FALSE(openedByOther);
  EXPECT_EQ(typed, "7");
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0].msg1, QStringLiteral("正解だ！ やるな、ゆうしゃ。"));
}

// The view hears of a turn's changes once at the end of the event, and once before the
// confirmation opens, so the verdict is on screen under it.
TEST_F(BattleTest, VerdictReachesTheViewBeforeTheConfirmation) {
  // Counts onChanged calls and keeps the msg1 each one shows.
  int calls = 0;
  QString shownLine, shownAtConfirmation;
  drive([&](BattleWindowModel& w) {
    w.onChanged = [&] {
      ++calls;
      shownLine = caption(w, "msg1");
    };
    click(w, "Command1");
    // Opening the entry is one event, so it notifies once.
    EXPECT_EQ(calls, 1);
    typeKeys(w, "48");
    // Reset so only the enter click's calls are counted.
    calls = 0;
    click(w, "enter");
    // One call before the confirmation opens and one at the end of the event.
    EXPECT_EQ(calls, 2);
    w.close();
  });
  // Reads what the view last heard while the confirmation is open: the verdict from the first
  // call.
  dialogs.expect([&](WindowModel& m) {
    shownAtConfirmation = shownLine;
    m.onClick(QStringLiteral("Command1"), -1);
  });
  FightMonster(g, 1, 3);
  EXPECT_EQ(shownAtConfirmation, QStringLiteral("おしい！ 6×8 とまちがえたな。"));
  // The last call, at the end of the event, already shows the next command phase with an empty
  // verdict line.
  EXPECT_EQ(shownLine, "");  // the next command phase
}
