#pragma once

struct Game;

// The hero stands on a door cell (heroCol/heroRow), coming from prevCol/prevRow: the door
// lets him stay or puts him back.
void PassDoor(Game& g);
// The crest window monw.
void OpenCrestWindow(Game& g);
