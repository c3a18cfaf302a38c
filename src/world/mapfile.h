#pragma once
#include <QString>
#include <vector>

#include "shell/gamestate.h"
#include "text/errors.h"

struct Game;

// Map files MAP<id>.DAT and the change from one map to the next.

// A map id as it may become part of a file name: one to five decimal digits, at most 32767
// (the decimal text of a 16-bit id). Nothing else ever reaches a path.
bool IsMapIdText(const QString& id);
// The map file of `id` in `mapDir` (matched without regard to case).
QString MapFilePath(const QString& mapDir, const QString& id);

// Replaces every loaded-map field of the state with the contents of the map file. Faults raise
// DataError (file, line) and leave the state untouched. The hero's position, eventStep and the
// display are not touched; heroGrid is cleared.
void LoadMapFile(Game& g, const QString& mapId);
void ResetMapState(Game& g);
// After a move: -1 while the hero is inside the map; otherwise mapId and the hero's cell are
// switched to the neighbour and its id is returned. An edge whose neighbour id is not positive
// is a wall: the hero is put back inside and the result is -1.
int16 LeaveAtEdge(Game& g);
// Enters the map named by mapId (arrivalCol/arrivalRow, when nonzero, give the cell).
void EnterMap(Game& g);
// The main window's caption from mapTitle and heroName.
void UpdateCaption(Game& g);
// Raises DataError unless the hero's cell lies on the map.
void RequireHeroOnMap(const Game& g);
// The home town (a map 301..399) and the pending arrival cell, taken on entering a map.
void TakeArrival(Game& g);

// What a map file holds, read for the checker: the loaded-map fields together with the line
// of each record, so that cross-checks can name it.
struct MapFileLines {
  int neighbours = 0, monsters = 0;
  int cells[13] = {};
  int warps[5] = {};
  int chests[7] = {};
  struct Entry {
    int header = 0, path = 0;
    QString code;
    int16 col[9] = {}, row[9] = {};
  };
  std::vector<Entry> counted;  // every entry with a nonzero code, a fifth one included
  int16 chestCol[7] = {}, chestRow[7] = {}, chestIndex[7] = {};
  int16 warpCellCol[5] = {}, warpCellRow[5] = {};
};

// The loaded-map fields of the state, under their own names.
#define TALORIX_LOADED_MAP_FIELDS(X)                                                             \
  X(mapTitle) X(eastMapId) X(westMapId) X(northMapId) X(southMapId) X(exitCol) X(exitRow)      \
  X(mapEncounters) X(mapMonsterGroups) X(mapTiles) X(warpGrid) X(warpMapId) X(warpCol)         \
  X(warpRow) X(treasureGrid) X(eventGrid) X(heroGrid) X(eventCodes) X(eventTexts)              \
  X(eventPathCol) X(eventPathRow) X(shopFoods) X(eventSpritesOn)

struct LoadedMap {
#define TALORIX_MAP_FIELD(name) decltype(GameState::name) name{};
  TALORIX_LOADED_MAP_FIELDS(TALORIX_MAP_FIELD)
#undef TALORIX_MAP_FIELD
  void takeFrom(const GameState& st);
  void giveTo(GameState& st) const;
};

// Reads a map file as LoadMapFile does, into `m` (which starts from the current fields: what
// the file does not write stays). With `faults` given, faults that let reading
// go on are collected there and reading continues; the first fault that stops reading is
// thrown. Without it every fault is thrown.
void ReadMapFile(const QString& path, LoadedMap& m, MapFileLines* lines, std::vector<DataError>* faults);
