/*
 * Handles examining chests and dealing with trading people. ExamineHere finds the chest index
 * under the hero in treasureGrid and passes it to a monster, item, food or gold handler according
 * to the chest's kind. A chest's treasureState is compared with the strongest key while the chest
 * is full, and it becomes -1 once the chest is taken. RunTradeEvent parses an entry's texts with
 * ReadTradeTexts and gates them with TradeCarriedOut, then moves items, crests or gold. Items and
 * foods are added at the first empty slot. With a full bag, the new one goes into slot 8 after
 * OpenItemBag or OpenFoodBag returns above 0, and slot 0 is then read as the one discarded.
 */
#include "events/treasure.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdint>

#include "events/bag.h"
#include "events/door.h"
#include "events/message.h"
#include "shell/game.h"
#include "text/textutil.h"
#include "world/encounter.h"
#include "world/mapstatus.h"

namespace {

// Stands for the hero's name while a text from a map is divided at its separators, so that a
// name holding "/" or "+" cannot change where the text divides.
constexpr char16_t kNameMark = u'\uE000';

// Only the first "*" is marked; any later "*" stays as it is. named() puts the hero's name back
// only after splitting, so a name such as "x+y" cannot add a division.
QString mark(const QString& text) {
  QString out = text;
  const int star = out.indexOf(u'*');
  if (star >= 0) out[star] = QChar(kNameMark);
  return out;
}

QString named(const Game& g, QString text) { return text.replace(QChar(kNameMark), g.st.heroName); }

// At most `parts` pieces: the last one keeps any further separators.
QStringList splitInto(const QString& text, QChar sep, int parts) {
  QStringList out;
  int from = 0;
  // Stops after parts-1 separators: splitInto("1/2/a/b", '/', 3) gives "1", "2" and "a/b", and
  // text with no separator is a single piece.
  while (out.size() < parts - 1) {
    const int at = text.indexOf(sep, from);
    if (at < 0) break;
    out << text.mid(from, at - from);
    from = at + 1;
  }
  out << text.mid(from);
  return out;
}

// "line1+line2" into MessageLines 1 and 2 (without "+" all of it is line 1).
void putTwoLines(Game& g, const QString& markedText) {
  const QStringList lines = splitInto(markedText, u'+', 2);
  g.st.MessageLines(1) = named(g, lines.value(0));
  g.st.MessageLines(2) = named(g, lines.value(1));
}

// Ids outside 0..31 give an empty name, and the table is not read.
QString itemName(const GameState& st, long long id) { return id >= 0 && id <= 31 ? st.itemNames(int(id)) : QString(); }
QString foodName(const GameState& st, long long id) { return id >= 0 && id <= 31 ? st.foodNames(int(id)) : QString(); }
QString eight(const QString& name) { return PadRight(CutLeft(name, 8), 8); }

// Filled slots before the first empty one (8 when none is empty).
int filledSlots(const Table<int16, 8>& bag) {
  // Slot 0 is not counted. A bag of 5, 7, 0, … gives 2, and the next item goes into slot 3.
  for (int i = 1; i <= 8; ++i)
    if (bag(i) == 0) return i - 1;
  return 8;
}

void addGold(GameState& st, long long amount) {
  // The sum is taken in long long and clamped to the int32 range, so a huge or negative amount
  // saturates instead of wrapping heroGold.
  st.heroGold = int32(std::clamp<long long>(st.heroGold + amount, INT32_MIN, INT32_MAX));
}

void applyTravel(GameState& st, long long offered) {
  // Offered numbers 27, 28 and 29 set travelLevel to 1, 2 and 3; any other number leaves it
  // unchanged.
  if (offered >= 27 && offered <= 29) st.travelLevel = int16(offered - 26);
}

void monsterChest(Game& g, int t) {
  GameState& st = g.st;
  st.MessageLines(1) = QStringLiteral("宝箱は問題モンスターだった！");
  ShowMessage(g, 1);
  // Taken before the battle, whatever its outcome.
  st.treasureState(t) = -1;
  // Without a random source u is 0, which picks monster 1. int(u*4)+1 yields 1 to 4, and qMin
  // keeps a u of 1.0 at 4.
  const double u = g.random ? g.random->next() : 0.0;
  EngageMonster(g, qMin(int(u * 4) + 1, 4));
}

void itemChest(Game& g, int t, int id, bool locked) {
  GameState& st = g.st;
  const QString& name = st.heroName;
  const QString item = itemName(st, id);
  st.MessageLines(1) = name + QStringLiteral("は何かを見つけました！");
  if (locked) {
    st.MessageLines(2) = QStringLiteral("しかし、鍵がかかっています。");
    ShowMessage(g, 2);
    return;
  }
  // Ids 21 to 26 fill crest slots 1 to 6, so 23 goes into slot 3.
  if (id >= 21 && id <= 26) {
    // Crests never take a bag slot.
    st.crests(id - 20) = int16(id);
    st.MessageLines(2) = name + QStringLiteral("は、") + item + QStringLiteral("を手に入れました");
    ShowMessage(g, 2, QString(), 2);  // the crest comes with the fanfare
    st.treasureState(t) = -1;
    return;
  }
  const int count = filledSlots(st.itemBag);
  if (count < 8) {
    st.MessageLines(2) = name + QStringLiteral("は") + item + QStringLiteral("を手に入れました。");
    ShowMessage(g, 2);
    // The item fills the first empty slot, right after the filled run that filledSlots counted.
    st.itemBag(count + 1) = int16(id);
    st.treasureState(t) = -1;
    return;
  }
  st.MessageLines(2) = name + QStringLiteral("は") + item + QStringLiteral("をみつけました！");
  ShowMessage(g, 2);
  st.MessageLines(1) = QStringLiteral("しかし、これ以上もてません、何か捨てますか？");
  st.MessageLines(9) = QStringLiteral("鞄の中を調べましょう。");
  st.MessageLines(10) = QStringLiteral("そうですね。もったいないですよね。");
  AskYesNo(g, 1);
  // The item is taken only on a yes followed by a bag choice above 0. It goes into slot 8, and
  // slot 0 names the item thrown away. Otherwise the chest keeps its state and can be found again.
  if (st.yesNoAnswer == 1 && OpenItemBag(g) > 0) {
    st.MessageLines(1) = name + QStringLiteral("は") + itemName(st, st.itemBag(0)) + QStringLiteral("を捨てて") + item +
                         QStringLiteral("を手に入れた");
    ShowMessage(g, 1);
    st.itemBag(8) = int16(id);
    st.treasureState(t) = -1;
  } else {
    st.MessageLines(1) = name + QStringLiteral("は") + item + QStringLiteral("をあきらめました。");
    ShowMessage(g, 1);
  }
}

void foodChest(Game& g, int t, int id, bool locked) {
  GameState& st = g.st;
  const QString& name = st.heroName;
  const QString food = foodName(st, id);
  st.MessageLines(1) = name + QStringLiteral("は何かを見つけました！");
  if (locked) {
    st.MessageLines(2) = QStringLiteral("しかし、鍵がかかっています");
    ShowMessage(g, 2);
    return;
  }
  const int count = filledSlots(st.foodBag);
  if (count < 8) {
    st.MessageLines(2) = name + QStringLiteral("は") + food + QStringLiteral("を手に入れました。");
    ShowMessage(g, 2);
    st.foodBag(count + 1) = int16(id);
    st.treasureState(t) = -1;
    return;
  }
  st.MessageLines(2) = name + QStringLiteral("は") + food + QStringLiteral("をみつけました。");
  ShowMessage(g, 2);
  st.MessageLines(1) = QStringLiteral("しかし、これ以上食べ物をもてません、何か食べますか？");
  st.MessageLines(9) = QStringLiteral("鞄の中を調べましょう。");
  st.MessageLines(10) = QStringLiteral("そうですね。おなかいっぱいですものね。");
  AskYesNo(g, 1);
  // Works like the item case, but the chosen food is eaten to free room, and slot 0 names the food
  // eaten.
  if (st.yesNoAnswer == 1 && OpenFoodBag(g) > 0) {
    st.MessageLines(1) = name + QStringLiteral("は") + foodName(st, st.foodBag(0)) + QStringLiteral("食べて") + food +
                         QStringLiteral("を手に入れた");
    ShowMessage(g, 1);
    st.foodBag(8) = int16(id);
    st.treasureState(t) = -1;
  } else {
    st.MessageLines(1) = name + QStringLiteral("は") + food + QStringLiteral("をあきらめました。");
    ShowMessage(g, 1);
  }
}

void goldChest(Game& g, int t, int amount, bool locked) {
  GameState& st = g.st;
  st.MessageLines(1) = st.heroName + QStringLiteral("は何かを見つけました！");
  if (locked) {
    st.MessageLines(2) = QStringLiteral("しかし、鍵がかかっています。");
    ShowMessage(g, 2);
    return;
  }
  // For a gold chest the content number is the amount. The chest is marked taken, then the gold is
  // added and the map status is refreshed to show the new total.
  st.MessageLines(2) = st.heroName + QStringLiteral("は") + GoldText(amount) + QStringLiteral("を手に入れました。");
  ShowMessage(g, 2);
  st.treasureState(t) = -1;
  addGold(st, amount);
  UpdateMapStatus(g);
}

}  // namespace

