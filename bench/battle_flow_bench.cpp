// The battle as the player feels it: from the click of enter to the verdict on screen, and
// opening a battle whose bank is loaded. Measured on the models alone with windows that return
// at once, and once more with the Qt views built and shown (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "battle/battle.h"
#include "battle/battlewindow.h"
#include "battle/problembank.h"
#include "bench_bank.h"
#include "shell/check.h"
#include "shell/game.h"
#include "shell/startup.h"
#include "text/cp932.h"
#include "ui/modelview.h"
#include "world/mapcontrols.h"

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");  // as the program runs
  new QApplication(argc, argv);
}

// Windows that return as soon as they are shown.
class NoDialogs : public Dialogs {
 public:
  void showModal(WindowModel&) override {}
  void messageBox(const QString&, const QString&) override {}
  bool mainWindowActive() const override { return false; }
};

// Windows built and shown by the Qt view, then left at once.
class ViewDialogs : public NoDialogs {
 public:
  void showModal(WindowModel& m) override {
    ModelDialog d(m, nullptr, 1);
    m.onShown();
    d.view().sync();
    d.show();
    d.repaint();
  }
};


struct BattleGame {
  QTemporaryDir dir;
  Game g;
  SeededRandom random{1};
  NoDialogs noDialogs;
  ViewDialogs viewDialogs;
  WindowModel main{QStringLiteral("Rpgw")};
  explicit BattleGame(bool views) {
    EnsureApp();
    SetDirectories(g, QStringLiteral(TALORIX_GAME_DIR));
    CheckReport report;  // the glyph and monster tables are what matter here
    LoadStaticData(g, &report);
    LoadSheets(g);
    g.dialogs = views ? static_cast<Dialogs*>(&viewDialogs) : &noDialogs;
    g.random = &random;
    main.width = 9660;
    main.height = 7275;
    AddMapControls(main, g);
    g.main = &main;
    GameState& st = g.st;
    st.heroName = QStringLiteral("ゆうしゃ");
    st.heroLevel = 5;
    st.heroHp = 30000;
    st.problemDir = WriteBenchBank(dir, QStringLiteral("gk3k1k+k12k5k-k5k12k="));
    st.mapMonsterGroups(1) = QStringLiteral("5");
    LoadProblemBank(g, 1);
  }
};

// The click of enter on a listed wrong answer (a pair of equations): the engine hands the
// answer over, the judge sets the lines and the status, the confirmation shows, the answer box
// is cleared and the next command phase begins.
void BM_EnterToVerdict(benchmark::State& state) {
  const bool views = state.range(0) != 0;
  BattleGame b(views);
  Game& g = b.g;
  g.st.battleGroup = 1;
  g.st.battleProblem = 1;
  ShowProblem(g);
  BattleWindowModel w(g);
  std::unique_ptr<ModelDialog> shown;
  if (views) {
    shown = std::make_unique<ModelDialog>(w, nullptr, 1);
    shown->show();
  }
  BeginCommandPhase(g);
  for (auto _ : state) {
    state.PauseTiming();
    g.st.heroHp = 30000;
    w.onClick(QStringLiteral("Command1"), -1);
    for (QChar c : QStringLiteral("x=4[y=1")) w.onKeyPress(c);
    state.ResumeTiming();
    w.onClick(QStringLiteral("enter"), -1);
  }
  if (w.ctrl(QStringLiteral("msg1")).caption != QString() || g.st.heroHp != 30000 - 3)
    state.SkipWithError("the turn did not run");
}
BENCHMARK(BM_EnterToVerdict)->ArgName("views")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// From the encounter's call to the battle window on screen (which then returns at once):
// status, problem drawn, music stopped, window built, first command phase.
void BM_OpenBattle(benchmark::State& state) {
  const bool views = state.range(0) != 0;
  BattleGame b(views);
  int p = 0;
  for (auto _ : state) {
    p = p % 10 + 1;
    FightMonster(b.g, 1, p);
  }
}
BENCHMARK(BM_OpenBattle)->ArgName("views")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
