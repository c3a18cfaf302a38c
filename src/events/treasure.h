#pragma once
#include <QString>
#include <QStringList>

struct Game;

// A trading person of event entry k.
void RunTradeEvent(Game& g, int k);
// The examination of the hero's cell: chests of every kind, taken, locked or found with a
// full bag. The callers set commandBusy (and, for the button, animationPaused and the focus).
void ExamineHere(Game& g);

// A trade's first text "asked/offered/refusal" and its second "line1+line2", as read.
struct TradeTexts {
  bool twoSlashes = false;  // text 1 has both "/"
  long long asked = 0, offered = 0;
  QString refusal;          // the rest after the second "/"
  bool refusalPlus = false, acceptPlus = false;  // the refusal and text 2 hold a "+"
};
TradeTexts ReadTradeTexts(const QString& text1, const QString& text2);
// The faults of a trade's texts for --check (each fault one line), or nothing: a missing "/"
// or "+", both numbers gold amounts, a number of exactly 30, a negative asked number, an
// offered number below 1.
QStringList TradeFaults(const TradeTexts& t);
// Whether the trade can be carried out: text 1 has both "/" and its numbers have a meaning.
// Otherwise the person only speaks. A text without its "+" shows as one line and stops nothing.
bool TradeCarriedOut(const TradeTexts& t);
// The amount of a gold chest as shown: a blank, the number and "G", right-aligned in 12.
QString GoldText(long long amount);