QString GoldText(long long amount) {
  // Non-negative amounts get a blank where negative ones get "-", so the text keeps one column for
  // the sign before right-aligning to 12.
  const QString sign = amount < 0 ? QStringLiteral("-") : QStringLiteral(" ");
  return RightAlign(sign + NumberText(amount) + QStringLiteral("G"), 12);
}

void ExamineHere(Game& g) {
  GameState& st = g.st;
  // Every branch falls through to the reset at the end, so commandBusy is 1 only for the length of
  // the examination.
  st.commandBusy = 1;
  const int bestKey = StrongestKey(st);
  // A hero outside the grid counts as cell 0 and is told there is nothing here.
  const int t = st.treasureGrid.inRange(st.heroCol, st.heroRow) ? st.treasureGrid(st.heroCol, st.heroRow) : 0;
  if (t == 0) {
    st.MessageLines(1) = QStringLiteral("ここには何もありません。");
    ShowMessage(g, 1);
  } else if (st.treasureKind.inRange(t)) {
    const int kind = st.treasureKind(t), state = st.treasureState(t), id = st.treasureContent(t);
    // A chest is locked when its state is above the strongest key, so a chest at state 2 is locked
    // while the best key is 1.
    const bool locked = state > bestKey;
    // A monster chest is never checked against the lock.
    if (kind == 9 && state >= 0) {
      monsterChest(g, t);
    } else if (kind == 2 && state >= 0) {
      itemChest(g, t, id, locked);
    } else if (kind == 3 && state >= 0) {
      foodChest(g, t, id, locked);
    } else if (kind == 1 && state >= 0) {
      goldChest(g, t, id, locked);
    } else if (state == -1) {
      st.MessageLines(1) = QStringLiteral("これは、もうからっぽです。");
      ShowMessage(g, 1);
    }
    // Any other chest shows nothing.
  }
  st.commandBusy = 0;
}

