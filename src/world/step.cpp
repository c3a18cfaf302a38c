#include "world/step.h"

#include "battle/finale.h"
#include "battle/progression.h"
#include "events/bag.h"
#include "events/door.h"
#include "events/shop.h"
#include "events/speech.h"
#include "events/treasure.h"
#include "media/sound.h"
#include "shell/game.h"
#include "shell/learningreport.h"
#include "shell/notebook.h"
#include "shell/quit.h"
#include "shell/windowmodel.h"
#include "text/textutil.h"
#include "world/mapfile.h"
#include "world/render.h"
#include "world/terrain.h"

namespace {

void putBack(GameState& st) {
  st.heroCol = st.prevCol;
  st.heroRow = st.prevRow;
}

int gridAt(const Table<int16, 20, 12>& grid, int c, int r) { return grid.inRange(c, r) ? grid(c, r) : 0; }

void warpTo(Game& g, int w) {
  GameState& st = g.st;
  if (w < 1 || w > 4) return;
  st.mapId = NumberText(st.warpMapId(w));
  st.mapNumber = int16(w);
  st.arrivalCol = st.warpCol(w);
  st.arrivalRow = st.warpRow(w);
  PlayEffect(g, QStringLiteral("7"));
}

void runEvent(Game& g, int k) {
  GameState& st = g.st;
  const long long v = NumericValue(st.eventCodes(k));
  if (st.endingMode == 1) {
    if (v == 6) SpeakEvent(g, k);
    else SpeakEnding(g, k);
    return;
  }
  if (v > 10) {
    RunTradeEvent(g, k);
  } else if (v == 2) {
    OpenStore(g);
  } else if (v == 1) {
    StayAtInn(g);
  } else if (v == 8) {
    RunFinalChallenge(g);
    if (st.finalChallengeWon == 1) {
      st.endingMode = 1;
      st.mapId = QStringLiteral("301");
      st.mapNumber = 301;
      st.arrivalCol = 19;
      st.arrivalRow = 6;
    }
  } else {
    SpeakEvent(g, k);
  }
}

bool controlOn(const Game& g, const char* name, bool wantEnabled) {
  if (!g.main) return false;
  const Control* c = g.main->find(QString::fromLatin1(name));
  if (!c) return false;
  return wantEnabled ? c->enabled : c->visible;
}

bool isOneOf(int key, int a, int b, int c) { return key == a || key == b || key == c; }

}  // namespace

void TakeStep(Game& g) {
  GameState& st = g.st;
  // The tile under the hero, read anew at each use.
  auto tile = [&st]() { return TileNumberAt(st, st.heroCol, st.heroRow); };

  st.mapNumber = LeaveAtEdge(g);
  if (st.mapNumber >= 1) {
    EnterMap(g);
    st.mapNumber = 0;
    return;
  }
  const int w = gridAt(st.warpGrid, st.heroCol, st.heroRow);
  if (IsWarpTile(tile()) && w != 0) warpTo(g, w);
  if (IsWallTile(tile())) putBack(st);
  const int k = gridAt(st.eventGrid, st.heroCol, st.heroRow);
  if (k > 0 && k <= 4) {
    putBack(st);
    runEvent(g, k);
  }
  // Special terrain: travelMode follows the tile's level (2, 3, 4), or falls back to 1.
  const int need = TravelLevelNeeded(tile());
  if (need > 0) {
    if (st.travelLevel >= need) {
      st.travelMode = int16(need + 1);
    } else {
      if (need == 1) st.travelMode = 1;
      putBack(st);
    }
  } else if (st.travelMode > 1) {
    st.travelMode = 1;
  }
  if (IsDoorTile(tile())) PassDoor(g);
  if (st.prevCol != st.heroCol || st.prevRow != st.heroRow) {
    AnimateHeroStep(g);
    PlayFootstep(g);
  }
  if (st.heroLevel < 50 && st.levelExp.inRange(st.heroLevel + 1) && st.levelExp(st.heroLevel + 1) < st.heroExp)
    LevelUp(g);
  if (g.closingDue) {
    g.closingDue = false;
    ShowClosingScreen(g);
  }
  if (st.mapNumber >= 1) {
    EnterMap(g);
    st.mapNumber = 0;
  }
}

void MoveHero(Game& g, int direction) {
  GameState& st = g.st;
  st.prevCol = st.heroCol;
  st.prevRow = st.heroRow;
  switch (direction) {
    case 1: --st.heroCol; break;
    case 2: ++st.heroCol; break;
    case 3: --st.heroRow; break;
    case 0: ++st.heroRow; break;
    default: return;
  }
  st.heroDirection = int16(direction);
  TakeStep(g);
}

bool HandleMapKey(Game& g, int key) {
  GameState& st = g.st;
  if (st.keyReady == 0) return false;
  st.keyReady = 0;
  auto command = [&](auto&& action, bool pause) {
    st.commandBusy = 1;
    if (pause) st.animationPaused = kTrue;
    action(g);
  };
  if (key == 37 && controlOn(g, "button1", true)) {
    MoveHero(g, 1);
  } else if (key == 39 && controlOn(g, "button2", true)) {
    MoveHero(g, 2);
  } else if (key == 38 && controlOn(g, "button3", true)) {
    MoveHero(g, 3);
  } else if (key == 40 && controlOn(g, "button4", true)) {
    MoveHero(g, 0);
  } else if (key == 35 && controlOn(g, "Command7", false)) {
    st.animationPaused = kTrue;
    if (g.help) g.help->contents();
  } else if (isOneOf(key, 77, 109, 211) && controlOn(g, "Command1", false)) {
    st.animationPaused = kTrue;
    if (g.help) g.help->context(1002);
  } else if (isOneOf(key, 81, 113, 192) && controlOn(g, "Command6", false)) {
    QuitCommand(g, false);
    st.commandBusy = 0;
  } else if (isOneOf(key, 66, 98, 186) && controlOn(g, "Command4", false)) {
    command(OpenCrestWindow, true);
    st.commandBusy = 0;
  } else if (isOneOf(key, 70, 102, 202) && controlOn(g, "Command2", false)) {
    command(OpenFoodBag, true);
    st.commandBusy = 0;
  } else if (isOneOf(key, 73, 105, 198) && controlOn(g, "Command3", false)) {
    command(OpenItemBag, true);
    st.commandBusy = 0;
  } else if (isOneOf(key, 83, 115, 196) && controlOn(g, "Command1", false)) {
    command(ExamineHere, false);
    st.commandBusy = 0;
  } else if (isOneOf(key, 82, 114, 189) && controlOn(g, "Command1", false)) {
    // R: the learning record of this slot, in the help window.
    st.animationPaused = kTrue;
    ShowLearningReport(g);
  } else if (isOneOf(key, 78, 110, 208) && controlOn(g, "Command1", false)) {
    // N: the review notebook of this slot.
    command(OpenNotebook, true);
    st.commandBusy = 0;
  } else {
    return false;
  }
  return true;
}

void HandleMapKeyUp(Game& g) { g.st.keyReady = kTrue; }
