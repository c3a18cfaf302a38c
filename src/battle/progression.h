#pragma once
#include <QString>

struct Game;

// One level up with its messages: effect "5", the new level's full hit points, four lines.
// Level 50 is the last.
void LevelUp(Game& g);
// The new maximum as the level-up line shows it: " 25P", "100P".
QString MaxHpText(int maxHp);
