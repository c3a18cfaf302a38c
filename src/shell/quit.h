#pragma once
#include "shell/windowmodel.h"

struct Game;

// The quit window endw: save and quit, save only, or quit without saving.
class EndWindowModel : public WindowModel {
 public:
  explicit EndWindowModel(Game& g);
  void onClick(const QString& control, int index) override;
  void onCloseRequest(int mode) override;

  // After "記録だけする": what the player is told about the save (empty otherwise).
  QString savedNote;

 private:
  Game& g_;
};

// The words after a save of slot text n: whose adventure went into which book, and the first
// time in a run also the folder the books are kept in.
QString SavedMessage(Game& g, const QString& slotText);

// The small confirmation window clickw that waits for the player in a battle.
class ClickWindowModel : public WindowModel {
 public:
  explicit ClickWindowModel(Game& g);
  void onClick(const QString& control, int index) override;
  void onCloseRequest(int mode) override;

 private:
  Game& g_;
};

// The "終了" command of the map: the button Command6 (which gives the focus back to the arrow
// pad) or the Q key (which leaves the focus alone).
void QuitCommand(Game& g, bool fromButton = true);
// Close requests of every window: reasons 0 (close box) and 3 (task list) end the program.
void UnloadAllOnClose(Game& g, int mode);
