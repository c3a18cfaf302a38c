#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "text/errors.h"

struct WorldReport;

// The school grade of each problem bank, from its comment line "#学年 X" before the first
// record (X one of 小5 小6 中1 中2 中3 高1 高2 高3), and the order in which the shortest route
// meets the grades. See docs/world-checker.md.

// 0 for 小5 up to 7 for 高3; -1 for any other text.
int GradeRank(const QString& grade);
QString GradeName(int rank);

struct GradeTag {
  int rank = -1;  // -1 when the bank has no tag, or more than one, or one that names no grade
  int line = 0;   // the line of the (first) tag, 0 when there is none
  QString fault;  // why rank is -1; empty when the bank has no tag at all
};
// The tag of a MON file's decoded text.
GradeTag ReadGradeTag(const QString& text);

// A map of the route and the monster groups it poses: every group it names when its monsters
// are on, and slot 4 (the final challenge) on the last master's map.
struct RouteMapGroups {
  int mapId = 0;
  QString title;
  QStringList groups;  // file numbers as the map writes them, slot order, each once
};
std::vector<RouteMapGroups> RouteGroups(const QString& gameFolder, const std::vector<int>& routeMaps,
                                        int masterMapId);

struct GradeOrder {
  QStringList lines;  // per map: its groups and, per level, the band of their grades
  // A group first met after a group of a higher grade, per level; and, in a level whose banks
  // carry tags, a bank the maps name whose tag is missing or wrong.
  std::vector<DataError> faults;
};
// `mapGroups` in the order the route meets the maps; every MON file the game folder's maps
// name is read for the tag check.
GradeOrder CheckGradeOrder(const QString& gameFolder, const std::vector<RouteMapGroups>& mapGroups);
// The same along the shortest route the world checker found.
GradeOrder CheckGradeOrder(const QString& gameFolder, const WorldReport& world);
