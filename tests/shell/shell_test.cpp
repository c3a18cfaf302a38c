/*
 * Tests the startup loaders, the save and load of slots, the title-screen slot flow, the slot
 * level file and the data check, each against the basic game folder of Fixture. Most tests call
 * RunStartup first because it fills the GameState tables and slot names that later calls read. The
 * title tests attach a MainWindowModel through g.main, and they queue an okw handler with
 * fx.dialogs.expect before confirmName shows that window.
 */
#include <gtest/gtest.h>

#include "shell/check.h"
#include "shell/game.h"
#include "shell/savefile.h"
#include "shell/slotchoice.h"
#include "shell/startup.h"
#include "shell/title.h"
#include "support/basic_game.h"
#include "support/scripted_dialogs.h"
#include "text/errors.h"


TEST(Startup, ReadsTablesSlotsAndCoordinates) {
  Fixture fx;
  RunStartup(fx.g, fx.folder.path());
  const GameState& s = fx.g.st;
  // The data folder path is joined to appDir with exactly one trailing slash, not a doubled one.
  EXPECT_TRUE(s.appDir.endsWith(u'/'));
  EXPECT_FALSE(s.appDir.endsWith(QStringLiteral("//")));
  // Tables are 1-based: the second FOOD.DAT record lands at id 2 and id 0 stays empty.
  EXPECT_EQ(s.foodNames(2), QStringLiteral("パン"));
  EXPECT_EQ(s.foodPrices(2), 9);
  EXPECT_EQ(s.foodNames(0), QString());
  // LEVEL.DAT record i holds (40+i, (i-1)*10), so levelExp reads the second field: record 51 gives
  // 50*10 = 500.
  EXPECT_EQ(s.levelExp(51), 500);
  // mapxy.dat's second record lands under the second tile number, not under 2.
  EXPECT_EQ(s.tileSheetCol(98), 3);
  EXPECT_EQ(s.tileSheetRow(98), 2);
  // Tile 2 is not listed in mapban.dat, so it has no sheet cell and reads 0.
  EXPECT_EQ(s.tileSheetCol(2), 0);
  // numxy.dat starts at glyph 0; the other tables at 1.
  EXPECT_EQ(s.glyphSheetCol(0), 5);
  // ch1xy.dat's second record "1,0" fills sprite 2.
  EXPECT_EQ(s.spriteSheetCol(2), 1);
  // Slot 1 was saved with an empty name and shows the placeholder; slot 3 shows its hero.
  EXPECT_EQ(s.slotNames(1), QStringLiteral("未登録"));
  EXPECT_EQ(s.slotNames(3), QStringLiteral("ゆうしゃ"));
  // Every problem cursor from 1 to 64 is set at startup within 0..9.
  for (int i = 1; i <= 64; ++i) {
    EXPECT_GE(s.problemCursor(i), 0);
    EXPECT_LE(s.problemCursor(i), 9);
  }
  EXPECT_EQ(s.heroFrame, 1);
  EXPECT_EQ(s.eventStep(4), 1);
}

TEST(Startup, FaultsNameFileAndLine) {
  struct Case {
    const char* file;
    const char* text;  // nullptr: the file is missing
    const char* faultFile;
    int line;
  } cases[] = {
      {"DATA3/FOOD.DAT", nullptr, "FOOD.DAT", 0},
      {"DATA3/FOOD.DAT", "\"みず\",2,5\n\"パン\",x,16\n", "FOOD.DAT", 2},
      {"DATA3/ITEM.DAT", nullptr, "ITEM.DAT", 0},
      {"DATA3/LEVEL.DAT", "30,0\n36\n", "LEVEL.DAT", 3},
      {"GRA3/mapban.dat", "1\n121\n", "mapban.dat", 2},
      {"GRA3/ch1xy.dat", "0,0\n1\n", "ch1xy.dat", 3},
      {"DATA3/SAVE5.DAT", nullptr, "SAVE5.DAT", 0},
  };
  for (const Case& c : cases) {
    Fixture fx;
    // A null text makes put leave the file absent, as the case comment states.
    fx.folder.put(QString::fromUtf8(c.file), c.text ? QString::fromUtf8(c.text) : QString());
    try {
      RunStartup(fx.g, fx.folder.path());
      // Reaching here means startup accepted the broken file; the file name tags the failure.
      ADD_FAILURE() << c.file;
    } catch (const DataError& e) {
      // endsWith is used because the error's file may carry the folder path.
      EXPECT_TRUE(e.file().endsWith(QString::fromUtf8(c.faultFile))) << qPrintable(e.toString());
      EXPECT_EQ(e.line(), c.line) << qPrintable(e.toString());
    }
  }
}

