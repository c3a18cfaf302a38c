// Until the battle window lands: a battle that ends at once, the hero unchanged.
#include "battle/battle.h"

void FightMonster(Game&, int, int) {}
void StartBattle(Game&) {}
void UpdateBattleStatus(Game&) {}
