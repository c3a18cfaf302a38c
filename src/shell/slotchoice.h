#pragma once
#include <QString>
#include <array>

struct Game;
struct GameState;
struct CheckReport;

// The problem level and frequency a slot was last saved with, kept beside the slots in
// SLOTLEVELS.DAT (not in SAVEn.DAT, whose five lines stay as they are): line n holds slot n
// as "level,frequency" (1..3 and the slider's 1..9; "0,0" for none), CR LF.
struct SlotChoice {
  int level = 0;
  int frequency = 0;
  bool known() const { return level >= 1 && level <= 3 && frequency >= 1 && frequency <= 9; }
};

// The file's path in the slots' folder.
QString SlotChoiceFile(const GameState& st);
// Slots 1..8 (index 0 unused). A missing file, or a line that is no such pair, leaves its slot
// without a choice; with a report each such line is recorded as a fault.
std::array<SlotChoice, 9> ReadSlotChoices(const GameState& st, CheckReport* report = nullptr);
// Keeps the running game's level and frequency for its slot, after a save. False when the file
// could not be written (the save itself stands).
bool RememberSlotChoice(Game& g);
