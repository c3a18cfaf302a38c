#pragma once

struct Game;

void OpenStore(Game& g);
void StayAtInn(Game& g);
