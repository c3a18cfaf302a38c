// Map commands and events whose windows come later. Until then each does nothing: no window,
// no change of state. Remove a function here when its own file defines it.
#include "events/door.h"
#include "events/treasure.h"

// For now every door lets the hero stay on its cell.
void PassDoor(Game&) {}
void OpenCrestWindow(Game&) {}
void RunTradeEvent(Game&, int) {}
void ExamineHere(Game&) {}
