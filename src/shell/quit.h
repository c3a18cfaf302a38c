#pragma once

struct Game;

// The map's quit command ("終了" and its key).
void QuitCommand(Game& g);
