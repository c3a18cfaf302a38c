// Reading the eight static tables and the nine save slots of the shipped game folder.
#include <benchmark/benchmark.h>

#include "shell/game.h"
#include "shell/savefile.h"
#include "shell/startup.h"

static void BM_StaticTablesAndSlots(benchmark::State& state) {
  for (auto _ : state) {
    Game g;
    SetDirectories(g, QStringLiteral(TALORIX_GAME_DIR));
    LoadStaticData(g);
    ReadSlotNames(g);
    LoadSlot(g, QStringLiteral("0"));
    benchmark::DoNotOptimize(g.st.slotNames(8));
  }
}
BENCHMARK(BM_StaticTablesAndSlots)->Unit(benchmark::kMicrosecond);
