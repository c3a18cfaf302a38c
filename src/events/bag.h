#pragma once
#include <QString>

#include "shell/gamestate.h"
#include "shell/windowmodel.h"

struct Game;

// The bag window itemw ("鞄の中"): a list of the bag's contents, a line is chosen, then an
// action (use or eat; throw away or stop), then OK. Cancel leaves with nothing chosen. The
// choice is left in bagSlot and bagAction.
class BagWindow : public WindowModel {
 public:
  static constexpr int kDesignLeft = 2250, kDesignTop = 1470;
  // The list and its label are wide enough for names of eight full-width characters, and the
  // list tall enough for all eight slots; the window is widened to match.
  static constexpr int kListWidth = 1950, kListHeight = 2100;
  static constexpr int kWidened = kListWidth - 1095;
  static constexpr int kDesignWidth = 2520 + kWidened, kDesignHeight = 3180;
  static constexpr int kItemWidth = 2640 + kWidened, kItemHeight = 3630;

  explicit BagWindow(Game& g);
  // Fills List1 with the names of slots 1.. up to the first empty name.
  void fill(const Table<int16, 8>& bag, const Table<QString, 31>& names);

  void onClick(const QString& control, int index) override;
  // No close box: only the task list's request (which ends the whole program) closes it.
  void onCloseRequest(int mode) override;

 private:
  bool shown(const char* control) const;
  Game& g_;
};

// The item bag: an item is used (item 12 opens help topic 2000) or thrown away. Returns the
// slot whose item was thrown away, or -1.
int OpenItemBag(Game& g);
// The food bag: a food is eaten, its recovery capped at the level's maximum. Returns the slot
// whose food was eaten, or 0. On the map the window stands at its design place over the main
// window; in a battle (bagAnchorRight/Bottom set) its lower right corner 20 twips inside that
// point.
int OpenFoodBag(Game& g);

// Removes slot 1..8 from a bag: the later slots move down, slot 8 becomes 0 and slot 0 keeps
// the removed id.
void RemoveFromBag(Table<int16, 8>& bag, int slot);
// The strongest key (1..4) in the item bag, 0 when there is none.
int BestKey(const GameState& st);
// The line of a meal: name, food right-aligned in 8, verb, amount right-aligned in 3.
QString EatenLine(const QString& heroName, int foodId, const QString& foodName, int restored);
