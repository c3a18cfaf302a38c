#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "text/errors.h"

struct Game;

// One problem record of a MON file as read, with the lines it came from (1-based, 0 none).
struct ProblemRecord {
  QString part1[3];  // [1] typeset line: glyph codes ending in Chr(13); [2] plain line
  QString part2[3];
  int16_t time = 0, damage = 0, exp = 0, gold = 0;
  QString answerTexts[11];  // places 1..10
  int16_t answerValues[11] = {};
  QString answerMessages[11];
  int answerCount = 0;  // places the judge checks: answers read, plus one after a short line
  int answersRead = 0;  // answer lines read
  int startLine = 0;    // the m line
  int part1Lines[3] = {}, part2Lines[3] = {};
  int numbersLine = 0;
  int answerLines[11] = {};
  int listEndLine = 0;                 // the short line that ended the answers
  bool listEndIsRecordStart = false;   // ...was an m line, so the next record is skipped
  bool listEndHasComma = false;        // ...looked like an answer too short to count
};

struct ProblemFile {
  QString path;
  std::vector<ProblemRecord> records;  // at most ten
};

// Reads a MON file (code page 932) or its decoded text. Every fault raises DataError naming the
// file and the line; with `faults` given, faults are collected instead and reading goes on
// where the file still makes sense.
ProblemFile ReadProblemFile(const QString& path, std::vector<DataError>* faults = nullptr);
ProblemFile ParseProblemText(const QString& path, const QString& text, std::vector<DataError>* faults = nullptr);

// A MON file number as maps write it. Numbers form file names, so only digits with a value of
// 1..64 are accepted.
bool IsMonNumber(const QString& text);
// "MON" & number & ".DAT".
QString ProblemFileName(const QString& monNumber);

struct GameState;
// Puts one record into problem p of bank slot `slot`.
void StoreProblemRecord(GameState& st, int slot, int p, const ProblemRecord& r);

// Fills bank slot 1..4 from the MON file that mapMonsterGroups(slot) names, in problemDir, and
// records the number in loadedGroups(slot). A fault (a bad number, a missing or malformed
// file) raises DataError; the slot is then left empty and loadedGroups(slot) is "", so the
// next encounter tries again.
void LoadProblemBank(Game& g, int slot);

// Cross-checks the MON files that the maps name: each exists in MON31, MON32 and MON33, its
// records are complete, every answer types as it is written, every problem has a right answer.
// Appends every fault found.
void CheckProblemBanks(const QString& gameDir, const QStringList& monNumbersUsedByMaps,
                       std::vector<DataError>& faults);
// The same checks for one file's text (used by CheckProblemBanks).
void CheckProblemText(const QString& path, const QString& text, std::vector<DataError>& faults);
