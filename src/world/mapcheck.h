#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "text/errors.h"

class TextRecordFile;

// What the map checker compares the maps with.
struct MapCheckTables {
  QSet<int> tiles;            // tile numbers of mapban.dat
  bool haveTiles = false;
  int spriteCount = -1;       // records of ch1xy.dat (sprite indices 1..n); -1 unknown
  int treasureCount = -1;     // chests of TAKARA0.DAT; -1 unknown
  QString tileFile, spriteFile;
};

// Reads the tables beside the map folder (GRA3/mapban.dat, GRA3/ch1xy.dat, DATA3/TAKARA0.DAT
// in the game folder); a table that cannot be read is left unknown and not compared.
MapCheckTables ReadMapCheckTables(const QString& gameDir);

// The records of a table file, each read by `readRecord`; -1 when the file cannot be read (the
// table check reports why).
int CountTableRecords(const QString& path, const std::function<void(TextRecordFile&)>& readRecord);

// Reads every MAP<id>.DAT of mapDir and adds one fault per finding ("path:line: message"):
// the record layout, short cell lines, tiles without a sheet entry, warps and neighbours
// naming missing maps, chests beyond the treasure table, a fifth counting entry, paths off
// the map, people without a sprite, MON numbers outside 1..64.
void CheckMaps(const QString& mapDir, std::vector<DataError>& faults);
void CheckMaps(const QString& mapDir, const MapCheckTables& tables, std::vector<DataError>& faults);

// The MON file numbers that the maps of the folder name (every nonzero group text, in the
// order first met); maps that cannot be read are left out (CheckMaps reports them).
QStringList MonNumbersOfMaps(const QString& mapDir);