TEST(Startup, MoreRecordsThanATableHoldsIsAFault) {
  Fixture fx;
  QString food;
  for (int i = 1; i <= 32; ++i) food += QStringLiteral("\"f%1\",1,1\n").arg(i);
  fx.folder.put("DATA3/FOOD.DAT", food);
  try {
    RunStartup(fx.g, fx.folder.path());
    FAIL();
  } catch (const DataError& e) {
    EXPECT_EQ(e.line(), 32);
  }
  // Exactly 31 fills ids 1..31.
  food.truncate(food.lastIndexOf(QStringLiteral("\"f32\"")));
  fx.folder.put("DATA3/FOOD.DAT", food);
  // A fresh Game keeps the failed startup's state out of the second run.
  Game g2;
  g2.random = &fx.random;
  RunStartup(g2, fx.folder.path());
  EXPECT_EQ(g2.st.foodNames(31), QStringLiteral("f31"));
}

TEST(SaveFiles, SaveThenLoadGivesBackEveryField) {
  Fixture fx;
  RunStartup(fx.g, fx.folder.path());
  GameState& s = fx.g.st;
  // Loading the template first gives every field a value before the test overrides some.
  LoadSlot(fx.g, "0");
  s.heroName = QStringLiteral("a, b ");     // blanks and commas are kept by the quotes
  s.heroLevel = 12, s.heroHp = 77, s.heroExp = 123456, s.heroGold = 9999, s.travelLevel = 2, s.travelMode = 3;
  s.mapId = "512", s.heroCol = 20, s.heroRow = 12, s.homeMapId = "330";
  s.foodBag(1) = 2, s.itemBag(2) = 1, s.crests(6) = 26;
  s.treasureState(2) = -1;
  ASSERT_TRUE(SaveGame(fx.g, "4"));
  // The first line is the quoted name and six numbers ending in CRLF: 7 + 22 + 2 = 31 bytes.
  EXPECT_EQ(fx.folder.read("DATA3/SAVE4.DAT").left(31), QByteArray("\"a, b \",12,77,123456,9999,2,3\r\n"));

  const GameState before = s;
  // The state is wiped, and dataDir is restored because LoadSlot reads the slot from it.
  s = GameState{};
  s.dataDir = before.dataDir;
  EXPECT_EQ(LoadSlot(fx.g, "4"), QStringLiteral("a, b "));
  s.heroName = before.heroName;
  // The expected state starts from defaults and sets only the saved fields, so a field that
  // LoadSlot misses or sets wrongly changes the JSON.
  const auto expected = [&] {
    GameState expect{};
    expect.dataDir = before.dataDir;
    expect.heroName = before.heroName;
    expect.heroLevel = 12, expect.heroHp = 77, expect.heroExp = 123456, expect.heroGold = 9999;
    expect.travelLevel = 2, expect.travelMode = 3;
    expect.mapId = "512", expect.heroCol = 20, expect.heroRow = 12, expect.homeMapId = "330";
    expect.foodBag = before.foodBag, expect.itemBag = before.itemBag, expect.crests = before.crests;
    for (int i = 1; i <= 3; ++i) {
      expect.treasureKind(i) = before.treasureKind(i);
      expect.treasureContent(i) = before.treasureContent(i);
      expect.treasureState(i) = before.treasureState(i);
    }
    // The template's TAKARA0.DAT has three chests, so three chest records come back.
    expect.treasureCount = 3;
    return expect.toJson();
  }();
  EXPECT_EQ(s.toJson(), expected);
}

// A slot's files spelt in another case on the disk (copied from a FAT stick) are found.
TEST(SaveFiles, ASlotSpeltInAnotherCaseIsRead) {
  Fixture fx;
  RunStartup(fx.g, fx.folder.path());
  LoadSlot(fx.g, "0");
  fx.g.st.heroName = QStringLiteral("ミナ");
  fx.g.st.heroGold = 321;
  ASSERT_TRUE(SaveGame(fx.g, "6"));
  const QString data = fx.g.st.dataDir;
  // The files are renamed to other letter cases so that the exact-case names no longer exist.
  ASSERT_TRUE(QFile::rename(data + QStringLiteral("SAVE6.DAT"), data + QStringLiteral("save6.dat")));
  ASSERT_TRUE(QFile::rename(data + QStringLiteral("TAKARA6.DAT"), data + QStringLiteral("Takara6.dat")));
  // The slot name is cleared so that ReadSlotNames must find the renamed file to fill it again.
  fx.g.st.slotNames(6).clear();
  ReadSlotNames(fx.g);
  EXPECT_EQ(fx.g.st.slotNames(6), QStringLiteral("ミナ"));
  // Gold is zeroed so the 321 seen afterwards can only come from the file.
  fx.g.st.heroGold = 0;
  EXPECT_EQ(LoadSlot(fx.g, "6"), QStringLiteral("ミナ"));
  EXPECT_EQ(fx.g.st.heroGold, 321);
}

