#pragma once
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "battle/problembank.h"
#include "shell/learningrecord.h"

struct Game;

// The review notebook (ふりかえりノート): the problems a slot's learning record shows as missed,
// to be read again with their right answers and explanations and tried once more without the
// clock. What the pupil has reviewed is kept in NOTE<n>.CSV beside the slot's record; the record
// and the saves are never changed by it.

namespace notebook {

// One missed problem, by its latest miss.
struct Entry {
  int level = 0, group = 0, problem = 0;
  QDateTime lastMiss;     // the newest missed turn
  record::Verdict lastVerdict = record::Verdict::Unlisted;  // how that turn ended
  QString lastAnswer;     // the last wrong answer typed, as the record writes it ("" none)
  int misses = 0;         // missed turns
  QDateTime reviewed;     // the newest right answer in the notebook; invalid: none
  // Reviewed after its last miss: a problem missed again waits again.
  bool done() const { return reviewed.isValid() && reviewed >= lastMiss; }
};


// A turn that shows a missed problem: a wrong answer (listed or not), a time-out, a flight
// (fled or caught).
bool Missed(record::Verdict v);

struct Review {
  int level = 0, group = 0, problem = 0;
  QDateTime when;
};

// The missed problems of a record, newest miss first, with the reviews laid over them.
std::vector<Entry> Collect(const std::vector<record::Line>& lines, const std::vector<Review>& reviews);

// NOTE<n>.CSV in `folder` (matched without regard to case when it exists).
QString NotePath(const QString& folder, const QString& slotText);
// The reviews of a note file; lines that are not reviews are skipped, a missing file is empty.
std::vector<Review> ReadNotes(const QString& path);
// Writes the whole note file anew through a temporary file, so that a cut-off write leaves the
// old one. False (with the reason) when it could not be written.
bool WriteNotes(const QString& path, const std::vector<Review>& reviews, QString* error = nullptr);
// Sets the review of one problem (a later review of the same problem replaces it).
void AddReview(std::vector<Review>& reviews, const Review& r);

// A problem as its MON file holds it, with what the notebook shows beside it.
struct Problem {
  bool found = false;
  QString error;        // why it could not be read
  ProblemRecord record;
  QString title;        // the text after the number of its m line
  QString explanation;  // the text of its #解説 line ("" none)
  QString rightAnswer;  // the first listed right answer ("" none)
};

// The problems of the game folder's MON files, each file read once.
class ProblemFiles {
 public:
  explicit ProblemFiles(QString appDir) : appDir_(std::move(appDir)) {}
  const Problem& get(int level, int group, int problem);

 private:
  QString appDir_;
  std::map<std::tuple<int, int, int>, Problem> problems_;
  std::map<std::pair<int, int>, bool> read_;
  void readFile(int level, int group);
};

// The comment lines `#解説 text` of a MON file's text, by problem (1..10): the first such line
// after a problem's m line and before the next one.
std::map<int, QString> Explanations(const QString& text, const std::vector<ProblemRecord>& records);

// Splits a text into rows of `columns` full-width characters (a half-width one takes half a
// column), by the rule of the message windows (WrapRows): closing punctuation never begins a row.
QStringList Rows(const QString& text, int columns);

// Pictures of problems and answers drawn by the typesetting engine on a game of its own.
class Painter {
 public:
  // `g` is a scratch game with the static tables and the sheets loaded.
  explicit Painter(std::unique_ptr<Game> g);
  ~Painter();
  bool ready() const;
  // The problem as the battle shows it: the two typeset canvases (null when that part is plain
  // text, which is then in plain1/plain2) and the monster's portrait.
  struct ProblemPictures {
    QImage part1, part2, monster;
    QString plain1, plain2;
  };
  ProblemPictures problem(const ProblemRecord& r, int group);
  // Answer codes (as typed, without the line end) drawn as the answer box shows them; the full
  // 281 x 89 box.
  QImage answerBox(const QString& codes);
  // The same cut to the ink, with `margin` pixels round it; null when nothing was drawn.
  QImage answerInk(const QString& codes, int margin);
  Game& game() { return *g_; }

 private:
  std::unique_ptr<Game> g_;
};
// A scratch game for a Painter from the running one (its tables and sheets).
std::unique_ptr<Game> ScratchOf(const Game& g);
// A scratch game read from a game folder (for the report outside the game); null when its
// data cannot be read.
std::unique_ptr<Game> ScratchFromFolder(const QString& gameDir);

// "５月３日" style day and the words for a verdict ("まちがえた", "逃げた" ...).
QString DayText(const QDate& d);
QString VerdictWords(record::Verdict v);
QString LevelName(int level);

// The report's list for the teacher: every missed problem with its right answer, the
// explanation and whether it was reviewed. `typeset` draws answer codes as PNG bytes (null: the
// codes as text).
QString ReportSection(const std::vector<Entry>& entries, ProblemFiles& files, Painter* painter);

// The note file of the running game's slot ("" without a slot).
QString NotePathOf(const Game& g);
// Whether the notebook of the running game's slot has any problem in it (false in a game that
// keeps no record).
bool HasEntries(const Game& g);
// Whether the notebook of the running game's slot lists the problem (level 1..3, MON number,
// 1..10) as waiting to be reviewed, read from the record (false without one).
bool Waits(const Game& g, int level, int group, int problem);
// The problem level of the running game (1..3) from its problem folder.
int CurrentLevel(const Game& g);

}  // namespace notebook

// The N key on the map and the formula book: the notebook of the running game's slot, modal.
void OpenNotebook(Game& g);
