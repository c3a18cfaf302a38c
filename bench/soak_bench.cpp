// A thousand battles in a row, met through the encounter path and fought through the window
// models as a player would (right answers, wrong ones, meals, flights, defeats, level-ups):
// the heap in use and the resident size must not grow.
//
// glibc keeps a few freed blocks of each size in a per-thread cache that mallinfo counts as in
// use, so the heap figure drifts by a few kilobytes either way. For live bytes alone run with
//   GLIBC_TUNABLES=glibc.malloc.tcache_count=0 talorix_bench --benchmark_filter=ThousandBattles
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QFile>
#include <cstdio>
#include <memory>

#include "support/answering_dialogs.h"
#include "support/fixture.h"
#include "battle/progression.h"
#include "shell/game.h"
#include "shell/startup.h"
#include "shell/title.h"
#include "world/encounter.h"
#include "world/mapfile.h"

namespace {

long residentKb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = f.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLong() * 4 : 0;  // pages of 4 KiB
}

long heapInUse() { return long(mallinfo2().uordblks); }

struct Soak {
  GameFolder folder;  // a copy of the built game
  Game g;
  SeededRandom random{1};
  AnsweringDialogs dialogs{g};
  NoPause pause;
  NoHelp help;
  std::unique_ptr<MainWindowModel> main;
  int battle = 0;

  Soak() {
    g.random = &random;
    g.dialogs = &dialogs;
    g.pause = &pause;
    g.help = &help;
    RunStartup(g, folder.path());
    main = std::make_unique<MainWindowModel>(g);
    g.main = main.get();
    g.st.selectedSlot = 1;
    main->ctrl(QStringLiteral("Text1")).caption = QStringLiteral("ソーク");
    StartGame(g);
    toField();
  }
  void toField() {
    g.st.mapId = QStringLiteral("201");
    g.st.arrivalCol = 10;
    g.st.arrivalRow = 6;
    EnterMap(g);
  }
  // One battle with the next plan of a fixed cycle; a defeat every 50 battles.
  void fight() {
    using Plan = AnsweringDialogs::Plan;
    static const Plan cycle[] = {Plan::Right, Plan::WrongThenRight, Plan::EatThenRight, Plan::FleeThenRight, Plan::Right};
    GameState& st = g.st;
    ++battle;
    const bool defeat = battle % 50 == 0;
    dialogs.plans = {defeat ? Plan::WrongUntilDefeat : cycle[battle % 5]};
    st.foodBag(1) = 2;
    st.heroHp = int16(defeat ? 1 : st.levelMaxHp(st.heroLevel));
    EngageMonster(g, 1 + battle % 4);
    if (st.mapId != QLatin1String("201")) toField();
    if (st.heroLevel < 50 && st.levelExp(st.heroLevel + 1) < st.heroExp) LevelUp(g);
    // Records of what was shown are the driver's, not the game's: keep them from growing.
    dialogs.battles.clear();
    dialogs.messages.clear();
  }
};

void BM_ThousandBattles(benchmark::State& state) {
  for (auto _ : state) {
    auto soak = std::make_unique<Soak>();
    for (int i = 0; i < 100; ++i) soak->fight();  // warm-up: banks, caches, first windows
    const long heapBefore = heapInUse(), rssBefore = residentKb();
    for (int i = 0; i < 1000; ++i) soak->fight();
    const long heapAfter = heapInUse(), rssAfter = residentKb();
    state.counters["battles"] = 1000;
    state.counters["heap_growth_bytes"] = double(heapAfter - heapBefore);
    state.counters["rss_growth_kb"] = double(rssAfter - rssBefore);
    state.counters["level"] = soak->g.st.heroLevel;
    for (const QString& u : soak->dialogs.unexpected) std::fprintf(stderr, "unexpected: %s\n", qPrintable(u));
    for (const QString& b : soak->dialogs.boxes) std::fprintf(stderr, "box: %s\n", qPrintable(b));
    if (!soak->dialogs.unexpected.empty() || !soak->dialogs.boxes.empty())
      state.SkipWithError("a window or message the driver did not expect");
  }
}
BENCHMARK(BM_ThousandBattles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
