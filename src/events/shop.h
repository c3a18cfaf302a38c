#pragma once
#include <QString>
#include <QStringList>

#include "shell/windowmodel.h"

struct Game;

// The convenience store convw ("コンビニエンスストアー"): the map's eight foods with their
// prices; one can be bought per visit. A purchase happens only on the OK that follows the
// thanks reply for the same line.
class StoreWindow : public WindowModel {
 public:
  // The list and its label are widened so that a line of a name of eight full-width
  // characters and its price fits; the window grows by the same amount.
  static constexpr int kListWidth = 2250;
  static constexpr int kWidened = kListWidth - 1695;
  static constexpr int kWidth = 2880 + kWidened, kHeight = 4260;
  static constexpr int kReplyRowChars = 11;

  // Loading: the list, the count of filled food slots, effect "16".
  explicit StoreWindow(Game& g);

  void onClick(const QString& control, int index) override;
  // Closed by the system rather than by its buttons: the program ends.
  void onCloseRequest(int mode) override;

  int storeFoodCount() const { return foodCount_; }
  int storeChoice() const { return choice_; }

  // One list line: name padded or cut to 8, price right-aligned in 4 (the last 4 kept), "G".
  static QString ListLine(const QString& name, int price);
  // A reply as printed rows of 11 characters, the rest in the last row; closing punctuation
  // never begins a row (WrapRows).
  static QStringList ReplyRows(const QString& reply);

 private:
  bool usable(const char* control) const;
  void print(const QStringList& rows);
  void buy();
  void push();

  Game& g_;
  int foodCount_ = 0;
  int choice_ = -1;
  int confirmed_ = 0;  // the line the last thanks reply confirmed, 0 none
};

// The store of the current map (event code 2).
void OpenStore(Game& g);
// The inn (event code 1): its name and price are the texts of event entry 1.
void StayAtInn(Game& g);
// "こんにちは…です。一泊  8Gですが、お泊まりになりますか？"
QString InnQuestion(const QString& innName, const QString& priceText);
