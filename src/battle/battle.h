#pragma once
#include <QString>

struct Game;

// A battle: the monster's problem with a time limit, answered on the keypad or the keyboard,
// fought, eaten through or fled from in the battle window pracw.

// Starts the battle for problem `problem` (1..10) of bank slot `slot` (1..4), whose bank the
// caller has loaded: sets battleGroup and battleProblem, fills the status, shows the problem
// and runs the battle. Returns when the battle window has closed.
void FightMonster(Game& g, int slot, int problem);

// The battle of battleGroup/battleProblem, already drawn; returns when the window has closed.
void StartBattle(Game& g);

// Refills the battle window's status labels from the hero's state.
void UpdateBattleStatus(Game& g);

// Pseudo-answers handed to the judge besides a typed answer.
namespace answer {
constexpr QChar kFailedFlight = QChar(1);
constexpr QChar kNone = QChar(13);
constexpr QChar kTimeUp = QChar(27);
}  // namespace answer

// Results of a turn.
enum BattleResult { kBattleGoesOn = 0, kBattleWon = 99, kBattleLost = -1 };
