#pragma once
#include <QString>
#include <QStringList>

#include "shell/windowmodel.h"

struct Game;

// The message window textw: MessageLines shown one a press of "PUSH", or a yes/no question.
// Each line is printed in rows of 14 characters.
class MessageWindow : public WindowModel {
 public:
  static constexpr int kRowChars = 14;
  static constexpr int kDesignWidth = 3615, kDesignHeight = 2925;
  static constexpr int kShownWidth = 3735, kShownHeight = 3330;

  // Loading: page 1 and effect "16".
  explicit MessageWindow(Game& g);
  // Places the window over the main window and prints line 1 of n.
  void open(int n);
  // Set for the ending's quit question: its "はい" lets the next "PUSH" end the program.
  bool endsGameOnYes = false;
  int messagePage() const { return page_; }

  void onClick(const QString& control, int index) override;
  // No close box: only the task list's request (which ends the whole program) closes it.
  void onCloseRequest(int mode) override;

  // A line as printed rows: 14 characters a row, the rest in the last; "" gives one empty row.
  static QStringList wrap(const QString& line);

 private:
  void print(const QString& line);
  void answer(bool yes);
  void push();

  Game& g_;
  int page_ = 1;
  bool quitAnswered_ = false;
};

// Shows MessageLines 1..n, one more a press of "PUSH", then restores the map. An empty
// caption keeps the window's own ("メッセージ").
void ShowMessage(Game& g, int n, const QString& caption = QString());
// Shows line 1 with "はい"/"いいえ"; the answer prints line 9 or 10 and sets yesNoAnswer.
void AskYesNo(Game& g, int n, const QString& caption = QString(), bool endsGameOnYes = false);
// The first "*" of a text from a data file stands for the hero's name.
QString ReplaceHeroMark(const Game& g, const QString& text);
