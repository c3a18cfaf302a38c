#pragma once

struct Game;

// A trading person of event entry k.
void RunTradeEvent(Game& g, int k);
// The examination of the hero's cell.
void ExamineHere(Game& g);
