#pragma once

struct Game;

void OpenFoodBag(Game& g);
void OpenItemBag(Game& g);