TradeTexts ReadTradeTexts(const QString& text1, const QString& text2) {
  TradeTexts t;
  // The text splits into at most three pieces, so a refusal may itself hold "/". "5/abc" gives two
  // pieces, so twoSlashes is false and "abc" becomes the refusal.
  const QStringList parts = splitInto(text1, u'/', 3);
  t.twoSlashes = parts.size() == 3;
  t.asked = NumericValue(parts.value(0));
  t.offered = t.twoSlashes ? NumericValue(parts.value(1)) : 0;
  t.refusal = parts.last();
  t.refusalPlus = t.twoSlashes && t.refusal.contains(u'+');
  t.acceptPlus = text2.contains(u'+');
  return t;
}

QStringList TradeFaults(const TradeTexts& t) {
  QStringList out;
  // When a "/" is missing, only that one fault is reported and the numbers are not judged.
  if (!t.twoSlashes) {
    out << QStringLiteral("取り引きの文 1 に \"/\" が二つありません（求めるもの/渡すもの/断りの言葉）");
    return out;
  }
  if (t.asked > 30 && t.offered > 30)
    out << QStringLiteral("求めるもの %1 も渡すもの %2 もお金です").arg(t.asked).arg(t.offered);
  if (t.asked == 30 || t.offered == 30) out << QStringLiteral("30 は品物の番号でもお金でもありません");
  if (t.asked < 0) out << QStringLiteral("求めるもの %1 が正しくありません").arg(t.asked);
  if (t.offered < 1) out << QStringLiteral("渡すもの %1 が正しくありません").arg(t.offered);
  if (!t.refusalPlus) out << QStringLiteral("断りの言葉に \"+\" がありません（1 行目+2 行目）");
  if (!t.acceptPlus) out << QStringLiteral("取り引きの文 2 に \"+\" がありません（1 行目+2 行目）");
  return out;
}

// Runs the same number checks as TradeFaults but ignores the missing "+" faults.
bool TradeCarriedOut(const TradeTexts& t) {
  return t.twoSlashes && !(t.asked > 30 && t.offered > 30) && t.asked != 30 && t.offered != 30 && t.asked >= 0 &&
         t.offered >= 1;
}

