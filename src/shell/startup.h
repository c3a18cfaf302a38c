#pragma once
#include <QString>

struct Game;
struct CheckReport;

// Sets the directories from the program's folder (which gets a trailing "/" unless it has one).
void SetDirectories(Game& g, const QString& programFolder);
// Reads the eight static tables of DATA3 and GRA3. Faults raise DataError, or with a report
// are collected there while the other tables are still read.
void LoadStaticData(Game& g, CheckReport* report = nullptr);
// Reads the hero name of each save slot 1..8 into `slotNames` ("未登録" for an empty one).
void ReadSlotNames(Game& g);
// Start values 0..9 of the problem cursor of every MON file number.
void SeedProblemCursors(Game& g);
// Loads the picture sheets held by the windows (missing pictures leave empty sheets). They are
// first needed when a game starts, so the title screen does not wait for them.
void LoadSheets(Game& g);
// The whole start-up up to (not including) the sound: directories, tables, slots, cursors,
// the per-map values. The title screen shows once this returns; the sheets come at game start.
// Slots 1..8 are read from `saveFolder` when given (see ChooseSaveFolder).
void RunStartup(Game& g, const QString& programFolder, const QString& saveFolder = QString());
