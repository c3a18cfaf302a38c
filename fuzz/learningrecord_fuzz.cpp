// The learning record reader on any bytes, as a spreadsheet or a hostile hand may leave the
// file: every record line it takes writes back and reads again to the same line, and the next
// answer turns the file into the game's form without losing one of them.
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "fuzz/fuzz.h"
#include "shell/learningrecord.h"

namespace {

bool Same(const record::Line& a, const record::Line& b) {
  return a.when == b.when && a.hero == b.hero && a.heroLevel == b.heroLevel && a.level == b.level && a.group == b.group &&
         a.problem == b.problem && a.answer == b.answer && a.verdict == b.verdict && a.seconds == b.seconds &&
         a.hpLost == b.hpLost && a.monsterLine == b.monsterLine;
}

}  // namespace

TALORIX_FUZZ_TARGET(learningrecord) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("RECORD1.CSV"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(FuzzBytes(data, size));
  }
  const record::ReadResult r = record::ReadRecordFile(path);
  FUZZ_CHECK(r.found && r.refused.isEmpty());
  FUZZ_CHECK(r.records == qint64(r.lines.size()));
  for (const record::Line& l : r.lines) {
    record::Line back;
    FUZZ_CHECK(record::ParseLine(record::FormatLine(l), &back));
    FUZZ_CHECK(Same(back, l));
  }
  record::Line next;
  next.when = record::WallClock(QDate(2026, 12, 14), QTime(3, 32));
  next.hero = QStringLiteral("=ミナ");
  next.level = 2;
  next.answer = QStringLiteral("-2+3");
  next.verdict = record::Verdict::Wrong;
  FUZZ_CHECK(record::AppendLine(path, next));
  const record::ReadResult after = record::ReadRecordFile(path);
  FUZZ_CHECK(after.lines.size() == r.lines.size() + 1);
  for (size_t i = 0; i < r.lines.size(); ++i) FUZZ_CHECK(Same(after.lines[i], r.lines[i]));
  FUZZ_CHECK(Same(after.lines.back(), next));
  QFile::remove(path);
  return 0;
}
