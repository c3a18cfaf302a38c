#pragma once
#include <QChar>
#include <QString>

struct Game;

// A battle: the monster's problem with a time limit, answered on the keypad or the keyboard,
// fought, eaten through or fled from in the battle window pracw.

// Starts the battle for problem `problem` (1..10) of bank slot `slot` (1..4), whose bank the
// caller has loaded: sets battleGroup and battleProblem, fills the status, shows the problem
// and runs the battle. Returns when the battle window has closed. A slot or problem the bank
// does not hold (outside 1..4, or above the problems its file gave) starts no battle.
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
enum BattleResult { kBattleLost = -1, kBattleGoesOn = 0, kBattleWon = 99 };

// The steps of a battle, run by the battle window's events while it is open.
void BeginCommandPhase(Game& g);
// Judges a typed answer or a pseudo-answer: effect, lines, damage or reward, the confirmation.
int JudgeAnswer(Game& g, const QString& text);
// The confirmation clickw near the battle window's lower right corner.
void WaitForOk(Game& g);
// Closes the battle window and returns to the map; a defeat (-1) goes to the home town first.
void EndBattle(Game& g, int outcome);
// What a defeat costs (1 hit point, the gold of the last record) and the defeat window.
void Defeat(Game& g);
// The same rule wherever a turn's result comes back: defeat, victory or the next phase.
void EndTurn(Game& g, int result);

// The commands and the clock.
void OpenAnswerEntry(Game& g);
void TypeAnswerCode(Game& g, QChar code);
void CloseAnswerEntry(Game& g);
void FoodCommand(Game& g);
void FleeCommand(Game& g);
void BattleClockTick(Game& g);

// A number in a verdict line: its digits right-aligned in 4 characters, only the last 4 kept.
QString BattleNumber(long long n);
