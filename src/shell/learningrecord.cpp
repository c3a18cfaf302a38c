#include "shell/learningrecord.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "shell/game.h"
#include "shell/savefile.h"
#include "text/gamefiles.h"
#include "text/textutil.h"

namespace record {

namespace {

constexpr int kFields = 11;
const char* const kDateFormat = "yyyy-MM-dd HH:mm:ss";

struct VerdictName {
  Verdict v;
  const char* text;
};
const VerdictName kVerdicts[] = {{Verdict::Right, "正解"},   {Verdict::Wrong, "誤答"}, {Verdict::Unlisted, "想定外"},
                                 {Verdict::TimeUp, "時間切れ"}, {Verdict::Fled, "逃走"}, {Verdict::Caught, "逃走失敗"},
                                 {Verdict::SameValue, "形ちがい"}};

// A field as CSV: quoted when it holds a comma, a quote or a blank at either end; one physical
// line per record, so line ends inside a text become blanks.
QString CsvField(QString s) {
  s.replace(u'\r', u' ');
  s.replace(u'\n', u' ');
  const bool quote = s.contains(u',') || s.contains(u'"') || (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()));
  if (!quote) return s;
  s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + s + u'"';
}

// Splits one CSV line; false when a quoted field is not closed.
bool SplitCsv(const QString& line, QStringList* fields) {
  fields->clear();
  QString cur;
  bool quoted = false, inQuotes = false;
  for (int i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (inQuotes) {
      if (c == u'"') {
        if (i + 1 < line.size() && line[i + 1] == u'"') {
          cur += u'"';
          ++i;
        } else {
          inQuotes = false;
        }
      } else {
        cur += c;
      }
    } else if (c == u'"' && cur.isEmpty() && !quoted) {
      inQuotes = quoted = true;
    } else if (c == u',') {
      *fields << cur;
      cur.clear();
      quoted = false;
    } else {
      cur += c;
    }
  }
  if (inQuotes) return false;
  *fields << cur;
  return true;
}

bool ToInt(const QString& s, int lo, int hi, int* out) {
  bool ok = false;
  const int v = s.toInt(&ok);
  if (!ok || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

QString VerdictText(Verdict v) {
  for (const VerdictName& n : kVerdicts)
    if (n.v == v) return QString::fromUtf8(n.text);
  return QString();
}

bool VerdictFromText(const QString& text, Verdict* v) {
  for (const VerdictName& n : kVerdicts)
    if (text == QString::fromUtf8(n.text)) {
      *v = n.v;
      return true;
    }
  return false;
}

QString HeaderLine() {
  return QStringLiteral("日時,主人公,主人公のレベル,問題のレベル,グループ,問題,解答,判定,秒,体力の減り,モンスターのせりふ");
}

QString AnswerText(const QString& codes) {
  QString s;
  for (QChar c : codes) {
    if (c == u'\\') s += QStringLiteral("\\\\");
    else if (c == QChar(13)) s += QStringLiteral("\\r");
    else if (c == QChar(8)) s += QStringLiteral("\\b");
    else if (c.unicode() < 32) s += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
    else s += c;
  }
  return s;
}

QString FormatLine(const Line& l) {
  const QStringList f = {l.when.toString(QString::fromLatin1(kDateFormat)),
                         CsvField(l.hero),
                         QString::number(l.heroLevel),
                         QString::number(l.level),
                         QString::number(l.group),
                         QString::number(l.problem),
                         CsvField(l.answer),
                         VerdictText(l.verdict),
                         QString::number(l.seconds),
                         QString::number(l.hpLost),
                         CsvField(l.monsterLine)};
  return f.join(u',');
}

bool ParseLine(const QString& text, Line* out) {
  QStringList f;
  if (!SplitCsv(text, &f) || f.size() != kFields) return false;
  Line l;
  l.when = QDateTime::fromString(f[0], QString::fromLatin1(kDateFormat));
  if (!l.when.isValid()) return false;
  l.hero = f[1];
  l.answer = f[6];
  l.monsterLine = f[10];
  if (!ToInt(f[2], 0, 99, &l.heroLevel) || !ToInt(f[3], 1, 3, &l.level) || !ToInt(f[4], 0, 9999, &l.group) ||
      !ToInt(f[5], 0, 99, &l.problem) || !VerdictFromText(f[7], &l.verdict) || !ToInt(f[8], 0, 86400, &l.seconds) ||
      !ToInt(f[9], -32768, 32767, &l.hpLost))
    return false;
  *out = l;
  return true;
}

ReadResult ReadRecordFile(const QString& path) {
  ReadResult r;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return r;
  r.found = true;
  QByteArray bytes = file.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  if (bytes.isEmpty()) return r;
  QList<QByteArray> raw = bytes.split('\n');
  // The text after the last line end is a line whose writing was cut short.
  if (!raw.last().isEmpty()) r.tornLast = true;
  raw.removeLast();
  const QString header = HeaderLine();
  for (int i = 0; i < raw.size(); ++i) {
    QByteArray b = raw[i];
    if (b.endsWith('\r')) b.chop(1);
    const QString text = QString::fromUtf8(b);
    if (text.isEmpty() || (i == 0 && text == header)) continue;
    Line l;
    if (ParseLine(text, &l)) r.lines.push_back(l);
    else ++r.badLines;
  }
  return r;
}

QString RecordFolder(const GameState& st) { return SlotFolder(st, QStringLiteral("1")); }

QString RecordPath(const QString& folder, const QString& slotText) {
  QString dir = folder;
  if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
  return gamefiles::resolve(dir, QStringLiteral("RECORD") + slotText + QStringLiteral(".CSV"));
}

bool AppendLine(const QString& path, const Line& l, QString* error) {
  QFile file(path);
  const bool fresh = !file.exists() || QFileInfo(path).size() == 0;
  if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
    if (error) *error = file.errorString();
    return false;
  }
  QByteArray out;
  if (fresh) {
    out += "\xEF\xBB\xBF";  // so that spreadsheets read it as UTF-8
    out += HeaderLine().toUtf8() + "\r\n";
  } else if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n") {
    out += "\r\n";
  }
  out += FormatLine(l).toUtf8() + "\r\n";
  const bool ok = file.seek(file.size()) && file.write(out) == out.size() && file.flush();
  if (!ok && error) *error = file.errorString();
  file.close();
  return ok;
}

QString StartNewRecord(const QString& folder, const QString& slotText, const QDateTime& now) {
  const QString path = RecordPath(folder, slotText);
  if (!QFileInfo::exists(path)) return QString();
  const QFileInfo info(path);
  const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target;
  for (int n = 0; n < 100; ++n) {
    target = info.dir().filePath(QStringLiteral("RECORD") + slotText + u'-' + stamp + (n ? QStringLiteral("-%1").arg(n) : QString()) +
                                 QStringLiteral(".CSV"));
    if (!QFileInfo::exists(target)) break;
  }
  return QFile::rename(path, target) ? target : QString();
}

}  // namespace record

