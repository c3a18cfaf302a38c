#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTextStream>
#include <functional>
#include <memory>
#include <vector>

#include "shell/learningrecord.h"

struct Game;

// The teacher's report on a slot's learning record: one HTML page with its pictures inside
// (PNG data URLs), readable in any browser and in the game's help window; and the merged table
// of every slot of a game folder.

namespace report {

struct GroupFigures {
  int level = 0, group = 0;
  QString topic;        // from the first comment of the group's MON file
  int attempts = 0;     // right, listed wrong, unlisted and time-outs
  int right = 0, timeUps = 0, flights = 0;  // flights: fled and caught
  long long seconds = 0;                    // over the attempts
  int hpLost = 0;
  double accuracy() const { return attempts ? double(right) / attempts : 0.0; }
  double averageSeconds() const { return attempts ? double(seconds) / attempts : 0.0; }
};

struct WrongAnswer {
  int level = 0, group = 0, problem = 0;
  QString answer;       // as the record shows it
  bool listed = false;  // a listed wrong answer (with the monster's line)
  QString monsterLine;
  int count = 0;
};

struct DayFigures {
  QDate day;
  int attempts = 0, right = 0;
  double accuracy() const { return attempts ? double(right) / attempts : 0.0; }
};

struct Figures {
  QString hero;
  int heroLevel = 0, level = 0;  // of the latest line
  QDateTime first, last;
  int turns = 0, attempts = 0, right = 0, timeUps = 0, fled = 0, caught = 0, hpLost = 0;
  long long seconds = 0;
  std::vector<GroupFigures> groups;  // by level, then group
  std::vector<WrongAnswer> wrong;    // the most frequent first (then by group and problem), at most 10
  std::vector<DayFigures> days;      // in order
  double accuracy() const { return attempts ? double(right) / attempts : 0.0; }
  double averageSeconds() const { return attempts ? double(seconds) / attempts : 0.0; }
};

Figures Compute(const std::vector<record::Line>& lines);

struct PageInput {
  QString slotText;
  QString recordPath;
  record::ReadResult read;
  // Names a group (level, MON number); null: no topics.
  std::function<QString(int, int)> topic;
  // Draws answer codes typeset as PNG bytes; null or empty: the codes as text only.
  std::function<QByteArray(const QString&)> typeset;
  // The review notebook's section (missed problems with their answers); null: none.
  std::function<QString(const std::vector<record::Line>&)> notebook;
};
QString PageHtml(const PageInput& in);
// The notebook section of a slot's page: its note file and the MON files of `appDir`, answers
// drawn on `scratch` (null: as text).
std::function<QString(const std::vector<record::Line>&)> NotebookSection(const QString& appDir, const QString& notePath,
                                                                         std::unique_ptr<Game> scratch);

// The topic of MON<group>.DAT in MON3<level> of the game folder `appDir` (with its separator).
QString GroupTopic(const QString& appDir, int level, int group);

// --report SLOT --out FILE: the record in `saveFolder` (the slots' folder) of the game folder
// `gameDir`. 0 written, 1 a fault, 2 a wrong slot (told on `err`).
int WriteReport(const QString& gameDir, const QString& saveFolder, const QString& slot, const QString& outFile, QTextStream& err);
// --report-all DIR --out FILE.csv: every record file in the slots' folder, current and kept.
int WriteReportAll(const QString& saveFolder, const QString& outFile, QTextStream& err);

}  // namespace report

// The report key on the map: the page of the running game's slot, written beside the record
// (REPORT<n>.HTML) and opened in the help window.
void ShowLearningReport(Game& g);
