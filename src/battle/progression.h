#pragma once

struct Game;

// One level up with its messages.
void LevelUp(Game& g);
