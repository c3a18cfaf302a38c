#pragma once
#include <QString>

struct Game;

// The time a game has been played, kept beside the slots as PLAYTIME<n>.DAT (whole seconds as
// decimal text, CR LF), since the slot files keep the original's format. The clock is the one
// of the learning record (the script's virtual clock under --play); it runs from the start or
// the loading of a game, and a save writes the total.

// PLAYTIME<n>.DAT in the slots' folder.
QString PlayTimePath(const Game& g, int slot);
// Starts the clock for slot `slot` (1..8): from 0 for a new game, from the slot's total for a
// loaded one (0 when the file is missing or unreadable: an older save).
void StartPlayClock(Game& g, int slot, bool newGame);
// Milliseconds played: the slot's total when the game was started or loaded, and since then.
long long PlayedMs(const Game& g);
// Writes the total after a save of slot `slot`; false (and the reason) when it cannot.
bool SavePlayTime(const Game& g, int slot, QString* error = nullptr);
// "42分", "1時間05分", "1分" for less than a minute.
QString PlayTimeText(long long ms);
