#pragma once
#include <QString>
#include <QStringList>

#include "shell/windowmodel.h"

struct Game;

// The message window textw: MessageLines shown one a press of "PUSH", or a yes/no question.
// Each line is printed in rows of 14 characters (WrapRows: closing punctuation never begins a row).
class MessageWindow : public WindowModel {
 public:
  static constexpr int kRowChars = 14;
  static constexpr int kDesignWidth = 3615, kDesignHeight = 2925;
  static constexpr int kShownWidth = 3735, kShownHeight = 3330;

  // Loading: page 1 and effect "16" (the fanfare "5" instead when line 1 is the fanfare's).
  explicit MessageWindow(Game& g, int fanfareLine = 0);
  // Places the window over the main window and prints line 1 of n.
  void open(int n);
  // Set for the ending's quit question: its "はい" lets the next "PUSH" end the program.
  bool endsGameOnYes = false;
  int messagePage() const { return page_; }

  void onClick(const QString& control, int index) override;
  // No close box: only the task list's request (which ends the whole program) closes it.
  void onCloseRequest(int mode) override;

  // A line as printed rows: 14 characters a row, the rest in the last; "" gives one empty row;
  // a row never begins with closing punctuation (WrapRows).
  static QStringList wrap(const QString& line);

 private:
  void print(const QString& line);
  void answer(bool yes);
  void push();

  Game& g_;
  int fanfareLine_ = 0;  // the line shown with the fanfare in place of the page's click
  int page_ = 1;
  bool quitAnswered_ = false;
};

// Shows MessageLines 1..n, one more a press of "PUSH", then restores the map. An empty
// caption keeps the window's own ("メッセージ"). Line `fanfareLine` (1..n) comes with the
// fanfare "5" instead of the click "16", for a find worth celebrating; a later click would cut
// a fanfare played before the window opens.
void ShowMessage(Game& g, int n, const QString& caption = QString(), int fanfareLine = 0);
// Shows line 1 with "はい"/"いいえ"; the answer prints line 9 or 10 and sets yesNoAnswer.
void AskYesNo(Game& g, int n, const QString& caption = QString(), bool endsGameOnYes = false);
// The first "*" of a text from a data file stands for the hero's name.
QString ReplaceHeroMark(const Game& g, const QString& text);
