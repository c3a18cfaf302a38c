#pragma once

struct Game;

// Every encounterPeriod steps: may start a battle.
void CheckEncounter(Game& g);
