#pragma once
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

// The world map of the help file: the maps of one region laid side by side by their neighbour
// ids and drawn as one picture.

// What the layout needs of a map file: its neighbours, its title, its warps and its cells.
struct MapLinks {
  int id = 0;
  int east = 0, west = 0, north = 0, south = 0;
  QString title;
  struct Warp {
    int col = 0, row = 0, target = 0;
  };
  std::vector<Warp> warps;      // only the warps that stand for something
  QStringList cells[13];        // cells[row][col - 1], rows 1..12, twenty codes each
};

// Reads the parts of MAP<id>.DAT that the world map uses. Faults raise DataError.
MapLinks ReadMapLinks(const QString& path, int id);

// Where each map of a region lies, in map-sized cells from the top left (0, 0).
struct RegionLayout {
  std::map<int, QPoint> at;
  int cols = 0, rows = 0;
  QStringList faults;  // neighbour links that contradict each other; the first placement wins
};

// Walks the neighbour links from `root` over the maps for which `inRegion` holds: the east
// neighbour one cell right, the north neighbour one cell up, and so on. Ids that name no map
// of `maps` are left out.
RegionLayout LayOutRegion(const std::map<int, MapLinks>& maps, int root, const std::function<bool(int)>& inRegion);

// A label on the world map: a place reached through a warp of the region (a town, a cave).
struct WorldLabel {
  QPoint pixel;   // on the full-size picture (32 pixels a cell, 640 x 384 a map)
  QString text;
};
std::vector<WorldLabel> RegionLabels(const std::map<int, MapLinks>& maps, const RegionLayout& layout);

// The whole region at full size: each map's picture (640 x 384) at its place, black where no
// map lies.
QImage ComposeRegion(const RegionLayout& layout, const std::function<QImage(int id)>& picture);

// The picture of a map drawn without its tiles: one colour per kind of cell.
QImage SketchMap(const MapLinks& map);

// Scales the composed picture down to fit `maxWidth` (never up) and writes the labels on it.
QImage FinishWorldMap(const QImage& full, const std::vector<WorldLabel>& labels, int maxWidth);
