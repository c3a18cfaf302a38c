#pragma once
// The world as the checker's search sees it: the maps, chests and people read with the game's
// loaders, the hero's progress, one arrow press by the step handler's rules, and the movement
// classes with their regions. The searches over it are in solversearch.cpp (progress) and
// solverroute.cpp (the shortest route).
#include <QHash>
#include <QString>
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "world/mapfile.h"
#include "world/solver.h"

// How the search sees the world.
//
// A position is a cell of a map. What the hero can do at a position depends on his progress:
// the bag's items, the crests, the travel level, the chests already emptied, and whether he has
// been where monsters (and so gold) are. Movement depends only on the strongest key, on holding
// all six crests and on the travel level (the movement class, 40 of them), so for each class
// the cells fall into strongly connected regions in which every cell reaches every other. A
// search node is (progress, region); actions (a chest, a trade, throwing an item away) change
// the progress where the hero stands. The shortest route is a second search over (progress,
// cell of an action) with walking distances between those cells.

namespace worldcheck {

constexpr int kCols = 20, kRows = 12, kCellsPerMap = kCols * kRows;
constexpr int kInf = std::numeric_limits<int>::max() / 4;
constexpr int kDc[4] = {1, -1, 0, 0};  // east, west, north, south
constexpr int kDr[4] = {0, 0, -1, 1};
const char* const kSideNames[4] = {"東", "西", "北", "南"};

inline QString u8(const char* s) { return QString::fromUtf8(s); }
inline bool IsCrest(long id) { return id >= 21 && id <= 26; }
// A 64-bit mix (the finaliser of MurmurHash3) for the search's hash tables.
inline uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}
// The bag's mark for every item that only fills a slot (see World::bagId).
constexpr int kFiller = 255;

struct MapInfo {
  int id = 0;
  QString path;
  LoadedMap m;
  MapFileLines at;
  int tile[kCellsPerMap] = {};
  int level[kCellsPerMap] = {};  // encounter level 0..9
  bool blocked[kCellsPerMap] = {};  // a person who never moves stands here
  bool encounters = false;
  QString groups[5];
};

struct Person {
  int map = 0, k = 0, code = 0;
  QString text1, text2;
  int headerLine = 0;
  std::vector<int> cells;  // cells (of its map) where he can be met
  bool walks = false;
  long asked = 0, offered = 0;
  bool tradeOk = false;
};

struct Placement {  // a chest on a map
  int t = 0, map = 0, cell = 0, line = 0;
};

enum class Via : uint8_t { None, Walk, Edge, Warp };
struct MoveInfo {
  int to = -1;
  Via via = Via::None;
  int glide = -1;  // cell glided onto (the warp cell for a warp), -1 for an edge
  int door = -1;   // door cell passed
  int side = -1, warp = 0;
};

struct Prog {
  std::array<uint8_t, 8> bag{};  // sorted, filled slots first (0 = empty)
  uint8_t crests = 0, tl = 0, battle = 0;
  std::bitset<101> taken;
  int count() const {
    int n = 0;
    while (n < 8 && bag[n]) ++n;
    return n;
  }
  bool has(int id) const {
    for (uint8_t b : bag)
      if (b == id) return true;
    return false;
  }
  int bestKey() const {
    int b = 0;
    for (uint8_t x : bag)
      if (x >= 1 && x <= 4 && x > b) b = x;
    return b;
  }
  void add(int id) {
    const int n = count();
    if (n < 8 && id > 0 && id < 256) bag[n] = uint8_t(id);
    std::sort(bag.begin(), bag.begin() + count());
  }
  void remove(int id) {
    const int n = count();
    for (int i = 0; i < n; ++i)
      if (bag[i] == id) {
        for (int j = i; j < 7; ++j) bag[j] = bag[j + 1];
        bag[7] = 0;
        return;
      }
  }
  int moveClass() const { return bestKey() * 8 + (crests == 63 ? 4 : 0) + std::min<int>(tl, 3); }
  bool operator==(const Prog& o) const {
    return bag == o.bag && crests == o.crests && tl == o.tl && battle == o.battle && taken == o.taken;
  }
  uint64_t hash() const {
    uint64_t b = 0;
    for (int i = 0; i < 8; ++i) b |= uint64_t(bag[size_t(i)]) << (8 * i);
    const uint64_t rest = uint64_t(crests) | uint64_t(tl) << 8 | uint64_t(battle) << 16;
    return Mix(b ^ Mix(rest ^ std::hash<std::bitset<101>>()(taken)));
  }
};

