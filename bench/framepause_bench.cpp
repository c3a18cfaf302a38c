// One glide frame with the real clock: how far the wait lands from the set pause.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>

#include "ui/qtadapters.h"

static void BM_GlideFrame(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  (void)app;
  const int ms = int(state.range(0));
  QtFramePause pause(ms);
  double worst = 0, total = 0;
  int n = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    pause.frame();
    const double err = t.nsecsElapsed() / 1e6 - ms;
    worst = std::max(worst, std::fabs(err));
    total += err;
    ++n;
  }
  state.counters["mean_error_ms"] = total / n;
  state.counters["worst_error_ms"] = worst;
}
BENCHMARK(BM_GlideFrame)->Arg(50)->Iterations(40)->Unit(benchmark::kMillisecond);
