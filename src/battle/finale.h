#pragma once

struct Game;

// The last master's series of problems; sets finalChallengeWon = 1 when won.
void RunFinalChallenge(Game& g);
