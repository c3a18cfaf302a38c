// Problem banks and the typesetting engine: loading a bank file, typesetting a whole problem,
// and the heap allocations made while glyphs are typed.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <memory>

#include "battle/problembank.h"
#include "bench_bank.h"
#include "battle/typeset.h"
#include "shell/check.h"
#include "shell/game.h"
#include "shell/startup.h"
#include "text/cp932.h"

// Counts every malloc of the process (Qt's strings and images allocate through malloc, not
// operator new). Left out under AddressSanitizer, which owns malloc itself.
#if !defined(__SANITIZE_ADDRESS__)
#define TALORIX_COUNT_MALLOC 1
namespace {
std::atomic<long> gMallocs{0};
}
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t n) {
  gMallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t s) {
  gMallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, s);
}
void* realloc(void* p, std::size_t n) {
  gMallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
}
#endif

namespace {

// Both parts of a problem as ShowProblem hands them over: a fraction sum above, a pair of
// equations with a root and a power below.
const QString kUpper = QStringLiteral("k3k1k+k12k5k-k5k12k=") + QChar(13);
const QString kLower = QStringLiteral("x2j+r12r=k4k3k[2x-y=k7k1k") + QChar(13);

std::unique_ptr<Game> GameWithSheets() {
  auto g = std::make_unique<Game>();
  SetDirectories(*g, QStringLiteral(TALORIX_GAME_DIR));
  CheckReport report;  // only the battle pictures' tables matter here
  LoadStaticData(*g, &report);
  LoadSheets(*g);
  return g;
}


void BM_LoadProblemBank(benchmark::State& state) {
  QTemporaryDir dir;
  auto g = std::make_unique<Game>();
  g->st.problemDir = WriteBenchBank(dir, QStringLiteral("t連立方程式を解こう。x を先に答えよう。"));
  g->st.mapMonsterGroups(1) = QStringLiteral("5");
  for (auto _ : state) {
    LoadProblemBank(*g, 1);
    benchmark::DoNotOptimize(g->st.problemCount(1));
  }
}
BENCHMARK(BM_LoadProblemBank)->Unit(benchmark::kMicrosecond);

// Both parts typeset code by code, as ShowProblem does, without clearing the canvases.
void BM_TypesetProblemParts(benchmark::State& state) {
  auto g = GameWithSheets();
  for (auto _ : state) {
    for (QChar c : kUpper) TypesetCode(*g, c, 1);
    for (QChar c : kLower) TypesetCode(*g, c, 2);
  }
  state.counters["codes"] = double(kUpper.size() + kLower.size());
}
BENCHMARK(BM_TypesetProblemParts)->Unit(benchmark::kMicrosecond);

// The whole of ShowProblem: portrait, clearing both canvases, both parts.
void BM_ShowProblem(benchmark::State& state) {
  auto g = GameWithSheets();
  GameState& st = g->st;
  st.mapMonsterGroups(1) = QStringLiteral("5");
  st.battleGroup = 1;
  st.battleProblem = 1;
  st.problemPart1(1, 1, 1) = kUpper;
  st.problemPart2(1, 1, 1) = kLower;
  for (auto _ : state) ShowProblem(*g);
}
BENCHMARK(BM_ShowProblem)->Unit(benchmark::kMicrosecond);

// One glyph typed and taken back again on the answer canvas, with the allocations per glyph.
void BM_TypeGlyph(benchmark::State& state) {
  auto g = GameWithSheets();
  TypesetCode(*g, QChar(13), 3);
  for (QChar c : QStringLiteral("x=k12k5k+r2")) TypesetCode(*g, c, 3);  // in a root, after a fraction
  long allocations = 0;
  for (auto _ : state) {
#ifdef TALORIX_COUNT_MALLOC
    const long before = gMallocs.load();
#endif
    TypesetCode(*g, QChar(u'7'), 3);
    TypesetCode(*g, QChar(8), 3);
#ifdef TALORIX_COUNT_MALLOC
    allocations += gMallocs.load() - before;
#endif
  }
  state.counters["mallocs_per_glyph"] =
      benchmark::Counter(double(allocations) / 2, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TypeGlyph);

}  // namespace
