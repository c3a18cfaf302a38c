#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <atomic>
#include <functional>
#include <memory>
#include <map>
#include <bitset>
#include <unordered_map>
#include <tuple>
#include <vector>

#include "shell/learningrecord.h"

struct Game;

// The teacher's report on a slot's learning record: one HTML page with its pictures inside
// (PNG data URLs), readable in any browser and in the game's help window; and the merged table
// of every slot of a game folder.

namespace report {

// The report's counting columns, one per distinct `column` of the verdict table, in its order.
const std::vector<QString>& Columns();
int ColumnOf(record::Verdict v);

// Counts of answers (turns), not of problems: one problem answered three times counts three.
struct Counts {
  int answers = 0;            // attempts: right, wrong, unlisted, time-outs
  int right = 0;
  long long seconds = 0;      // over the attempts
  int hpLost = 0;
  std::vector<int> columns;   // by Columns()
  Counts() : columns(Columns().size(), 0) {}
  int column(const QString& name) const;
  double accuracy() const { return answers ? double(right) / answers : 0.0; }
  double averageSeconds() const { return answers ? double(seconds) / answers : 0.0; }
  void add(const record::Line& l);
};

struct GroupFigures : Counts {
  int level = 0, group = 0;
  QString topic;        // from the first comment of the group's MON file
  int problems = 0;     // different problems of the group met
};

struct DayFigures : Counts {
  QDate day;
};

// An answer typed to a problem, with how often (for the verdicts the table lists).
struct ListedAnswer {
  QString answer;       // as the record shows it
  record::Verdict verdict = record::Verdict::Wrong;
  QString monsterLine;
  int count = 0;
};
struct ProblemAnswers {
  int level = 0, group = 0, problem = 0;
  int total = 0;                        // answers of this listing to the problem
  std::vector<ListedAnswer> answers;    // the most frequent first, at most kAnswersShown
};
struct Listing {
  QString heading;
  QString counted;                      // the report column of its verdicts
  std::vector<ProblemAnswers> problems; // the most answers first, at most kProblemsShown
};
constexpr int kProblemsShown = 10;
constexpr int kAnswersShown = 5;

struct Figures : Counts {
  QString hero;
  int heroLevel = 0, level = 0;  // of the latest line
  QDateTime first, last;
  int turns = 0;
  int problems = 0;                  // different problems met
  std::vector<GroupFigures> groups;  // by level, then group
  std::vector<Listing> listings;     // by the verdict table's order of headings
  std::vector<DayFigures> days;      // in order
};

// Takes record lines one at a time and keeps only what the report shows: its memory grows
// with the groups, days and different answers, not with the lines.
class Tally {
 public:
  void add(const record::Line& l);
  Figures figures() const;

 private:
  struct AnswerKey {
    int level, group, problem;
    QString answer;
    record::Verdict verdict;
    bool operator==(const AnswerKey& o) const {
      return level == o.level && group == o.group && problem == o.problem && verdict == o.verdict && answer == o.answer;
    }
  };
  struct AnswerHash {
    size_t operator()(const AnswerKey& k) const {
      return qHash(k.answer, size_t(k.level * 1000003 + k.group * 101 + k.problem) ^ size_t(k.verdict) << 20);
    }
  };
  struct AnswerCount {
    QString monsterLine;
    int count = 0;
  };
  struct Group {
    GroupFigures figures;
    std::bitset<100> seen;  // problems met
  };
  void prune();
  Figures f_;
  std::map<std::pair<int, int>, Group> groups_;
  std::map<QDate, DayFigures> days_;
  DayFigures* today_ = nullptr;  // the day of the last line (lines come in order)
  std::unordered_map<AnswerKey, AnswerCount, AnswerHash> answers_;
  int pruneBelow_ = 1;
};

Figures Compute(const std::vector<record::Line>& lines);

// A problem as the battle shows it: each of its two parts is a typeset line (a picture) or a
// plain text; and its right answers.
struct ProblemShown {
  bool found = false;
  QString texts[2];
  QByteArray pictures[2];    // PNG
  QStringList rightAnswers;  // answer codes, as the record writes them
};

struct PageInput {
  QString slotText;
  QString recordPath;
  record::ReadSummary read;
  Figures figures;
  // Names a group (level, MON number); null: no topics.
  std::function<QString(int, int)> topic;
  // Draws answer codes (as the record writes them) typeset, as PNG bytes; null or empty: the
  // codes as text.
  std::function<QByteArray(const QString&)> typeset;
  // The problem (level, MON number, problem number); null: shown by its numbers only.
  std::function<ProblemShown(int, int, int)> problem;
  // The missed turns kept for the notebook's section: per problem its last miss and its last
  // wrong answer, and how many misses (read with the rest, so the record is read once).
  struct Missed {
    record::Line last, lastAnswered;
    int count = 0;
  };
  std::map<std::tuple<int, int, int>, Missed> missed;
  // The review notebook's section from `missed`; null: none.
  std::function<QString(const PageInput&)> notebook;
};
QString PageHtml(const PageInput& in);
// The notebook section of a slot's page: the missed problems, the reviews of its note file and
// the MON files of `appDir`, answers drawn on `scratch`.
std::function<QString(const PageInput&)> NotebookSection(const QString& appDir, const QString& notePath,
                                                         std::unique_ptr<Game> scratch);

// Reads the record at `path` into `in` (its summary and figures).
void ReadInto(PageInput& in, const std::atomic<bool>* cancel = nullptr);

// The topic of MON<group>.DAT in MON3<level> of the game folder `appDir` (with its separator).
QString GroupTopic(const QString& appDir, int level, int group);

// --report SLOT --out FILE: the record in `saveFolder` (the slots' folder) of the game folder
// `gameDir`. 0 written, 1 a fault, 2 a wrong slot (told on `err`, in Japanese).
int WriteReport(const QString& gameDir, const QString& saveFolder, const QString& slot, const QString& outFile, QTextStream& err);
// --report-all DIR --out FILE.csv: every record file in the slots' folder, current and kept.
int WriteReportAll(const QString& saveFolder, const QString& outFile, QTextStream& err);

}  // namespace report

// The report key on the map: the page of the running game's slot, written beside the record
// (REPORT<n>.HTML) and opened in the help window. A long record is read on a thread of its own
// while a small window says so (with a button to stop), so the game never freezes.
void ShowLearningReport(Game& g);
