#pragma once

struct Game;

// The step handler: callers set prevCol/prevRow to the hero's cell, move him one cell, set
// heroDirection and call it.
void TakeStep(Game& g);
// One step as an arrow picture gives it: direction 1 left, 2 right, 3 up, 0 down.
void MoveHero(Game& g, int direction);
// Key down on the main window (key preview), with the Windows key code. Returns true when
// the key matched a row of the map's keys (it is then used up).
bool HandleMapKey(Game& g, int keyCode);
// Key up, or the main window on top again (a window over the map closed, or the player came
// back from the help): the next key down is taken. A held key does not repeat an action (the
// view drops the keyboard's repeats), so a window closing is no held key.
void HandleMapKeyUp(Game& g);
