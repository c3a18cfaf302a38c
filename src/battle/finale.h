#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "shell/windowmodel.h"
#include "text/errors.h"

struct Game;

// The last master's series of problems (bank slot 4 of his map, problems 6 to 10); sets
// finalChallengeWon = 1 when won, and Game::closingDue: the step shows the closing screen. Its texts are checked before anything starts: a fault is
// shown with file and line, and the challenge does not start.
void RunFinalChallenge(Game& g);

// The texts of the challenge, lastmesg.txt in `dataDir`: 9 to 14 fields, each one text.
// Field 0 the opening, 1..5 after each battle, 6 after the last one, 7..last-1 the closing
// speech, last the final line. A missing file or a count outside 9..14 raises DataError.
QStringList ReadChallengeTexts(const QString& dataDir);

// The closing texts people speak after the challenge, MESSAGE.DAT in `dataDir`: records of
// two texts, at least four (only the first four are spoken). Faults raise DataError.
struct EndingText {
  QString first, second;
};
std::vector<EndingText> ReadEndingTexts(const QString& dataDir);

// What --check reports of the two files.
void CheckChallengeTexts(const QString& dataDir, std::vector<DataError>& faults);

// The closing screen after the challenge is won, before the first town in ending mode:
// "おわり", the six crests, the hero's name, his level and the time played, and "PUSH".
class ClosingWindow : public WindowModel {
 public:
  static constexpr int kWidth = 5400, kHeight = 4380;
  explicit ClosingWindow(Game& g);
  void onClick(const QString& control, int index) override;
  // No close box: only the task list's request (which ends the whole program) closes it.
  void onCloseRequest(int mode) override;

 private:
  Game& g_;
  QImage crests_;
};
// Shows the closing screen modally.
void ShowClosingScreen(Game& g);
