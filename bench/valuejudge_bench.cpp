// The value judge runs only for an answer that matches no listed one. Measured here on every
// right answer of every shipped bank, typed as the pupil would and compared with the problem's
// other right answers: the time of one such verdict.
#include <benchmark/benchmark.h>

#include <QDir>

#include "battle/problembank.h"
#include "battle/valuejudge.h"

namespace {

struct Judged {
  QString typed;
  QStringList rights;
};

std::vector<Judged> ShippedRightAnswers() {
  std::vector<Judged> out;
  for (int level = 1; level <= 3; ++level) {
    const QDir dir(QStringLiteral(TALORIX_GAME_DIR "/MON3%1").arg(level));
    for (const QString& name : dir.entryList({QStringLiteral("MON*.DAT")}, QDir::Files)) {
      std::vector<DataError> faults;
      const ProblemFile pf = ReadProblemFile(dir.filePath(name), &faults);
      for (const ProblemRecord& r : pf.records) {
        QStringList rights;
        for (int i = 1; i <= r.answersRead; ++i)
          if (r.answerValues[i] == -1) rights << r.answerTexts[i];
        for (const QString& t : rights) out.push_back({t, rights});
      }
    }
  }
  return out;
}

void BM_JudgeShippedRightAnswer(benchmark::State& state) {
  static const std::vector<Judged> all = ShippedRightAnswers();
  if (all.empty()) {
    state.SkipWithError("no shipped banks in the game folder");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    const Judged& j = all[i++ % all.size()];
    benchmark::DoNotOptimize(valuejudge::SameAsAny(j.typed, j.rights));
  }
  state.counters["answers"] = double(all.size());
}
BENCHMARK(BM_JudgeShippedRightAnswer);

// The slowest single answer, so that no pupil waits on one.
void BM_JudgeSlowestShippedAnswer(benchmark::State& state) {
  static const std::vector<Judged> all = ShippedRightAnswers();
  static const Judged* slowest = [] {
    const Judged* worst = nullptr;
    qint64 worstNs = -1;
    for (const Judged& j : all) {
      const auto t0 = std::chrono::steady_clock::now();
      for (int k = 0; k < 20; ++k) benchmark::DoNotOptimize(valuejudge::SameAsAny(j.typed, j.rights));
      const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
      if (ns > worstNs) worstNs = ns, worst = &j;
    }
    return worst;
  }();
  if (!slowest) {
    state.SkipWithError("no shipped banks in the game folder");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(valuejudge::SameAsAny(slowest->typed, slowest->rights));
  state.SetLabel(slowest->typed.toStdString());
}
BENCHMARK(BM_JudgeSlowestShippedAnswer);

}  // namespace
