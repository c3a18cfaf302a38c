#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "text/errors.h"

// Reads and cross-checks the data files of a game folder; every fault found is collected.
struct CheckReport {
  std::vector<DataError> faults;
  void add(const DataError& e) { faults.push_back(e); }
  void add(const QString& file, int line, const QString& message) { faults.emplace_back(file, line, message); }
  // Runs `f`, recording a DataError it raises instead of stopping.
  void guard(const std::function<void()>& f);
};

// Static tables and the save and treasure files of slots 0..8 (slots 1..8 in `saveFolder` when
// given, else in the game folder's DATA3).
void CheckShell(const QString& gameFolder, CheckReport& report, const QString& saveFolder = QString());
struct Game;
// One save slot (SAVEn.DAT and TAKARAn.DAT) against the tables and folders of `base`.
void CheckSlot(const Game& base, int slot, CheckReport& report);
// Everything --check reads: the above, every map and every problem bank the maps name.
void CheckGameFolder(const QString& gameFolder, CheckReport& report, const QString& saveFolder = QString());
