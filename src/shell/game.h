#pragma once
#include <QImage>
#include <functional>
#include <memory>

#include "battle/typeset.h"
#include "shell/gamestate.h"
#include "shell/ports.h"

class BattleWindowModel;
struct LearningRecorder;
class Mixer;
class WindowModel;

// Sheets held by the windows: map tiles, figures and their masks, monsters, glyphs.
struct Sheets {
  QImage tiles;     // Picture1: 512 x 128
  QImage sprites;   // Picture2: 512 x 64
  QImage masks;     // Picture3: 512 x 64
  QImage monsters;  // 512 x 128
  QImage glyphs;    // 303 x 19
  QImage hero;      // the hero's 32 x 32 portrait, transparent background
  QImage master;    // the last master's 32 x 32 portrait, on black
  QImage crests;    // 7 cells of 32 x 32, transparent: crests 1..6, then a crest not yet found
};

// A picture box that keeps a backing image: what is on screen now, and what a repaint shows.
struct Canvas {
  QImage screen;
  QImage backing;
};

// The battle window's problem area and answer box (pracw), drawn by the typesetting engine and
// ShowProblem and shown by the battle window.
struct BattleCanvases {
  Canvas pracg1;   // 369 x 49: upper part of the problem, typeset
  Canvas pracg2;   // 369 x 81: lower part, typeset
  Canvas kaitouw;  // 281 x 89: the answer being typed
  Canvas mp;       // 33 x 33: the monster's portrait
  QString pract1, pract2;  // captions of the labels that show plain-text parts
  bool pracg1Visible = true, pracg2Visible = true, pract1Visible = true, pract2Visible = true;
  // Called after drawing, with the name of the control whose canvas changed.
  std::function<void(const QString&)> shown;
};

// What the map timer keeps between ticks, and the glide guard: no tick runs inside a glide;
// one that falls due meanwhile runs once after it.
struct MapClock {
  int tickCount = 0;
  bool wasInactive = false;
  int eventTurn = 0;
  int gliding = 0;
  bool tickQueued = false;
};

// What every rule works on: the one GameState and the ports to the outside.
struct Game {
  GameState st;
  Sheets sheets;
  Dialogs* dialogs = nullptr;
  Mixer* mixer = nullptr;  // null: no sound at all
  HelpViewer* help = nullptr;
  Random* random = nullptr;
  FramePause* pause = nullptr;
  WindowModel* main = nullptr;      // Rpgw, the main window
  Canvas map;                       // mapw: 640 x 384
  MapClock mapClock;
  BattleCanvases battle;            // pracw's picture boxes and problem labels
  BattleWindowModel* pracw = nullptr;  // the battle window while a battle runs
  TypesetState typeset;             // the typesetting engine's layout state
  int finalProblem = 0;             // 1..5 while the last master poses his problems, else 0
  bool closingDue = false;          // the challenge is won: the closing screen before the town
  // When a battle opens the bag: the battle window's lower right corner in twips on the screen;
  // the bag puts its own lower right corner 20 twips inside it. (0, 0) on the map.
  int bagAnchorRight = 0, bagAnchorBottom = 0;
  // Called after drawing into a canvas so that a view shows the screen image now.
  std::function<void()> mapShown;
  LearningRecorder* recorder = nullptr;  // the learning record; null: nothing is recorded
  bool reportOnThread = false;      // the report reads a long record on a thread of its own
  // The play clock (shell/playtime.h): the slot's total when the game began, and the clock
  // reading at that moment.
  long long playedBeforeMs = 0, playClockStartMs = 0;
  bool noSoundMessage = false;      // --no-sound: silent without telling
  bool savedFolderTold = false;     // a save has named the folder of the books in this run
  // The problem level (1..3) and the slider's frequency (1..9) this game was started with.
  int playedLevel = 0, playedFrequency = 0;
  // Ends the program (after the close handling); set by the application.
  std::function<void(int status)> quit;
};
