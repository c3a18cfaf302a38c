// The learning record read for the report, in the process: a record of 200,000 lines as the
// game writes it, read line by line and tallied (what --report and R do before drawing the
// page), and the same record as a spreadsheet saves it back (code page 932, Excel's dates).
// Counters: lines per second and the resident size after the reading.
// The whole --report on 2,000,000 lines is bench/report_process.sh.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "shell/learningrecord.h"
#include "shell/learningreport.h"
#include "text/cp932.h"

namespace {

constexpr int kLines = 200000;

long ResidentKb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = f.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

// A pupil's answers: every group of a level, a few wrong answers per problem.
QString RecordText(bool spreadsheet) {
  QString text = record::HeaderLine() + QStringLiteral("\r\n");
  QDateTime when = record::WallClock(QDate(2026, 4, 8), QTime(9, 0));
  quint32 seed = 1;
  auto next = [&](quint32 n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const record::Verdict verdicts[] = {record::Verdict::Right, record::Verdict::Right, record::Verdict::Right,
                                      record::Verdict::Wrong, record::Verdict::Unlisted, record::Verdict::TimeUp,
                                      record::Verdict::Fled};
  for (int i = 0; i < kLines; ++i) {
    when = when.addSecs(5 + next(80));
    record::Line l;
    l.when = when;
    l.hero = QStringLiteral("ミナ");
    l.heroLevel = 1 + i * 49 / kLines;
    l.level = 2;
    l.group = 1 + int(next(64));
    l.problem = 1 + int(next(10));
    l.verdict = verdicts[next(7)];
    l.answer = l.verdict == record::Verdict::Right ? QString::number(l.group * l.problem)
               : l.verdict == record::Verdict::Wrong ? QStringLiteral("-%1").arg(l.group + l.problem)
                                                     : QString::number(next(20));
    l.seconds = int(2 + next(50));
    l.hpLost = l.verdict == record::Verdict::Right ? 0 : 3;
    l.monsterLine = l.verdict == record::Verdict::Wrong ? QStringLiteral("符号をよく見ろ！") : QString();
    QString line = record::FormatLine(l);
    if (spreadsheet) {
      line.replace(0, 19, when.toString(QStringLiteral("yyyy/M/d H:mm")));
      line.replace(QStringLiteral(",'-"), QStringLiteral(",-"));
    }
    text += line + QStringLiteral("\r\n");
  }
  return text;
}

void ReadRecord(benchmark::State& state, bool spreadsheet) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("RECORD1.CSV"));
  {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QString text = RecordText(spreadsheet);
    f.write(spreadsheet ? cp932::encode(text) : "\xEF\xBB\xBF" + text.toUtf8());
  }
  long lines = 0;
  for (auto _ : state) {
    report::PageInput in;
    in.recordPath = path;
    report::ReadInto(in);
    lines = long(in.read.records);
    benchmark::DoNotOptimize(in.figures.answers);
  }
  if (lines != kLines) state.SkipWithError("not every line was read");
  state.counters["lines/s"] = benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["resident_MB"] = double(ResidentKb()) / 1024;
}

void BM_ReadRecord(benchmark::State& state) { ReadRecord(state, false); }
void BM_ReadSpreadsheetRecord(benchmark::State& state) { ReadRecord(state, true); }

}  // namespace

BENCHMARK(BM_ReadRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadSpreadsheetRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
