#pragma once
#include <QString>
#include <QStringList>

#include "shell/windowmodel.h"

struct Game;

// The main window Rpgw. Holds the title controls; the map's controls are added by the world.
class MainWindowModel : public WindowModel {
 public:
  explicit MainWindowModel(Game& g);

  void onClick(const QString& control, int index) override;
  bool onTextEdited(const QString& control, const QString& text) override;
  bool onKeyDown(int keyCode, int shift) override;
  void onKeyUp(int keyCode, int shift) override;
  void onActivated() override;
  void onTimer(const QString& timer) override;
  void onCloseRequest(int mode) override;

  // The slot list, the name box and its confirmation.
  void chooseSlot(int index);
  void confirmName();

 private:
  Game& g_;
  QString typedName_;  // what the player last typed into the name box
};

// The confirmation window okw shown before a game starts.
class OkWindowModel : public WindowModel {
 public:
  explicit OkWindowModel(Game& g);
  void onClick(const QString& control, int index) override;

 private:
  Game& g_;
};

// What okw confirms, line by line: the slot (new or saved game), the hero's name, the problem
// level and the frequency. Empty without a chosen slot.
QStringList StartSummary(const Game& g);
// The click of okw's "ＯＫ": loads the slot (or the template) and enters the first map.
void StartGame(Game& g);
// Cancel of okw: the slot's old name back, the name box emptied.
void CancelStart(Game& g);
