#pragma once

// The tile rules of the step handler, shared with the world checker. `tile` is the numeric
// value of a cell's code.

// Never passable.
inline bool IsWallTile(int tile) { return tile >= 83 && tile < 101; }
// A door: the last character of the cell's code gives its kind (1..4 keys, 5 the adventure door).
inline bool IsDoorTile(int tile) { return tile > 30 && tile < 36; }
// A warp cell when the map's warp grid also marks it.
inline bool IsWarpTile(int tile) { return (tile >= 40 && tile < 60) || tile > 100; }
// The travel level a tile needs (shallow water 74, deep water 75, the sky tiles 80..82); 0 for
// every other tile.
inline int TravelLevelNeeded(int tile) {
  if (tile >= 80 && tile <= 82) return 3;
  if (tile == 75) return 2;
  if (tile == 74) return 1;
  return 0;
}
