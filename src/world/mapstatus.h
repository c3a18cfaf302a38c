#pragma once

struct Game;

// The three status lines under the map: Label1, Label2, Label4 of the main window.
void UpdateMapStatus(Game& g);