TEST(SaveFiles, NoChestsAndAFailedWriteKeepTheOldSlot) {
  Fixture fx;
  RunStartup(fx.g, fx.folder.path());
  LoadSlot(fx.g, "0");
  // With no chests the chest file is written empty, and loading it gives a count of 0.
  fx.g.st.treasureCount = 0;
  ASSERT_TRUE(SaveGame(fx.g, "2"));
  EXPECT_TRUE(fx.folder.read("DATA3/TAKARA2.DAT").isEmpty());
  LoadSlot(fx.g, "2");
  EXPECT_EQ(fx.g.st.treasureCount, 0);

  // A slot whose folder cannot be written keeps its old files and reports the failure.
  const QByteArray old = fx.folder.read("DATA3/SAVE3.DAT");
  // Dropping write permission on the data folder keeps the save from creating or replacing files
  // there.
  QFile::setPermissions(fx.g.st.dataDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  QString why;
  const bool saved = SaveGame(fx.g, "3", &why);
  // Write permission is restored before the checks so the folder can still be cleaned up.
  QFile::setPermissions(fx.g.st.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (!saved) {
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(fx.folder.read("DATA3/SAVE3.DAT"), old);
  }  // (root may write anyway; then there is nothing to check)
}

TEST(SaveFiles, NamesTheFormatCannotHoldAreRefused) {
  // Commas pass because names are quoted; a double quote, which would end the quoted field, and
  // Hangul are refused.
  EXPECT_TRUE(NameStorable(QStringLiteral("タロウ")));
  EXPECT_TRUE(NameStorable(QStringLiteral("a, b")));
  EXPECT_FALSE(NameStorable(QStringLiteral("a\"b")));
  EXPECT_FALSE(NameStorable(QStringLiteral("한글")));
}

TEST(TitleScreen, NewGameFromTheTemplate) {
  Fixture fx;
  RunStartup(fx.g, fx.folder.path());
  MainWindowModel main(fx.g);
  fx.g.main = &main;
  // Choosing Option3 unchecks Option2, as in a radio group.
  main.onClick("Option3", -1);
  EXPECT_FALSE(main.ctrl("Option2").checked);
  main.onScroll("HScroll1", 1);
  // chooseSlot takes a 0-based list row, so row 0 is slot 1.
  main.chooseSlot(0);
  EXPECT_TRUE(main.ctrl("ok").visible);
  EXPECT_EQ(main.ctrl("Text1").caption, QStringLiteral("未登録"));
  main.confirmName();  // "未登録" is refused silently
  EXPECT_TRUE(fx.dialogs.shown.empty());
  EXPECT_TRUE(main.onTextEdited("Text1", QStringLiteral("タロウ")));
  // Command1 on the confirmation window is OK and starts the game.
  fx.dialogs.expect([](WindowModel& okw) { okw.onClick("Command1", -1); });
  main.confirmName();
  ASSERT_EQ(fx.dialogs.shown, std::vector<QString>{"okw"});
  const GameState& s = fx.g.st;
  // The stored name carries a trailing blank after the typed name.
  EXPECT_EQ(s.heroName, QStringLiteral("タロウ "));
  EXPECT_EQ(s.encounterPeriod, 28);
  EXPECT_TRUE(s.problemDir.endsWith(QStringLiteral("MON31/")));
  // The template's fifth first-line field, 50, becomes both current and saved gold.
  EXPECT_EQ(s.heroGold, 50);
  EXPECT_EQ(s.savedGold, 50);
  EXPECT_EQ(s.treasureCount, 3);
  EXPECT_EQ(main.ctrl("List1").items[0], QStringLiteral("タロウ"));
  // After the start the slot list is hidden and Command7 appears.
  EXPECT_FALSE(main.ctrl("List1").visible);
  EXPECT_TRUE(main.ctrl("Command7").visible);
}

TEST(TitleScreen, UsedSlotKeepsItsNameAndCancelRestoresTheList) {
  Fixture fx;
  RunStartup(fx.g, fx.folder.path());
  MainWindowModel main(fx.g);
  fx.g.main = &main;
  main.chooseSlot(2);
  main.onTextEdited("Text1", QStringLiteral("ほかの名"));
  // Command2 cancels: the list keeps the saved name, the text box empties and OK hides, but the
  // selected slot stays 3.
  fx.dialogs.expect([](WindowModel& okw) { okw.onClick("Command2", -1); });
  main.confirmName();
  EXPECT_EQ(main.ctrl("List1").items[2], QStringLiteral("ゆうしゃ"));
  EXPECT_EQ(main.ctrl("Text1").caption, QString());
  EXPECT_FALSE(main.ctrl("ok").visible);
  EXPECT_EQ(fx.g.st.selectedSlot, 3);

  // No new chooseSlot is needed because the cancelled choice of slot 3 is kept.
  main.onScroll("HScroll1", 9);
  main.onTextEdited("Text1", QStringLiteral("ほかの名"));
  fx.dialogs.expect([](WindowModel& okw) { okw.onClick("Command1", -1); });
  main.confirmName();
  const GameState& s = fx.g.st;
  // A used slot loads its saved hero and ignores the typed name; map 250, gold 123 and chest state
  // -1 come from SAVE3 and TAKARA3.
  EXPECT_EQ(s.heroName, QStringLiteral("ゆうしゃ"));
  EXPECT_EQ(s.encounterPeriod, 12);
  EXPECT_TRUE(s.problemDir.endsWith(QStringLiteral("MON32/")));
  EXPECT_EQ(s.mapId, QStringLiteral("250"));
  EXPECT_EQ(s.heroGold, 123);
  EXPECT_EQ(s.treasureState(1), -1);
}

// A name typed before the slot is chosen stays for an empty slot (selected, so that typing
// replaces it); a saved slot shows its hero and brings the level and frequency it was saved
// with, which can still be changed; the confirmation names what OK starts.
TEST(TitleScreen, TypedNameStaysAndASavedSlotBringsItsLevel) {
  Fixture fx;
  // SLOTLEVELS.DAT line n belongs to slot n; "0,0" leaves a slot without a choice, so only slot 3
  // has one, level 3 and frequency 9.
  fx.folder.put("DATA3/SLOTLEVELS.DAT", "0,0\n0,0\n3,9\n");
  RunStartup(fx.g, fx.folder.path());
  MainWindowModel main(fx.g);
  fx.g.main = &main;
  EXPECT_TRUE(main.onTextEdited("Text1", QStringLiteral("タロウ")));
  main.chooseSlot(1);
  EXPECT_EQ(main.ctrl("Text1").caption, QStringLiteral("タロウ"));
  EXPECT_TRUE(main.ctrl("Text1").selectAll);
  EXPECT_TRUE(main.ctrl("Option2").checked);  // an empty slot leaves the level alone
  // The empty slot leaves the scroll at its starting value.
  EXPECT_EQ(main.ctrl("HScroll1").value, 5);
  main.chooseSlot(2);
  EXPECT_EQ(main.ctrl("Text1").caption, QStringLiteral("ゆうしゃ"));
  EXPECT_TRUE(main.ctrl("Option1").checked);
  EXPECT_FALSE(main.ctrl("Option2").checked);
  EXPECT_EQ(main.ctrl("HScroll1").value, 9);
  // Changing the choice after a saved slot brought its own is allowed; Option3 and scroll 4 are
  // later recorded as playedLevel 1 and playedFrequency 4.
  main.onClick("Option3", -1);
  main.onScroll("HScroll1", 4);
  QString summary;
  QRect okw;
  fx.dialogs.expect([&](WindowModel& w) {
    summary = w.ctrl("Label1").caption;
    okw = QRect(w.left, w.top, w.width, w.height);
    // The buttons must sit below the summary label and inside the window.
    EXPECT_GE(w.ctrl("Command1").top, w.ctrl("Label1").top + w.ctrl("Label1").height);
    EXPECT_LE(w.ctrl("Command2").top + w.ctrl("Command2").height, w.height);
    w.onClick("Command2", -1);
  });
  main.confirmName();
  EXPECT_EQ(summary, QStringLiteral("冒険の書３：続きから\n主人公：ゆうしゃ\n問題のレベル：初級\n問題の出題数：やや少ない"));
  EXPECT_GT(okw.width(), 1110);
  EXPECT_GT(okw.height(), 1545);
  // Returning to the empty slot after a cancel shows the name typed earlier.
  main.chooseSlot(0);
  EXPECT_EQ(main.ctrl("Text1").caption, QStringLiteral("タロウ"));
  fx.dialogs.expect([&](WindowModel& w) {
    summary = w.ctrl("Label1").caption;
    w.onClick("Command1", -1);
  });
  main.confirmName();
  EXPECT_EQ(summary, QStringLiteral("冒険の書１：新しい冒険\n主人公：タロウ\n問題のレベル：初級\n問題の出題数：やや少ない"));
  EXPECT_EQ(fx.g.st.heroName, QStringLiteral("タロウ "));
  EXPECT_EQ(fx.g.playedLevel, 1);
  EXPECT_EQ(fx.g.playedFrequency, 4);
}

// The level and frequency beside the slots: a line that is no such pair leaves its slot without
// one, and --check names it; remembering a slot rewrites the file with the others kept.
TEST(SlotChoices, KeptBesideTheSlotsLineByLine) {
  Fixture fx;
  fx.folder.put("DATA3/SLOTLEVELS.DAT", "1,5\n4,9\nabc\n2,3,4\n0,0\n\n3,1\n");
  RunStartup(fx.g, fx.folder.path());
  CheckReport report;
  const auto choices = ReadSlotChoices(fx.g.st, &report);
  EXPECT_TRUE(choices[1].known());
  EXPECT_EQ(choices[1].level, 1);
  EXPECT_EQ(choices[1].frequency, 5);
  // Choices are indexed by slot number, 1 to 8.
  for (int i : {2, 3, 4, 5, 6, 8}) EXPECT_FALSE(choices[size_t(i)].known()) << i;
  EXPECT_EQ(choices[7].level, 3);
  std::vector<int> lines;
  for (const DataError& e : report.faults) lines.push_back(e.line());
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 4}));
  fx.g.st.selectedSlot = 4;
  fx.g.playedLevel = 2;
  fx.g.playedFrequency = 7;
  EXPECT_TRUE(RememberSlotChoice(fx.g));
  // Slot 4 becomes "2,7", the other known slots keep their pairs, and every other slot is written
  // "0,0", giving eight CRLF lines.
  EXPECT_EQ(fx.folder.read("DATA3/SLOTLEVELS.DAT"), QByteArray("1,5\r\n0,0\r\n0,0\r\n2,7\r\n0,0\r\n0,0\r\n3,1\r\n0,0\r\n"));
  // Without the file nothing is known, and nothing is a fault.
  fx.folder.put("DATA3/SLOTLEVELS.DAT", QString());
  CheckReport none;
  EXPECT_FALSE(ReadSlotChoices(fx.g.st, &none)[1].known());
  EXPECT_TRUE(none.faults.empty());
}