void RunTradeEvent(Game& g, int k) {
  GameState& st = g.st;
  // Only entries 1 to 4 can trade.
  if (k < 1 || k > 4) return;
  // Both texts are marked before they are split, so a "/" or "+" in the hero's name cannot move a
  // division.
  const QString text1 = mark(st.eventTexts(1, k)), text2 = mark(st.eventTexts(2, k));
  const TradeTexts t = ReadTradeTexts(text1, text2);
  if (!TradeCarriedOut(t)) {
    // A trade that cannot be carried out as written: the person says what words there are
    // and nothing changes hands.
    putTwoLines(g, t.refusal);
    // When both refusal lines are empty, nothing is shown.
    if (!st.MessageLines(1).isEmpty() || !st.MessageLines(2).isEmpty()) ShowMessage(g, 2);
    return;
  }
  const long long asked = t.asked, offered = t.offered;
  const QString& name = st.heroName;
  // Numbers below 30 are labelled with the item name fitted to 8 characters; larger ones are
  // labelled as a gold amount with "G".
  const QString label = offered < 30 ? eight(itemName(st, offered)) : NumberText(offered) + QStringLiteral("G");

  // Gold is asked when the number is above 30; only item numbers are compared with the bag.
  bool canGive = asked > 30 && st.heroGold > asked;
  bool holdsOffered = false;
  int given = 0;
  // The scan stops at the first empty slot, and the last matching slot before it is the one given.
  // An asked 0 matches that empty slot; with a full bag an asked 0 finds no match, and the trade
  // ends in the refusal.
  for (int i = 1; i <= 8; ++i) {
    const int id = st.itemBag(i);
    if (asked < 30 && id == asked) {
      canGive = true;
      given = i;
    }
    if (offered < 30 && id == offered) holdsOffered = true;
    if (id == 0) break;
  }
  // An offered number already held in any crest slot ends the trade with the already-yours
  // message.
  for (int i = 1; i <= 6; ++i)
    if (st.crests(i) == offered) holdsOffered = true;
  const int itemCount = filledSlots(st.itemBag);

  if (holdsOffered) {
    st.MessageLines(1) = label + QStringLiteral("は") + name + QStringLiteral("のものじゃ。さっ、先を急ぎなさい");
    ShowMessage(g, 1);
    return;
  }
  if (!canGive) {
    putTwoLines(g, t.refusal);
    ShowMessage(g, 2);
    return;
  }
  putTwoLines(g, text2);
  ShowMessage(g, 2);
  const QString received = name + QStringLiteral("は、") + label + QStringLiteral("を手に入れました");
  // Both numbers above 30 were excluded earlier, so here asked is an item: its slot is removed and
  // the gold is added.
  if (offered > 30) {
    // An item for gold.
    RemoveFromBag(st.itemBag, given);
    addGold(st, offered);
    st.MessageLines(1) = received;
    ShowMessage(g, 1);
    UpdateMapStatus(g);
  } else if (asked > 30) {
    // Gold for an item.
    if (itemCount < 8) {
      addGold(st, -asked);
      st.MessageLines(1) = received;
      ShowMessage(g, 1);
      st.itemBag(itemCount + 1) = int16(offered);
      applyTravel(st, offered);
      UpdateMapStatus(g);
      return;
    }
    st.MessageLines(1) = QStringLiteral("しかし、これ以上もてません、何か捨てますか？");
    st.MessageLines(9) = QStringLiteral("持ち物を調べましょう。");
    st.MessageLines(10) = name + QStringLiteral("は") + label + QStringLiteral("をあきらめました");
    AskYesNo(g, 1);
    if (st.yesNoAnswer != 1) return;  // the reply has said it
    if (OpenItemBag(g) > 0) {
      st.MessageLines(1) = name + QStringLiteral("は") + eight(itemName(st, st.itemBag(0))) + QStringLiteral("を捨てて") +
                           label + QStringLiteral("を手に入れた");
      ShowMessage(g, 1);
      // The item bought goes into slot 8, and the gold is paid only at that point.
      st.itemBag(8) = int16(offered);
      addGold(st, -asked);
      applyTravel(st, offered);
      UpdateMapStatus(g);
    } else {
      st.MessageLines(1) = name + QStringLiteral("は") + label + QStringLiteral("をあきらめました");
      ShowMessage(g, 1);
    }
  } else {
    // An item for an item; an asked 0 is a gift into the first empty slot.
    const int16 gave = st.itemBag(given);
    st.itemBag(given) = int16(offered);
    applyTravel(st, offered);
    const bool crest = offered >= 21 && offered <= 26;
    // A crest moves to its own slot 1 to 6 and is removed from the bag. For a crest the last
    // argument to ShowMessage is 1; otherwise it is 0.
    if (crest) {
      st.crests(int(offered) - 20) = int16(offered);
      RemoveFromBag(st.itemBag, given);
    }
    st.itemBag(0) = gave;
    st.MessageLines(1) = received;
    ShowMessage(g, 1, QString(), crest ? 1 : 0);
  }
}
