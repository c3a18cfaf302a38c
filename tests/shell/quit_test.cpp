#include <gtest/gtest.h>

#include <QDir>
#include <cerrno>

#include "battle/battlewindow.h"
#include "events/bag.h"
#include "events/message.h"
#include "shell/quit.h"
#include "shell/savefile.h"
#include "shell/startup.h"
#include "shell/title.h"
#include "support/basic_game.h"

namespace {

struct QuitFixture : Fixture {
  MainWindowModel main{g};
  int quitStatus = -1;
  QuitFixture() {
    RunStartup(g, folder.path());
    g.main = &main;
    g.quit = [this](int s) { quitStatus = s; };
    LoadSlot(g, "0");
    g.st.heroName = QStringLiteral("ミナ");
    g.st.selectedSlot = 2;
  }
};

}  // namespace

TEST(QuitWindow, SaveOnlyKeepsPlayingAndMovesTheDefeatGold) {
  QuitFixture fx;
  fx.g.st.heroGold = 321;
  fx.dialogs.expect([](WindowModel& endw) {
    endw.onClick("Option2", -1);
    endw.onClick("Command1", -1);
  });
  QuitCommand(fx.g);
  EXPECT_EQ(fx.quitStatus, -1);
  EXPECT_EQ(fx.g.st.savedGold, 321);
  EXPECT_EQ(fx.g.st.slotNames(2), QStringLiteral("ミナ"));
  EXPECT_EQ(fx.g.st.commandBusy, 0);
  Game other;
  other.st.dataDir = fx.g.st.dataDir;
  EXPECT_EQ(LoadSlot(other, "2"), QStringLiteral("ミナ"));
  EXPECT_EQ(other.st.heroGold, 321);
}

TEST(QuitWindow, SaveAndQuitEndsAfterSavingQuitWithoutSavingWritesNothing) {
  QuitFixture fx;
  const QByteArray before = fx.folder.read("DATA3/SAVE2.DAT");
  fx.dialogs.expect([](WindowModel& endw) {
    endw.onClick("Option3", -1);
    EXPECT_FALSE(endw.find("Option1")->checked);
    endw.onClick("Command1", -1);
  });
  QuitCommand(fx.g);
  EXPECT_EQ(fx.quitStatus, 0);
  EXPECT_EQ(fx.folder.read("DATA3/SAVE2.DAT"), before);

  fx.quitStatus = -1;
  fx.dialogs.expect([](WindowModel& endw) { endw.onClick("Command1", -1); });
  QuitCommand(fx.g);
  EXPECT_EQ(fx.quitStatus, 0);
  EXPECT_NE(fx.folder.read("DATA3/SAVE2.DAT"), before);
}

TEST(QuitWindow, CancelAndProgramClosesChangeNothing) {
  QuitFixture fx;
  fx.dialogs.expect([](WindowModel& endw) { endw.onClick("Command2", -1); });
  QuitCommand(fx.g);
  EXPECT_EQ(fx.quitStatus, -1);
  UnloadAllOnClose(fx.g, 1);
  UnloadAllOnClose(fx.g, 2);
  EXPECT_EQ(fx.quitStatus, -1);
  UnloadAllOnClose(fx.g, 3);
  EXPECT_EQ(fx.quitStatus, 0);
}

TEST(QuitWindow, AFailedSaveIsToldAndTheGameGoesOn) {
  for (const char* option : {"Option1", "Option2"}) {
    SCOPED_TRACE(option);
    QuitFixture fx;
    const QByteArray before = fx.folder.read("DATA3/SAVE2.DAT");
    const int32 savedGold = fx.g.st.savedGold;
    fx.g.st.heroGold = 999;
    saveStepHook = [](SaveStep s) { return s == SaveStep::WriteChests ? ENOSPC : 0; };
    fx.dialogs.expect([&](WindowModel& endw) {
      endw.onClick(QString::fromLatin1(option), -1);
      endw.onClick("Command1", -1);
      EXPECT_FALSE(endw.closed);  // the player may choose again
      endw.onClick("Command2", -1);
    });
    QuitCommand(fx.g);
    saveStepHook = nullptr;
    EXPECT_EQ(fx.quitStatus, -1);
    ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_TRUE(fx.dialogs.boxes[0].contains(QStringLiteral("記録できませんでした"))) << qPrintable(fx.dialogs.boxes[0]);
    EXPECT_TRUE(fx.dialogs.boxes[0].contains(QStringLiteral("ディスクがいっぱいです"))) << qPrintable(fx.dialogs.boxes[0]);
    EXPECT_EQ(fx.folder.read("DATA3/SAVE2.DAT"), before);
    EXPECT_EQ(fx.g.st.savedGold, savedGold);
  }
}