TEST(TitleScreen, NameBoxRefusesWhatASaveCannotHold) {
  Fixture fx;
  RunStartup(fx.g, fx.folder.path());
  MainWindowModel main(fx.g);
  fx.g.main = &main;
  main.chooseSlot(0);
  EXPECT_TRUE(main.onTextEdited("Text1", QStringLiteral("ab")));
  // A refused edit returns false, keeps the previous caption and shows a note that the next
  // accepted edit clears.
  EXPECT_FALSE(main.onTextEdited("Text1", QStringLiteral("ab\"")));
  EXPECT_EQ(main.ctrl("Text1").caption, QStringLiteral("ab"));
  EXPECT_FALSE(main.ctrl("nameNote").caption.isEmpty());
  EXPECT_FALSE(main.onTextEdited("Text1", QStringLiteral("ab한")));
  EXPECT_TRUE(main.onTextEdited("Text1", QStringLiteral("abc")));
  EXPECT_TRUE(main.ctrl("nameNote").caption.isEmpty());
}

// CheckShell collects every fault instead of stopping at the first, so faults from three files
// appear together.
TEST(Check, ReportsEveryFaultWithFileAndLine) {
  Fixture fx;
  fx.folder.put("DATA3/ITEM.DAT", "\"銀の鍵\"\n\"金の鍵\n");
  fx.folder.put("DATA3/TAKARA0.DAT", "1,100,0\n2,9,0\n7,1,0\n");
  fx.folder.put("DATA3/SAVE6.DAT", nullptr);
  CheckReport report;
  CheckShell(fx.folder.path(), report);
  QStringList lines;
  for (const DataError& e : report.faults) lines << e.toString();
  const QString all = lines.join(u'\n');
  EXPECT_TRUE(all.contains(QStringLiteral("ITEM.DAT:2:"))) << qPrintable(all);
  EXPECT_TRUE(all.contains(QStringLiteral("TAKARA0.DAT:2:"))) << qPrintable(all);
  EXPECT_TRUE(all.contains(QStringLiteral("TAKARA0.DAT:3:"))) << qPrintable(all);
  // The missing save file is named without a line number.
  EXPECT_TRUE(all.contains(QStringLiteral("SAVE6.DAT:"))) << qPrintable(all);
}
