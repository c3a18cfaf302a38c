#pragma once
#include <QImage>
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
// "銀の", "金の", "魔法の", "最後の" for keys and key doors 1..4; "" otherwise.
QString KeyAdjective(int key);

// The cell of GRA3/crests.png that shows the crest `id` (21..26: cells 0..5); any other id,
// a crest not held, shows the empty place of cell 6.
int CrestSheetCell(int id);

// The crest window monw ("紋章"): the six crests, each on its own line with its picture beside
// it (an empty place for a crest not yet found), how many of the six are held, and "Push".
class CrestWindow : public WindowModel {
 public:
  static constexpr int kDesignLeft = 2430, kDesignTop = 1275, kDesignWidth = 1620, kDesignHeight = 2085;
  static constexpr int kShownWidth = 1305, kShownHeight = 2450;
  // Rows of 32 pixels, one crest picture high; the text area is wide enough for a name of
  // eight full-width characters, and the window grows to hold the pictures, the rows, the count
  // and the button.
  static constexpr int kRowTwips = 480;
  static constexpr int kPictureLeft = 120, kPictureTop = 90, kPictureWidth = 480;
  static constexpr int kMadoLeft = kPictureLeft + kPictureWidth + 90, kMadoTop = kPictureTop + 120;
  static constexpr int kMadoWidth = 1950, kMadoHeight = 6 * kRowTwips - 120;
  static constexpr int kCountTop = kPictureTop + 6 * kRowTwips + 60;
  static constexpr int kPushTop = kCountTop + 300 + 90;
  static constexpr int kWidth = kMadoLeft + kMadoWidth + 120;
  static constexpr int kWider = kWidth - kShownWidth, kTaller = kPushTop + 375 + 150 - kShownHeight;

  // Loading: placed over the main window and the six lines printed.
  explicit CrestWindow(Game& g);
  void onClick(const QString& control, int index) override;
  // No close box: only the task list's request (which ends the whole program) closes it.
  void onCloseRequest(int mode) override;

 private:
  Game& g_;
  QImage pictures_;  // the six crests' pictures, one under the other
};
