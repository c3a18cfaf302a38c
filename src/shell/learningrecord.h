#pragma once
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

struct Game;
struct GameState;

// The learning record: every judged turn of a battle, one line of a UTF-8 CSV file per save
// slot (RECORD<n>.CSV beside the slot's saves), for the pupil and the teacher.

namespace record {

// How a turn ended. The texts are what the file holds in its 判定 column.
enum class Verdict { Right, Wrong, Unlisted, TimeUp, Fled, Caught, SameValue };
QString VerdictText(Verdict v);  // 正解 誤答 想定外 時間切れ 逃走 逃走失敗 形ちがい
bool VerdictFromText(const QString& text, Verdict* v);
// A verdict that counts as an attempt at the problem (accuracy and time are taken over these).
inline bool Attempted(Verdict v) { return v == Verdict::Right || v == Verdict::Wrong || v == Verdict::Unlisted || v == Verdict::TimeUp; }

struct Line {
  QDateTime when;        // local time, whole seconds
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

// The first line of every record file.
QString HeaderLine();
// One line of the file, without its line end.
QString FormatLine(const Line& l);
// False for a line that is not a record line (the header, a torn or edited line).
bool ParseLine(const QString& text, Line* out);
// Answer codes as the file shows them, and back.
QString AnswerText(const QString& codes);

struct ReadResult {
  std::vector<Line> lines;
  bool found = false;     // the file exists and could be read
  bool tornLast = false;  // the last line had no line end (a write cut short): skipped
  int badLines = 0;       // other lines that are not record lines: skipped
};
ReadResult ReadRecordFile(const QString& path);

// The folder of the save slots 1..8, where the record files lie too.
QString RecordFolder(const GameState& st);
// RECORD<n>.CSV in `folder` (matched without regard to case when it exists).
QString RecordPath(const QString& folder, const QString& slotText);
// Appends one line, creating the file with its header; a torn last line is closed off first so
// that it cannot swallow the new one. The line goes out in one write and is flushed.
bool AppendLine(const QString& path, const Line& l, QString* error = nullptr);
// A new game in a slot: the slot's record, if any, is renamed RECORD<n>-yyyyMMdd-hhmmss.CSV and
// kept. Returns the new name ("" when there was nothing to keep or it could not be renamed).
QString StartNewRecord(const QString& folder, const QString& slotText, const QDateTime& now);

}  // namespace record

// Kept by the running game: the clocks of the record. A game without one records nothing.
struct LearningRecorder {
  std::function<qint64()> clockMs;      // a steady clock in ms; null: the real one
  std::function<QDateTime()> now;       // the date and time written; null: the local time
  qint64 turnStart = 0;
  bool warned = false;                  // a failed write was reported once
  qint64 elapsedMs() const;
  QDateTime dateTime() const;
};

// The battle tells the record when a command phase begins and when a verdict is known.
void NoteTurnStart(Game& g);
void RecordTurn(Game& g, record::Verdict v, const QString& answer, const QString& monsterLine, int hpLost);
// Game start in slot `slot` (1..8) from the template: a new record.
void NoteNewGame(Game& g, int slot);