// During play the main window's close box opens the quit window (nothing is lost without a
// word); on the title, from the task list, or at a logout it ends at once; while a command's
// window is open it waits.
TEST(QuitWindow, TheCloseBoxDuringPlayAsksFirst) {
  QuitFixture fx;
  fx.main.onCloseRequest(0);  // the title: nothing to lose
  EXPECT_EQ(fx.quitStatus, 0);
  fx.quitStatus = -1;
  fx.main.ctrl("Command6").visible = true;  // a game runs
  fx.dialogs.expect([](WindowModel& endw) { endw.onClick("Command2", -1); });
  fx.main.onCloseRequest(0);
  EXPECT_EQ(fx.dialogs.shown, std::vector<QString>{"endw"});
  EXPECT_EQ(fx.quitStatus, -1);
  EXPECT_EQ(fx.g.st.commandBusy, 0);
  fx.g.st.commandBusy = 1;
  fx.main.onCloseRequest(0);
  EXPECT_EQ(fx.dialogs.shown.size(), 1u);
  EXPECT_EQ(fx.quitStatus, -1);
  fx.main.onCloseRequest(3);
  EXPECT_EQ(fx.quitStatus, 0);
}

// "記録だけする" says whose adventure went into which book; the first time in a run it names the
// folder too. The slot remembers the level and frequency it was saved with.
TEST(QuitWindow, SaveOnlySaysSoAndNamesTheFolderOnce) {
  QuitFixture fx;
  fx.g.playedLevel = 3;
  fx.g.playedFrequency = 2;
  for (int i = 0; i < 2; ++i)
    fx.dialogs.expect([](WindowModel& endw) {
      endw.onClick("Option2", -1);
      endw.onClick("Command1", -1);
    });
  QuitCommand(fx.g);
  QuitCommand(fx.g);
  ASSERT_EQ(fx.dialogs.boxes.size(), 2u);
  QString first = fx.dialogs.boxes[0];
  EXPECT_TRUE(first.startsWith(QStringLiteral("記録|ミナの冒険を、冒険の書２に記録しました。\n冒険の書のある場所："))) << qPrintable(first);
  first.remove(u'\n');
  EXPECT_TRUE(first.contains(QDir::toNativeSeparators(fx.g.st.dataDir))) << qPrintable(first);
  EXPECT_EQ(fx.dialogs.boxes[1], QStringLiteral("記録|ミナの冒険を、冒険の書２に記録しました。"));
  EXPECT_EQ(fx.folder.read("DATA3/SLOTLEVELS.DAT"), QByteArray("0,0\r\n3,2\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n"));
}

// Every window: a close from its close box (0) or the task list (3) ends the program, a close
// by the program (1) or a shutdown notice (2) does not. Windows without handling of their own
// (okw, and windows added later) share it through WindowModel::closeHandler.
TEST(CloseRequests, EveryWindowEndsTheProgramOnlyForReasons0And3) {
  QuitFixture fx;
  WindowModel::closeHandler = [&](int mode) { UnloadAllOnClose(fx.g, mode); };
  std::vector<std::unique_ptr<WindowModel>> windows;
  windows.push_back(std::make_unique<OkWindowModel>(fx.g));
  windows.push_back(std::make_unique<EndWindowModel>(fx.g));
  windows.push_back(std::make_unique<ClickWindowModel>(fx.g));
  windows.push_back(std::make_unique<MessageWindow>(fx.g));
  windows.push_back(std::make_unique<BagWindow>(fx.g));
  windows.push_back(std::make_unique<DeadWindowModel>(fx.g, &fx.main));
  windows.push_back(std::make_unique<WindowModel>(QStringLiteral("newwindow")));
  WindowModel* all[] = {&fx.main};
  std::vector<WindowModel*> list(std::begin(all), std::end(all));
  for (auto& w : windows) list.push_back(w.get());
  for (WindowModel* w : list) {
    for (int mode = 0; mode <= 3; ++mode) {
      SCOPED_TRACE(w->name().toStdString() + " mode " + std::to_string(mode));
      fx.quitStatus = -1;
      w->onCloseRequest(mode);
      EXPECT_EQ(fx.quitStatus, mode == 0 || mode == 3 ? 0 : -1);
    }
  }
  WindowModel::closeHandler = nullptr;
}
