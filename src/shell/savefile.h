#pragma once
#include <QString>

struct GameState;

struct Game;

// Reads SAVE<n>.DAT and TAKARA<n>.DAT of slot text n into the game state and returns the hero
// name of line 1 (the caller decides whether to use it). Faults raise DataError.
// The folder of slot text n: the template 0 is part of the game, the others may live apart.
QString SlotFolder(const GameState& s, const QString& slotText);
QString LoadSlot(Game& g, const QString& slotText);

// Writes both files of the slot. Each file is written to a temporary file first and then put in
// place, so a failed write leaves the slot's old files as they were. Returns false with a
// reason on failure.
bool SaveGame(Game& g, const QString& slotText, QString* error = nullptr);

// Whether a hero name can be stored: no double quote, every character in code page 932.
bool NameStorable(const QString& name);
