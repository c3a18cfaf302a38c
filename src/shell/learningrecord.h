#pragma once
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <atomic>
#include <functional>
#include <vector>

class QSettings;
struct Game;
struct GameState;

// The learning record: every judged turn of a battle, one line of a UTF-8 CSV file per save
// slot (RECORD<n>.CSV beside the slot's saves), for the pupil and the teacher.

namespace record {

// How a turn ended.
enum class Verdict { Right, Wrong, Unlisted, TimeUp, Fled, Caught, SameValue };

// Everything the record and the report know about a verdict, one row each (kVerdicts in
// learningrecord.cpp): a new verdict is a new row there.
struct VerdictInfo {
  Verdict verdict;
  const char* text;     // what the file holds in its 判定 column
  const char* column;   // the report's column that counts it (verdicts may share one)
  bool attempt;         // an attempt at the problem: accuracy and time are taken over these
  bool right;           // counts as solved
  const char* listing;  // the report lists the answers typed under this heading (null: not listed)
  const char* note;     // shown beside a listed answer that has no monster line
};
const std::vector<VerdictInfo>& Verdicts();
const VerdictInfo& Info(Verdict v);
QString VerdictText(Verdict v);
bool VerdictFromText(QStringView text, Verdict* v);
inline bool Attempted(Verdict v) { return Info(v).attempt; }

struct Line {
  QDateTime when;        // the local time as written, held as UTC so that no time zone is consulted
  QString hero;
  int heroLevel = 0;
  int level = 0;         // problem level: 1 初級, 2 中級, 3 上級
  int group = 0;         // the monster group's MON file number
  int problem = 0;       // 1..10
  QString answer;        // the answer codes as typed, control codes written \r \b (backslash \\)
  Verdict verdict = Verdict::Unlisted;
  int seconds = 0;
  int hpLost = 0;
  QString monsterLine;   // the monster's line of a listed answer
};

// A wall-clock time as the record holds it (see Line::when).
QDateTime WallClock(const QDate& d, const QTime& t);
QDateTime WallClock(const QDateTime& local);

// The first line of every record file.
QString HeaderLine();
// One line of the file, without its line end. A text that a spreadsheet would take for a
// formula (= + - @ tab CR first) is written after an apostrophe; so is one that begins with
// an apostrophe, so that the reader can always take one away.
QString FormatLine(const Line& l);
// False for a line that is not a record line (the header, a torn or edited line). Takes what
// spreadsheets write back: tab- or comma-separated fields, dates as yyyy/M/d H:mm(:ss).
bool ParseLine(QStringView text, Line* out, QChar separator = u',');
// Answer codes as the file shows them, and back.
QString AnswerText(const QString& codes);
QString AnswerCodes(const QString& text);

// What reading a record found besides its lines.
struct ReadSummary {
  bool found = false;       // the file exists and could be read
  QString refused;          // why it was not read (a link, a pipe, unreadable), for the player
  bool tornLast = false;    // the last line had no line end and is no record (a write cut short): skipped
  long long badLines = 0;   // other lines that are not record lines: skipped
  long long records = 0;
  bool ownForm = true;      // as the game writes it (UTF-8 with BOM, CR LF, commas, its dates)
  bool cancelled = false;
};
// Reads the record line by line without holding it whole; `each` gets every record line.
// Code page 932 and UTF-16 (with a byte order mark) are read as well as UTF-8, with CR LF, LF
// or CR line ends. `cancel`, when set, stops the reading early.
ReadSummary ReadRecord(const QString& path, const std::function<void(const Line&)>& each,
                       const std::atomic<bool>* cancel = nullptr);

struct ReadResult : ReadSummary {
  std::vector<Line> lines;
};
ReadResult ReadRecordFile(const QString& path);

// The folder of the save slots 1..8, where the record files lie too.
QString RecordFolder(const GameState& st);
// RECORD<n>.CSV in `folder` (matched without regard to case when it exists).
QString RecordPath(const QString& folder, const QString& slotText);
// Appends lines, creating the file with its header; a torn last line is closed off first so
// that it cannot swallow the new ones. They go out in one write; a write that fails halfway is
// taken back, so the file never ends in half a line. A file that is not in the game's own form
// (saved back by a spreadsheet) is first rewritten in it, with the new lines, in one atomic
// replacement. The error is a sentence for the player.
bool AppendLines(const QString& path, const std::vector<Line>& lines, QString* error = nullptr);
inline bool AppendLine(const QString& path, const Line& l, QString* error = nullptr) { return AppendLines(path, {l}, error); }
// A new game in a slot: the slot's record, if any, is renamed RECORD<n>-yyyyMMdd-hhmmss.CSV and
// kept. Returns the new name ("" when there was nothing to keep or it could not be renamed).
QString StartNewRecord(const QString& folder, const QString& slotText, const QDateTime& now);

// Answers that could not be written, kept count of in the player's settings between runs.
void KeepUnwrittenCount(QSettings& settings, const QString& recordPath, int count);
// The counts the last runs left (record path, answers), taken out of the settings.
std::vector<std::pair<QString, int>> TakeUnwrittenCounts(QSettings& settings);
QString UnwrittenNotice(const QString& recordPath, int count);

}  // namespace record

// Kept by the running game: the clocks of the record. A game without one records nothing.
struct LearningRecorder {
  std::function<qint64()> clockMs;      // a steady clock in ms; null: the real one
  std::function<QDateTime()> now;       // the date and time written; null: the local time
  // Called whenever the number of answers not yet written changes (to tell the next start).
  std::function<void(const QString& recordPath, int count)> keepUnwrittenCount;
  qint64 turnStart = 0;
  bool warned = false;                  // a failed write was reported once
  // Lines that could not be written yet: tried again, oldest first, with every later answer.
  std::vector<record::Line> unwritten;
  QString unwrittenPath;
  int dropped = 0;                      // lines given up when too many waited
  qint64 elapsedMs() const;
  QDateTime dateTime() const;
};

// The battle tells the record when a command phase begins and when a verdict is known.
void NoteTurnStart(Game& g);
void RecordTurn(Game& g, record::Verdict v, const QString& answer, const QString& monsterLine, int hpLost);
// Game start in slot `slot` (1..8) from the template: a new record.
void NoteNewGame(Game& g, int slot);
