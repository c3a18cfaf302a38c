// Map commands and events whose windows come later. Until then each does nothing: no window,
// no change of state. Remove a function here when its own file defines it.
#include "battle/finale.h"
#include "events/shop.h"

void RunFinalChallenge(Game&) {}
void OpenStore(Game&) {}
void StayAtInn(Game&) {}
