#pragma once
#include <QString>

#include "shell/windowmodel.h"

struct Game;
struct GameState;

// The hero stands on a door cell (heroCol/heroRow), coming from prevCol/prevRow: the door
// lets him stay or puts him back.
void PassDoor(Game& g);
// The crest window monw.
void OpenCrestWindow(Game& g);

// The strongest key (1..4) among the item slots before the first empty one; 0 when none.
int StrongestKey(const GameState& st);
// True when none of the six crests is missing.
bool HoldsAllCrests(const GameState& st);
// "銀の", "金の", "魔法の", "最期の" for keys and key doors 1..4; "" otherwise.
QString KeyAdjective(int key);

// The crest window monw ("紋章"): the six crests, each on its own line, and "Push".
class CrestWindow : public WindowModel {
 public:
  static constexpr int kDesignLeft = 2430, kDesignTop = 1275, kDesignWidth = 1620, kDesignHeight = 2085;
  static constexpr int kShownWidth = 1305, kShownHeight = 2450;
  // The text area is wide enough for a name of eight full-width characters and tall enough for
  // six rows; the window grows to match.
  static constexpr int kMadoWidth = 1950, kMadoHeight = 1815;
  static constexpr int kWider = kMadoWidth - 1095, kTaller = kMadoHeight - 1455;

  // Loading: placed over the main window and the six lines printed.
  explicit CrestWindow(Game& g);
  void onClick(const QString& control, int index) override;
  // No close box: only the task list's request (which ends the whole program) closes it.
  void onCloseRequest(int mode) override;

 private:
  Game& g_;
};
