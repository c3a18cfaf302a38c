#pragma once

struct Game;
struct GameState;

// Every encounterPeriod steps: may start a battle.
void CheckEncounter(Game& g);
// The draw of one check at the hero's cell: 0 for no monster, otherwise the group slot 1..4.
// Takes two draws from g.random.
int DrawEncounterSlot(Game& g);
// The encounter level 0..9 of a cell: the last character of its tile code, 0 when that is not
// a digit or the cell lies off the map.
int EncounterLevel(const GameState& st, int col, int row);
// A battle with the next problem of the group in bank slot 1..4 (the group's file is read
// only when the slot's group has changed). Returns when the battle is over. A fault in the
// group's file is shown in a message box and no battle starts.
void EngageMonster(Game& g, int slot);