qint64 LearningRecorder::elapsedMs() const {
  if (clockMs) return clockMs();
  static QElapsedTimer timer;
  if (!timer.isValid()) timer.start();
  return timer.elapsed();
}

QDateTime LearningRecorder::dateTime() const {
  QDateTime t = now ? now() : QDateTime::currentDateTime();
  return t.addMSecs(-t.time().msec());
}

void NoteTurnStart(Game& g) {
  if (g.recorder) g.recorder->turnStart = g.recorder->elapsedMs();
}

void RecordTurn(Game& g, record::Verdict v, const QString& answer, const QString& monsterLine, int hpLost) {
  LearningRecorder* rec = g.recorder;
  const GameState& st = g.st;
  if (!rec || st.selectedSlot < 1 || st.selectedSlot > 8 || record::RecordFolder(st).isEmpty()) return;
  record::Line l;
  l.when = rec->dateTime();
  l.hero = st.heroName.trimmed();
  l.heroLevel = st.heroLevel;
  const QString levelDir = QDir(st.problemDir).dirName();
  l.level = levelDir.isEmpty() ? 0 : levelDir.back().digitValue();
  if (l.level < 1 || l.level > 3) l.level = 1;
  l.group = st.mapMonsterGroups.inRange(st.battleGroup) ? int(qBound(0LL, NumericValue(st.mapMonsterGroups(st.battleGroup)), 9999LL)) : 0;
  l.problem = st.battleProblem;
  l.answer = record::AnswerText(answer);
  l.verdict = v;
  l.seconds = int(qBound(0LL, (rec->elapsedMs() - rec->turnStart + 500) / 1000, 86400LL));
  l.hpLost = hpLost;
  l.monsterLine = monsterLine;
  QString error;
  const QString path = record::RecordPath(record::RecordFolder(st), NumberText(st.selectedSlot));
  if (!record::AppendLine(path, l, &error) && !rec->warned) {
    // The game goes on; the record is a help for teachers, never a reason to stop a battle.
    rec->warned = true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(QDir::toNativeSeparators(path)), qPrintable(error));
  }
}

void NoteNewGame(Game& g, int slot) {
  if (!g.recorder || slot < 1 || slot > 8 || record::RecordFolder(g.st).isEmpty()) return;
  record::StartNewRecord(record::RecordFolder(g.st), NumberText(slot), g.recorder->dateTime());
}