// One movement class: moves of every cell and its regions.
struct Region {
  std::vector<int> cells;
  std::vector<int> next;                      // regions reached by one move
  std::vector<std::pair<int, int>> nextVia;   // (cell, direction) of that move
  std::vector<int> chests;                    // placements
  std::vector<std::pair<int, int>> bumps;     // (person, cell the hero stands on)
  bool battle = false, adventureDoor = false;
};
struct MoveClass {
  bool built = false;
  std::vector<int> succ;  // 4 per cell
  std::vector<int> comp;  // region of each cell
  std::vector<Region> regions;
};

struct World {
  QString gameDir, mapDir, dataDir, takaraPath, itemPath;
  std::vector<MapInfo> maps;
  QHash<int, int> index;  // map id -> maps index
  int treasureCount = 0;
  int kind[101] = {}, content[101] = {}, state[101] = {};
  QString itemNames[32];
  std::vector<Person> people;
  std::vector<Placement> placements;
  std::vector<std::vector<int>> chestsAt;                  // per cell: placements
  std::vector<std::vector<std::pair<int, int>>> bumpsAt;   // per cell: (person, direction)
  std::set<int> asked;    // item ids that lead on: a trade gives for them a key, a crest, a
                          // travel item or another such item (keys always lead on)
  std::set<int> clutter;  // items that can always be got rid of: 5, 6, and what a collector buys
  std::set<int> traded;   // items some trade asks for or offers
  int startCell = -1;
  long startGold = 0;
  int startLevel = 1;
  long startExp = 0;
  int levelMaxHp[52] = {}, levelExp[52] = {};  // LEVEL.DAT: level 1..50 (51 is read, never reached)
  Prog start;
  int cells() const { return int(maps.size()) * kCellsPerMap; }
  int cellOf(int map, int c, int r) const { return map * kCellsPerMap + (r - 1) * kCols + (c - 1); }
  static int mapOf(int cell) { return cell / kCellsPerMap; }
  static int colOf(int cell) { return cell % kCellsPerMap % kCols + 1; }
  static int rowOf(int cell) { return cell % kCellsPerMap / kCols + 1; }
  int tileAt(int cell) const { return maps[mapOf(cell)].tile[cell % kCellsPerMap]; }
  QString item(int id) const {
    if (id >= 21 && id <= 26 && !itemNames[id].isEmpty()) return itemNames[id];
    return id >= 0 && id < 32 && !itemNames[id].isEmpty() ? itemNames[id] : QStringLiteral("持ち物 %1").arg(id);
  }
  QString where(int cell) const {
    return QStringLiteral("MAP%1 (%2, %3)").arg(maps[mapOf(cell)].id).arg(colOf(cell)).arg(rowOf(cell));
  }
  bool relevant(int id) const { return (id >= 1 && id <= 4) || asked.count(id) > 0; }
  bool isClutter(int id) const { return !relevant(id) && clutter.count(id) > 0; }
  // The id the search keeps in the bag: an item that no door, lock or trade knows and that
  // cannot be thrown away only fills a slot, so all such items are one.
  int bagId(int id) const {
    return id > 6 && !IsCrest(id) && !(id >= 27 && id <= 29) && !relevant(id) && !isClutter(id) && !traded.count(id) ? kFiller : id;
  }
};

// The chance of a monster of bank slot 1..4 at one encounter check on a cell of encounter
// level d (p[0] unused): s is 1..d (1 for d = 0), a monster when s + r > 5 for r in 0..6, slot
// min(s, 4).
void slotChances(int d, double p[5]);
// The kind of door (1..4 a key, 5 the adventure door) by the last digit of a cell's code.
int doorKind(const MapInfo& m, int local);
// One arrow press from `cell`, as the step handler takes it, for a hero of movement class mc.
MoveInfo stepFrom(const World& w, int cell, int dir, int mc);
// Fills a movement class: every cell's moves and the strongly connected regions.
void buildClass(const World& w, MoveClass& k, int mc);
// Reads the world with the game's loaders.
bool loadWorld(World& w, const QString& gameFolder, WorldReport& report, bool stillPeople);

}  // namespace worldcheck
