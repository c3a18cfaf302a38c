#pragma once
#include <QString>
#include <vector>

#include "text/recordfile.h"

// The cells a coordinate table of the built game's GRA3 lists, in file order.
struct Cell {
  int col = 0, row = 0;
};

inline std::vector<Cell> ReadSheetCells(const QString& name) {
  auto f = TextRecordFile::open(QStringLiteral(TALORIX_GAME_DIR "/GRA3/") + name);
  std::vector<Cell> cells;
  while (!f.atEnd()) {
    Cell c;
    c.col = f.readInt32();
    c.row = f.readInt32();
    cells.push_back(c);
  }
  return cells;
}
