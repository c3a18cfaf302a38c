#include "world/solver.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <unordered_map>

#include "battle/problembank.h"
#include "events/treasure.h"
#include "shell/game.h"
#include "shell/savefile.h"
#include "shell/startup.h"
#include "text/gamefiles.h"
#include "text/textutil.h"
#include "world/mapfile.h"
#include "world/terrain.h"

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

namespace {

constexpr int kCols = 20, kRows = 12, kCellsPerMap = kCols * kRows;
constexpr int kInf = std::numeric_limits<int>::max() / 4;
constexpr int kNodeLimit = 200000;
constexpr int kDc[4] = {1, -1, 0, 0};  // east, west, north, south
constexpr int kDr[4] = {0, 0, -1, 1};
const char* const kSideNames[4] = {"東", "西", "北", "南"};

// Assumptions of the playing-time estimate, printed with its figures.
// A pupil answers this share of the problems right; a wrong or timed-out answer gives no
// experience and the same problem is posed again, so a battle takes 1 / share answers.
constexpr double kRightShare = 0.7;
// Before he enters a map, the hero's maximum hit points outlast this many unlisted wrong
// answers of the map's strongest group (the mean damage of its problems).
constexpr int kWrongAnswersSurvived = 4;
// One answer: reading the problem, typing, the messages. One step: a key press and the glide.
constexpr double kSecondsPerAnswer = 40;
constexpr double kSecondsPerStep = 0.5;
// The problem levels, by the digit of their bank folder (MON31..MON33).
const char* const kLevelNames[3] = {"初級", "中級", "上級"};

QString u8(const char* s) { return QString::fromUtf8(s); }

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
  std::string key() const {
    std::string s(reinterpret_cast<const char*>(bag.data()), 8);
    s += char(crests);
    s += char(tl);
    s += char(battle);
    for (int i = 0; i <= 100; i += 8) {
      unsigned char c = 0;
      for (int j = 0; j < 8 && i + j <= 100; ++j)
        if (taken[i + j]) c |= uint8_t(1u << j);
      s += char(c);
    }
    return s;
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

enum class Act : uint8_t { Move, Chest, Junk, Trade, Throw };
struct Edge {
  int to;
  Act act;
  int a, b;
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
};

// The chance of a monster of bank slot 1..4 at one encounter check on a cell of encounter
// level d (p[0] unused): s is 1..d (1 for d = 0), a monster when s + r > 5 for r in 0..6, slot
// min(s, 4).
void slotChances(int d, double p[5]) {
  const int n = std::max(d, 1);
  for (int k = 0; k <= 4; ++k) p[k] = 0;
  for (int s = 1; s <= n; ++s) p[std::min(s, 4)] += double(std::min(s + 1, 7)) / 7 / n;
}

int doorKind(const MapInfo& m, int local) {
  const QString& code = m.m.mapTiles(local % kCols + 1, local / kCols + 1);
  return int(NumericValue(code.right(1)));
}

// One arrow press from `cell`, as the step handler takes it, for a hero of movement class mc.
MoveInfo stepFrom(const World& w, int cell, int dir, int mc) {
  MoveInfo out;
  const int bestKey = mc / 8, tl = mc % 4;
  const bool allCrests = (mc / 4) % 2 == 1;
  const int mi = World::mapOf(cell);
  const MapInfo& m = w.maps[mi];
  const int c = World::colOf(cell), r = World::rowOf(cell);
  const int c2 = c + kDc[dir], r2 = r + kDr[dir];
  if (c2 < 1 || c2 > kCols || r2 < 1 || r2 > kRows) {
    const int16 ids[4] = {m.m.eastMapId, m.m.westMapId, m.m.northMapId, m.m.southMapId};
    const int id = ids[dir];
    if (id <= 0 || !w.index.contains(id)) return out;
    int ac = c2 < 1 ? kCols : (c2 > kCols ? 1 : c2);
    int ar = r2 < 1 ? kRows : (r2 > kRows ? 1 : r2);
    if (m.m.exitCol != 0) {
      ac = m.m.exitCol;
      ar = m.m.exitRow;
    }
    if (ac < 1 || ac > kCols || ar < 1 || ar > kRows) return out;
    out.to = w.cellOf(w.index.value(id), ac, ar);
    out.via = Via::Edge;
    out.side = dir;
    return out;
  }
  const int local2 = (r2 - 1) * kCols + (c2 - 1);
  int hc = c2, hr = r2;
  auto tileAt = [&](int col, int row) { return m.tile[(row - 1) * kCols + (col - 1)]; };
  const int wgrid = m.m.warpGrid(c2, r2);
  const bool warp = IsWarpTile(m.tile[local2]) && wgrid >= 1 && wgrid <= 4;
  if (IsWallTile(tileAt(hc, hr)) || m.blocked[local2]) {
    hc = c;
    hr = r;
  }
  if (TravelLevelNeeded(tileAt(hc, hr)) > tl) {
    hc = c;
    hr = r;
  }
  if (IsDoorTile(tileAt(hc, hr)) && (hc != c || hr != r)) {
    const int kind = doorKind(m, (hr - 1) * kCols + (hc - 1));
    const bool opens = (kind >= 1 && kind <= 4 && kind <= bestKey) || (kind == 5 && allCrests);
    if (opens) {
      out.door = w.cellOf(mi, hc, hr);
    } else {
      hc = c;
      hr = r;
    }
  }
  if (warp) {
    const int id = m.m.warpMapId(wgrid);
    if (!w.index.contains(id)) return out;
    int ac = hc, ar = hr;
    if (m.m.warpCol(wgrid) != 0) {
      ac = m.m.warpCol(wgrid);
      ar = m.m.warpRow(wgrid);
    }
    if (ac < 1 || ac > kCols || ar < 1 || ar > kRows) return out;
    out.to = w.cellOf(w.index.value(id), ac, ar);
    out.via = Via::Warp;
    out.warp = wgrid;
    out.glide = (hc != c || hr != r) ? w.cellOf(mi, hc, hr) : -1;
    return out;
  }
  if (hc == c && hr == r) return out;
  out.to = w.cellOf(mi, hc, hr);
  out.via = Via::Walk;
  out.glide = out.to;
  return out;
}

void buildClass(const World& w, MoveClass& k, int mc) {
  const int n = w.cells();
  k.succ.assign(size_t(n) * 4, -1);
  for (int cell = 0; cell < n; ++cell)
    for (int d = 0; d < 4; ++d) k.succ[size_t(cell) * 4 + d] = stepFrom(w, cell, d, mc).to;
  // Strongly connected regions (Tarjan, without recursion).
  k.comp.assign(n, -1);
  std::vector<int> idx(n, -1), low(n, 0), stack;
  std::vector<char> on(n, 0);
  std::vector<std::pair<int, int>> call;
  int counter = 0, regions = 0;
  for (int root = 0; root < n; ++root) {
    if (idx[root] >= 0) continue;
    call.push_back({root, 0});
    idx[root] = low[root] = counter++;
    stack.push_back(root);
    on[root] = 1;
    while (!call.empty()) {
      auto& [v, d] = call.back();
      if (d < 4) {
        const int u = k.succ[size_t(v) * 4 + d];
        ++d;
        if (u < 0) continue;
        if (idx[u] < 0) {
          idx[u] = low[u] = counter++;
          stack.push_back(u);
          on[u] = 1;
          call.push_back({u, 0});
        } else if (on[u]) {
          low[v] = std::min(low[v], idx[u]);
        }
        continue;
      }
      const int vv = v;
      if (low[vv] == idx[vv]) {
        for (;;) {
          const int x = stack.back();
          stack.pop_back();
          on[x] = 0;
          k.comp[x] = regions;
          if (x == vv) break;
        }
        ++regions;
      }
      call.pop_back();
      if (!call.empty()) low[call.back().first] = std::min(low[call.back().first], low[vv]);
    }
  }
  k.regions.assign(regions, Region());
  for (int cell = 0; cell < n; ++cell) {
    Region& reg = k.regions[k.comp[cell]];
    reg.cells.push_back(cell);
    for (int d = 0; d < 4; ++d) {
      const int u = k.succ[size_t(cell) * 4 + d];
      if (u < 0 || k.comp[u] == k.comp[cell]) continue;
      if (std::find(reg.next.begin(), reg.next.end(), k.comp[u]) == reg.next.end()) {
        reg.next.push_back(k.comp[u]);
        reg.nextVia.push_back({cell, d});
      }
    }
    for (int p : w.chestsAt[cell]) reg.chests.push_back(p);
    for (const auto& [person, dir] : w.bumpsAt[cell]) {
      (void)dir;
      reg.bumps.push_back({person, cell});
    }
    if (w.tileAt(cell) == 35 && IsDoorTile(35)) reg.adventureDoor = true;
  }
  // Monsters (and their gold) where the hero can walk to and fro on a map with encounters.
  for (Region& reg : k.regions) {
    if (reg.cells.size() < 2) continue;
    for (int cell : reg.cells)
      if (w.maps[World::mapOf(cell)].encounters) reg.battle = true;
  }
  k.built = true;
}

// Reads the world with the game's loaders.
bool loadWorld(World& w, const QString& gameFolder, WorldReport& report, bool stillPeople) {
  Game g;
  SetDirectories(g, gameFolder);
  w.gameDir = g.st.appDir;
  w.mapDir = g.st.mapDir;
  w.dataDir = g.st.dataDir;
  try {
    LoadStaticData(g);
  } catch (const DataError& e) {
    report.faults.push_back(e);
    return false;
  }
  try {
    LoadSlot(g, QStringLiteral("0"));
  } catch (const DataError& e) {
    report.faults.push_back(e);
    return false;
  }
  w.takaraPath = gamefiles::resolve(w.dataDir, QStringLiteral("TAKARA0.DAT"));
  w.itemPath = gamefiles::resolve(w.dataDir, QStringLiteral("ITEM.DAT"));
  for (int i = 0; i < 32; ++i) w.itemNames[i] = g.st.itemNames.inRange(i) ? g.st.itemNames(i) : QString();
  w.treasureCount = std::clamp<int>(g.st.treasureCount, 0, 100);
  for (int t = 1; t <= w.treasureCount; ++t) {
    w.kind[t] = g.st.treasureKind(t);
    w.content[t] = g.st.treasureContent(t);
    w.state[t] = g.st.treasureState(t);
  }

  static const QRegularExpression kName(QStringLiteral("^MAP([0-9]+)\\.DAT$"), QRegularExpression::CaseInsensitiveOption);
  QStringList names = QDir(w.mapDir).entryList(QDir::Files);
  std::sort(names.begin(), names.end());
  for (const QString& name : names) {
    const auto match = kName.match(name);
    if (!match.hasMatch() || !IsMapIdText(match.captured(1))) continue;
    MapInfo mi;
    mi.id = match.captured(1).toInt();
    if (mi.id <= 0 || w.index.contains(mi.id)) continue;
    mi.path = w.mapDir + name;
    try {
      std::vector<DataError> ignored;  // --check names them
      ReadMapFile(mi.path, mi.m, &mi.at, &ignored);
    } catch (const DataError&) {
      continue;
    }
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) {
        const QString& code = mi.m.mapTiles(c, r);
        mi.tile[(r - 1) * kCols + c - 1] = int(NumericValue(code));
        const QChar last = code.isEmpty() ? QChar(u'0') : code.back();
        mi.level[(r - 1) * kCols + c - 1] = last.isDigit() ? last.digitValue() : 0;
      }
    mi.encounters = mi.m.mapEncounters == 1;
    for (int s = 1; s <= 4; ++s) mi.groups[s] = mi.m.mapMonsterGroups(s).trimmed();
    w.index.insert(mi.id, int(w.maps.size()));
    w.maps.push_back(std::move(mi));
  }
  if (w.maps.empty()) {
    report.faults.emplace_back(w.mapDir, 0, u8("地図がひとつも読めません"));
    return false;
  }
  w.chestsAt.assign(w.cells(), {});
  w.bumpsAt.assign(w.cells(), {});

  for (int mi = 0; mi < int(w.maps.size()); ++mi) {
    MapInfo& m = w.maps[mi];
    for (int i = 1; i <= 6; ++i) {
      const int t = m.at.chestIndex[i], c = m.at.chestCol[i], r = m.at.chestRow[i];
      if (t < 1 || c < 1 || c > kCols || r < 1 || r > kRows) continue;
      if (t > w.treasureCount) continue;  // --check names it
      Placement p{t, mi, w.cellOf(mi, c, r), m.at.chests[i]};
      w.chestsAt[p.cell].push_back(int(w.placements.size()));
      w.placements.push_back(p);
    }
    // People: the first four counting entries.
    for (int k = 1; k <= 4 && k <= int(m.at.counted.size()); ++k) {
      const MapFileLines::Entry& e = m.at.counted[size_t(k - 1)];
      Person p;
      p.map = mi;
      p.k = k;
      p.code = int(NumericValue(e.code));
      p.text1 = m.m.eventTexts(1, k);
      p.text2 = m.m.eventTexts(2, k);
      p.headerLine = e.header;
      bool onMap = true;
      for (int s = 1; s <= 8; ++s)
        if (e.col[s] < 1 || e.col[s] > kCols || e.row[s] < 1 || e.row[s] > kRows) onMap = false;
      if (!onMap) continue;  // --check names it
      const int first = (e.row[1] - 1) * kCols + e.col[1] - 1;
      std::vector<int> cells{first};
      if (p.code != 6 && !stillPeople) {
        for (int s = 2; s <= 8; ++s) {
          const int c = (e.row[s] - 1) * kCols + e.col[s] - 1;
          if (std::find(cells.begin(), cells.end(), c) == cells.end()) cells.push_back(c);
        }
      }
      p.walks = cells.size() > 1;
      p.cells = cells;
      if (!p.walks) m.blocked[first] = true;
      if (p.code > 10) {
        // As the trade event reads it; a trade with a fault in its texts gives nothing.
        const TradeTexts t = ReadTradeTexts(p.text1, p.text2);
        p.asked = long(t.asked);
        p.offered = long(t.offered);
        p.tradeOk = TradeFaults(t).isEmpty();
      }
      w.people.push_back(p);
    }
  }
  // Which items lead on, as a fixed point over the trades.
  for (bool grew = true; grew;) {
    grew = false;
    for (const Person& p : w.people) {
      if (p.code <= 10 || !p.tradeOk || p.asked <= 0 || p.asked >= 30 || w.asked.count(int(p.asked))) continue;
      const long o = p.offered;
      if ((o >= 1 && o <= 4) || (o >= 21 && o <= 29) || w.asked.count(int(o))) {
        w.asked.insert(int(p.asked));
        grew = true;
      }
    }
  }
  w.clutter = {5, 6};
  for (const Person& p : w.people)
    if (p.code > 10 && p.tradeOk && p.asked > 0 && p.asked < 30 && p.offered > 30) w.clutter.insert(int(p.asked));
  for (int pi = 0; pi < int(w.people.size()); ++pi) {
    const Person& p = w.people[size_t(pi)];
    const MapInfo& m = w.maps[p.map];
    for (int local : p.cells) {
      if (IsWallTile(m.tile[local])) continue;  // the step is put back before the event test
      const int c = local % kCols + 1, r = local / kCols + 1;
      for (int d = 0; d < 4; ++d) {
        const int fc = c - kDc[d], fr = r - kDr[d];  // hero stands here and moves in d
        if (fc < 1 || fc > kCols || fr < 1 || fr > kRows) continue;
        w.bumpsAt[w.cellOf(p.map, fc, fr)].push_back({pi, d});
      }
    }
  }

  const GameState& s = g.st;
  const int startMap = w.index.value(int(NumericValue(s.mapId)), -1);
  if (startMap < 0 || s.heroCol < 1 || s.heroCol > kCols || s.heroRow < 1 || s.heroRow > kRows) {
    report.faults.emplace_back(gamefiles::resolve(w.dataDir, QStringLiteral("SAVE0.DAT")), 2,
                               u8("始まりの地図 MAP%1.DAT のマス (%2, %3) がありません").arg(s.mapId).arg(s.heroCol).arg(s.heroRow));
    return false;
  }
  w.startCell = w.cellOf(startMap, s.heroCol, s.heroRow);
  w.startGold = s.heroGold;
  w.startLevel = std::clamp<int>(s.heroLevel, 1, 50);
  w.startExp = s.heroExp;
  for (int l = 1; l <= 51; ++l) {
    w.levelMaxHp[l] = s.levelMaxHp(l);
    w.levelExp[l] = s.levelExp(l);
  }
  for (int i = 1; i <= 8 && s.itemBag(i) != 0; ++i) w.start.add(s.itemBag(i));
  for (int i = 1; i <= 6; ++i)
    if (s.crests(i) == 20 + i) w.start.crests |= uint8_t(1u << (i - 1));
  w.start.tl = uint8_t(std::clamp<int>(s.travelLevel, 0, 3));
  return true;
}

// What the world checker and the route search share.
class Solver {
 public:
  Solver(const World& w, WorldReport& r, const WorldOptions& o) : w_(w), rep_(r), opt_(o), classes_(40) {}

  void run();

 private:
  const World& w_;
  WorldReport& rep_;
  const WorldOptions& opt_;
  std::vector<MoveClass> classes_;
  std::vector<Prog> progs_;
  std::unordered_map<std::string, int> progIndex_;
  std::vector<int> nodeProg_, nodeRegion_;
  std::vector<std::vector<Edge>> out_;
  std::unordered_map<uint64_t, int> nodeIndex_;
  bool truncated_ = false;

  MoveClass& cls(int mc) {
    MoveClass& k = classes_[size_t(mc)];
    if (!k.built) buildClass(w_, k, mc);
    return k;
  }
  int intern(const Prog& p) {
    const std::string key = p.key();
    auto it = progIndex_.find(key);
    if (it != progIndex_.end()) return it->second;
    progs_.push_back(p);
    progIndex_.emplace(key, int(progs_.size()) - 1);
    return int(progs_.size()) - 1;
  }
  int node(Prog p, int cell, std::deque<int>& queue);
  bool goldFor(const Prog& p, long amount) const { return p.battle || w_.startGold > amount; }
  // The progress after an action; false when the action cannot be taken or changes nothing.
  bool takeChest(const Prog& p, int placement, Prog& out, bool junkToo) const;
  bool trade(const Prog& p, const Person& person, Prog& out) const;
  std::vector<int> throwable(const Prog& p) const;
  // An item no door, lock or trade asks for and that cannot be thrown away: it only fills the bag.
  bool isJunkChest(int t) const {
    const int id = w_.content[t];
    return w_.kind[t] == 2 && !(id >= 21 && id <= 26) && !w_.relevant(id) && !w_.isClutter(id);
  }
  QString describe(const Edge& e, int fromNode, QString* file, int* line) const;
  void explore();
  void shortestRoute();
  void estimate();
  void firstBattle();

  // The route as the estimate reads it: maps entered, glides on maps with monsters (with the
  // encounter level of the cell), gold paid.
  struct RouteEvent {
    enum Kind : uint8_t { Enter, Glide, Pay } kind = Enter;
    int map = 0, level = 0;
    long gold = 0;
  };
  std::vector<RouteEvent> routeEvents_;
  int masterMap_ = -1;
  // Mean figures of a group's problems in one level's banks; zero for a group that cannot be read.
  struct GroupStats {
    double damage = 0, exp = 0, gold = 0;
    double finalDamage = 0;  // of problems 6..10, the final challenge
  };
  std::map<std::pair<int, QString>, GroupStats> groupCache_;
  QStringList unreadBanks_;  // bank files the estimate needed and could not read
  const GroupStats& groupStats(int level, const QString& group);
  void staticFaults();
  void fault(const QString& file, int line, const QString& msg) { rep_.faults.emplace_back(file, line, msg); }
  QString personName(const Person& p) const;
  QString chestText(int t) const;
};

int Solver::node(Prog p, int cell, std::deque<int>& queue) {
  MoveClass& k = cls(p.moveClass());
  const int region = k.comp[cell];
  if (k.regions[region].battle) p.battle = 1;
  const int pid = intern(p);
  const uint64_t key = (uint64_t(pid) << 32) | uint32_t(region);
  auto it = nodeIndex_.find(key);
  if (it != nodeIndex_.end()) return it->second;
  if (int(nodeProg_.size()) >= kNodeLimit) {
    truncated_ = true;
    return -1;
  }
  const int id = int(nodeProg_.size());
  nodeIndex_.emplace(key, id);
  nodeProg_.push_back(pid);
  nodeRegion_.push_back(region);
  out_.emplace_back();
  queue.push_back(id);
  return id;
}

bool Solver::takeChest(const Prog& p, int placement, Prog& out, bool junkToo) const {
  const int t = w_.placements[size_t(placement)].t;
  if (w_.kind[t] != 2 || w_.state[t] < 0 || p.taken[t]) return false;
  if (w_.state[t] > p.bestKey()) return false;  // locked (a lock above 4 never opens)
  const int id = w_.content[t];
  out = p;
  out.taken[t] = true;
  if (id >= 21 && id <= 26) {
    out.crests |= uint8_t(1u << (id - 21));
    return true;
  }
  if (!junkToo && !w_.relevant(id)) return false;
  if (w_.isClutter(id)) return false;  // it can always be thrown away or sold again
  if (p.count() >= 8) return false;  // throw something away first
  out.add(id);
  return true;
}

bool Solver::trade(const Prog& p, const Person& person, Prog& out) const {
  if (!person.tradeOk) return false;
  const long asked = person.asked, offered = person.offered;
  const int n = p.count();
  // Scanning the bag up to and including the first empty slot: id 0 matches that slot.
  auto holds = [&](long id) { return id == 0 ? n < 8 : (id > 0 && id < 256 && p.has(int(id))); };
  bool already = holds(offered);
  for (int i = 0; i < 6; ++i) {
    const long crest = (p.crests >> i) & 1 ? 21 + i : 0;
    if (crest == offered) already = true;
  }
  if (already) return false;
  const bool paysGold = asked > 30 && goldFor(p, asked);
  const bool givesItem = asked <= 30 && holds(asked);
  if (!paysGold && !givesItem) return false;
  out = p;
  auto travel = [&]() {
    if (offered >= 27 && offered <= 29) out.tl = uint8_t(offered - 26);
  };
  if (offered > 30) {
    if (asked > 0) out.remove(int(asked));
    return !(out.key() == p.key());
  }
  if (paysGold) {
    if (n >= 8) return false;  // throw something away first
    out.add(int(offered));
    travel();
    return true;
  }
  if (asked > 0) out.remove(int(asked));
  travel();
  if (offered >= 21 && offered <= 26) out.crests |= uint8_t(1u << (offered - 21));
  else out.add(int(offered));
  return !(out.key() == p.key());
}

std::vector<int> Solver::throwable(const Prog& p) const {
  std::vector<int> ids;
  const int best = p.bestKey();
  for (int i = 0; i < p.count(); ++i) {
    const int id = p.bag[i];
    const bool ok = id == 5 || id == 6 || (id >= 1 && id <= 4 && id < best);
    if (ok && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

QString Solver::personName(const Person& p) const {
  const MapInfo& m = w_.maps[p.map];
  const int first = p.cells.front();
  QString what;
  switch (p.code) {
    case 1: what = u8("宿屋"); break;
    case 2: what = u8("コンビニ"); break;
    case 6: what = u8("立て札"); break;
    case 8: what = u8("最後の導師"); break;
    default: what = p.code > 10 ? u8("交換する人") : u8("人");
  }
  return u8("%1 %2 (MAP%3 の %4, %5)").arg(what).arg(p.k).arg(m.id).arg(first % kCols + 1).arg(first / kCols + 1);
}

QString Solver::chestText(int t) const {
  switch (w_.kind[t]) {
    case 1: return u8("%1G").arg(w_.content[t]);
    case 2: return w_.item(w_.content[t]);
    case 3: return u8("食べ物 %1").arg(w_.content[t]);
    case 9: return u8("問題モンスター");
    default: return u8("種類 %1").arg(w_.kind[t]);
  }
}

void Solver::staticFaults() {
  // Chests of the table that no map places.
  std::vector<int> placed(101, 0);
  for (const Placement& p : w_.placements) ++placed[size_t(p.t)];
  for (int t = 1; t <= w_.treasureCount; ++t)
    if (!placed[size_t(t)] && w_.state[t] >= 0)
      fault(w_.takaraPath, t, u8("宝箱 %1 (%2) はどの地図にも置かれていません").arg(t).arg(chestText(t)));
  for (const Placement& p : w_.placements) {
    const int t = p.t, id = w_.content[t];
    if (w_.kind[t] == 2 && id >= 27 && id <= 29 && !w_.relevant(id))
      fault(w_.maps[p.map].path, p.line,
            u8("宝箱 %1 の %2 は宝箱から取っても移動の力になりません (交換でもらうときだけ)").arg(t).arg(w_.item(id)));
  }
  bool master = false;
  for (const Person& p : w_.people) {
    if (p.code == 8) master = true;
    if (p.code > 10 && p.tradeOk && p.asked > 30 && p.offered >= 21 && p.offered <= 26)
      fault(w_.maps[p.map].path, p.headerLine,
            u8("お金と引きかえに渡す %1 は紋章にならず、持ち物として袋に入ります (持ち物と交換してください)").arg(w_.item(int(p.offered))));
  }
  if (!master) fault(w_.mapDir, 0, u8("最後の導師 (人物の番号 8) がどの地図にもいません"));
  // After the final challenge the game goes on in map 301 at (19, 6).
  const int town = w_.index.value(301, -1);
  if (town < 0) {
    fault(w_.mapDir, 0, u8("最後の問題のあとに戻る MAP301.DAT がありません"));
  } else {
    const int local = (6 - 1) * kCols + (19 - 1);
    const MapInfo& m = w_.maps[size_t(town)];
    if (IsWallTile(m.tile[local]) || m.blocked[local] || TravelLevelNeeded(m.tile[local]) > 0)
      fault(m.path, m.at.cells[6], u8("最後の問題のあとに立つ (19, 6) が壁か人か水の上です"));
  }
  bool door = false;
  for (const MapInfo& m : w_.maps)
    for (int i = 0; i < kCellsPerMap; ++i)
      if (m.tile[i] == 35) door = true;
  if (!door) fault(w_.mapDir, 0, u8("冒険の扉 (タイル 35) がどの地図にもありません"));
  for (int crest = 21; crest <= 26; ++crest) {
    bool somewhere = (w_.start.crests >> (crest - 21)) & 1;
    for (const Placement& p : w_.placements)
      if (w_.kind[p.t] == 2 && w_.content[p.t] == crest && w_.state[p.t] >= 0) somewhere = true;
    for (const Person& p : w_.people)
      if (p.code > 10 && p.offered == crest) somewhere = true;
    if (!somewhere)
      fault(w_.takaraPath, 0, u8("%1 (%2) はどの宝箱にも交換にもありません").arg(w_.item(crest)).arg(crest));
  }
}

QString Solver::describe(const Edge& e, int fromNode, QString* file, int* line) const {
  const Prog& p = progs_[size_t(nodeProg_[size_t(fromNode)])];
  switch (e.act) {
    case Act::Move: {
      const int cell = e.a, d = e.b;
      const MapInfo& m = w_.maps[World::mapOf(cell)];
      const MoveInfo mv = stepFrom(w_, cell, d, p.moveClass());
      const int c = World::colOf(cell), r = World::rowOf(cell);
      *file = m.path;
      if (mv.via == Via::Edge) {
        *line = m.at.neighbours;
        return u8("(%1, %2) から%3の MAP%4.DAT へ出ると").arg(c).arg(r).arg(u8(kSideNames[d])).arg(w_.maps[World::mapOf(mv.to)].id);
      }
      if (mv.via == Via::Warp) {
        *line = m.at.warps[mv.warp];
        return u8("(%1, %2) のワープで MAP%3.DAT へ入ると").arg(c + kDc[d]).arg(r + kDr[d]).arg(w_.maps[World::mapOf(mv.to)].id);
      }
      *line = m.at.cells[World::rowOf(mv.to)];
      return u8("(%1, %2) から (%3, %4) へ進むと").arg(c).arg(r).arg(World::colOf(mv.to)).arg(World::rowOf(mv.to));
    }
    case Act::Chest: {
      const Placement& pl = w_.placements[size_t(e.a)];
      *file = w_.maps[pl.map].path;
      *line = pl.line;
      return u8("宝箱 %1 の %2 を取ると").arg(pl.t).arg(chestText(pl.t));
    }
    case Act::Junk: {
      const Placement& pl = w_.placements[size_t(e.a)];
      *file = w_.maps[pl.map].path;
      *line = pl.line;
      return u8("捨てられない %1 などを宝箱から取って袋をふさぐと").arg(chestText(pl.t));
    }
    case Act::Trade: {
      const Person& person = w_.people[size_t(e.a)];
      *file = w_.maps[person.map].path;
      *line = person.headerLine;
      const QString give = person.asked > 30 ? u8("%1G").arg(person.asked) : w_.item(int(person.asked));
      const QString get = person.offered > 30 ? u8("%1G").arg(person.offered) : w_.item(int(person.offered));
      return u8("%1 と交換する (%2 → %3) と").arg(personName(person), person.asked == 0 ? u8("なし") : give, get);
    }
    case Act::Throw:
      *file = w_.itemPath;
      *line = e.a;
      return u8("%1 を捨てると").arg(w_.item(e.a));
  }
  return QString();
}

void Solver::explore() {
  std::deque<int> queue;
  const int start = node(w_.start, w_.startCell, queue);
  std::vector<char> goal;
  std::set<std::pair<int, int>> visitedRegions;  // (class, region)
  std::vector<char> cellReached(size_t(w_.cells()), 0);
  std::vector<char> personMet(w_.people.size(), 0);
  std::vector<int> chestBestKey(w_.placements.size(), -1);
  std::vector<char> chestTaken(w_.placements.size(), 0);
  uint8_t crestsSeen = 0;
  bool doorPassed = false, masterWithoutCrests = false;
  int masterPerson = -1;

  while (!queue.empty()) {
    const int id = queue.front();
    queue.pop_front();
    const Prog p = progs_[size_t(nodeProg_[size_t(id)])];
    const int mc = p.moveClass();
    MoveClass& k = cls(mc);
    const int regionId = nodeRegion_[size_t(id)];
    const Region& reg = k.regions[size_t(regionId)];
    if (goal.size() < nodeProg_.size()) goal.resize(nodeProg_.size(), 0);
    crestsSeen |= p.crests;
    if (reg.adventureDoor) doorPassed = true;
    if (visitedRegions.insert({mc, regionId}).second)
      for (int cell : reg.cells) cellReached[size_t(cell)] = 1;
    std::vector<Edge> edges;
    auto link = [&](const Prog& q, int cell, Act act, int a, int b) {
      const int to = node(q, cell, queue);
      if (to >= 0 && to != id) edges.push_back({to, act, a, b});
    };
    for (size_t i = 0; i < reg.next.size(); ++i) {
      const auto [cell, d] = reg.nextVia[i];
      const int target = k.succ[size_t(cell) * 4 + d];
      link(p, target, Act::Move, cell, d);
    }
    // Chests: the useful ones one by one; the useless ones that cannot be thrown away all at
    // once (the worst a player can do with them).
    Prog junk = p;
    int firstJunk = -1;
    for (int pl : reg.chests) {
      const int t = w_.placements[size_t(pl)].t;
      chestBestKey[size_t(pl)] = std::max(chestBestKey[size_t(pl)], p.bestKey());
      if (w_.kind[t] != 2 && w_.state[t] >= 0 && w_.state[t] <= p.bestKey()) chestTaken[size_t(pl)] = 1;
      Prog q;
      if (isJunkChest(t)) {
        if (!p.taken[t] && w_.state[t] >= 0 && w_.state[t] <= p.bestKey() && p.count() < 8) chestTaken[size_t(pl)] = 1;
        if (takeChest(junk, pl, q, true)) {
          junk = q;
          if (firstJunk < 0) firstJunk = pl;
          chestTaken[size_t(pl)] = 1;
        }
        continue;
      }
      const int id = w_.content[t];
      if (w_.kind[t] == 2 && w_.isClutter(id) && w_.state[t] >= 0 && w_.state[t] <= p.bestKey()) {
        chestTaken[size_t(pl)] = 1;  // clutter: it can always be taken and got rid of again
        continue;
      }
      if (takeChest(p, pl, q, false)) {
        chestTaken[size_t(pl)] = 1;
        link(q, w_.placements[size_t(pl)].cell, Act::Chest, pl, 0);
      } else if (w_.kind[t] == 2 && w_.state[t] >= 0 && w_.state[t] <= p.bestKey() && p.taken[t]) {
        chestTaken[size_t(pl)] = 1;
      }
    }
    if (firstJunk >= 0) link(junk, w_.placements[size_t(firstJunk)].cell, Act::Junk, firstJunk, 0);
    for (const auto& [pi, cell] : reg.bumps) {
      const Person& person = w_.people[size_t(pi)];
      personMet[size_t(pi)] = 1;
      if (person.code == 8) {
        goal[size_t(id)] = 1;
        masterPerson = pi;
        if (p.crests != 63) masterWithoutCrests = true;
      }
      Prog q;
      if (person.code > 10 && trade(p, person, q)) link(q, cell, Act::Trade, pi, cell);
    }
    for (int item : throwable(p)) {
      Prog q = p;
      q.remove(item);
      link(q, reg.cells.front(), Act::Throw, item, 0);
    }
    out_[size_t(id)] = std::move(edges);
  }
  goal.resize(nodeProg_.size(), 0);
  rep_.searchNodes = int(nodeProg_.size());
  rep_.progressStates = int(progs_.size());
  if (truncated_)
    rep_.notes << u8("探索が大きすぎて %1 状態で打ち切りました: 着けない場所と行き詰まりの検査は途中までです").arg(kNodeLimit);

  // Maps, chests and people.
  rep_.maps = int(w_.maps.size());
  for (int mi = 0; mi < int(w_.maps.size()); ++mi) {
    bool any = false;
    for (int i = 0; i < kCellsPerMap && !any; ++i) any = cellReached[size_t(mi * kCellsPerMap + i)];
    if (any) ++rep_.mapsReached;
    else fault(w_.maps[mi].path, 1, u8("この地図には、始めから歩いて着けません"));
  }
  rep_.chests = int(w_.placements.size());
  for (size_t i = 0; i < w_.placements.size(); ++i) {
    const Placement& pl = w_.placements[i];
    const int t = pl.t;
    const QString at = u8("宝箱 %1 (%2) のマス (%3, %4)").arg(t).arg(chestText(t)).arg(World::colOf(pl.cell)).arg(World::rowOf(pl.cell));
    if (w_.state[t] < 0) {
      ++rep_.chestsReached;
      continue;
    }
    if (!cellReached[size_t(pl.cell)]) {
      const int tile = w_.tileAt(pl.cell);
      fault(w_.maps[pl.map].path, pl.line,
            at + (IsWallTile(tile) ? u8(" は壁で、立てません") : IsWarpTile(tile) && w_.maps[pl.map].m.warpGrid(World::colOf(pl.cell), World::rowOf(pl.cell)) ? u8(" はワープのマスで、立ち止まれません") : u8(" に着けません")));
      continue;
    }
    ++rep_.chestsReached;
    if (w_.state[t] <= chestBestKey[i]) {
      if (w_.kind[t] == 1) rep_.goldFound += w_.content[t];
      long sold = 0;
      for (const Person& person : w_.people)
        if (w_.kind[t] == 2 && person.code > 10 && person.tradeOk && person.asked == w_.content[t] && person.offered > 30)
          sold = std::max(sold, person.offered);
      rep_.goldFound += sold;
    }
    if (w_.state[t] > chestBestKey[i])
      fault(w_.maps[pl.map].path, pl.line,
            at + u8(" は鍵 %1 がないと開きません (手に入る鍵は %2 まで)").arg(w_.state[t]).arg(std::max(0, chestBestKey[i])));
    else if (!chestTaken[i] && w_.kind[t] == 2)
      fault(w_.maps[pl.map].path, pl.line, at + u8(" は、袋がいつもいっぱいで取れません"));
  }
  rep_.people = int(w_.people.size());
  for (size_t i = 0; i < w_.people.size(); ++i) {
    const Person& person = w_.people[i];
    if (personMet[i]) {
      ++rep_.peopleReached;
      continue;
    }
    const bool wall = std::all_of(person.cells.begin(), person.cells.end(),
                                  [&](int c) { return IsWallTile(w_.maps[person.map].tile[c]); });
    fault(w_.maps[person.map].path, person.headerLine,
          personName(person) + (wall ? u8(" は壁のマスに立っていて、話しかけられません") : u8(" に話しかけられません")));
  }

  // Edges that lead nowhere or into a wall, from cells the hero reaches.
  for (int mi = 0; mi < int(w_.maps.size()); ++mi) {
    const MapInfo& m = w_.maps[mi];
    const int16 ids[4] = {m.m.eastMapId, m.m.westMapId, m.m.northMapId, m.m.southMapId};
    for (int d = 0; d < 4; ++d) {
      QStringList nowhere, wall;
      int target = -1;
      for (int i = 0; i < (d < 2 ? kRows : kCols); ++i) {
        const int c = d == 0 ? kCols : d == 1 ? 1 : i + 1;
        const int r = d < 2 ? i + 1 : d == 2 ? 1 : kRows;
        const int cell = w_.cellOf(mi, c, r);
        if (!cellReached[size_t(cell)]) continue;
        const QString here = u8("(%1, %2)").arg(c).arg(r);
        if (ids[d] <= 0 || !w_.index.contains(ids[d])) {
          if (ids[d] <= 0) nowhere << here;  // a missing map is named by --check
          continue;
        }
        const MoveInfo mv = stepFrom(w_, cell, d, 0);
        if (mv.to < 0) continue;
        target = World::mapOf(mv.to);
        const int local = mv.to % kCellsPerMap;
        if (IsWallTile(w_.tileAt(mv.to)) || w_.maps[target].blocked[local])
          wall << here + u8("→(%1, %2)").arg(World::colOf(mv.to)).arg(World::rowOf(mv.to));
      }
      if (!nowhere.isEmpty())
        fault(m.path, m.at.neighbours,
              u8("%1の端 %2 から外へ出られますが、%1の隣の地図がありません (%3)")
                  .arg(u8(kSideNames[d]), nowhere.join(u8(", ")))
                  .arg(ids[d]));
      if (!wall.isEmpty())
        fault(m.path, m.at.neighbours,
              u8("%1の端から MAP%2.DAT へ出ると壁か人の上に着きます: %3").arg(u8(kSideNames[d])).arg(w_.maps[target].id).arg(wall.join(u8(", "))));
    }
    for (int wp = 1; wp <= 4; ++wp) {
      const int c = m.at.warpCellCol[wp], r = m.at.warpCellRow[wp];
      if (c < 1 || c > kCols || r < 1 || r > kRows) continue;
      const int target = w_.index.value(m.m.warpMapId(wp), -1);
      if (target < 0 || !IsWarpTile(m.tile[(r - 1) * kCols + c - 1])) continue;
      const int ac = m.m.warpCol(wp) ? m.m.warpCol(wp) : c, ar = m.m.warpCol(wp) ? m.m.warpRow(wp) : r;
      if (ac < 1 || ac > kCols || ar < 1 || ar > kRows) continue;
      const int to = w_.cellOf(target, ac, ar);
      if (IsWallTile(w_.tileAt(to)) || w_.maps[target].blocked[to % kCellsPerMap])
        fault(m.path, m.at.warps[wp], u8("ワープの着く MAP%1.DAT (%2, %3) は壁か人の上です").arg(w_.maps[target].id).arg(ac).arg(ar));
    }
  }

  // The goal: all six crests, the adventure door, the master.
  for (int i = 0; i < 6; ++i) {
    if ((crestsSeen >> i) & 1) continue;
    const int crest = 21 + i;
    bool named = false;
    for (const Placement& pl : w_.placements)
      if (w_.kind[pl.t] == 2 && w_.content[pl.t] == crest) {
        fault(w_.maps[pl.map].path, pl.line, u8("%1 (宝箱 %2) が手に入りません").arg(w_.item(crest)).arg(pl.t));
        named = true;
      }
    for (const Person& person : w_.people)
      if (person.code > 10 && person.offered == crest) {
        fault(w_.maps[person.map].path, person.headerLine, u8("%1 (%2) が手に入りません").arg(w_.item(crest), personName(person)));
        named = true;
      }
    (void)named;  // a crest placed nowhere is named by staticFaults
  }
  if (!doorPassed) {
    for (const MapInfo& m : w_.maps)
      for (int i = 0; i < kCellsPerMap; ++i)
        if (m.tile[i] == 35) fault(m.path, m.at.cells[i / kCols + 1], u8("冒険の扉 (%1, %2) を通れません").arg(i % kCols + 1).arg(i / kCols + 1));
  }
  bool anyGoal = false;
  for (char gflag : goal) anyGoal = anyGoal || gflag;
  if (masterWithoutCrests && masterPerson >= 0) {
    const Person& person = w_.people[size_t(masterPerson)];
    fault(w_.maps[person.map].path, person.headerLine, u8("最後の導師に、６つの紋章を持たずに着けます (冒険の扉の先に置いてください)"));
  }
  for (size_t i = 0; i < w_.people.size(); ++i)
    if (w_.people[i].code == 8 && !personMet[i] && !anyGoal) {
      // already named above as a person who cannot be met
    }

  // Soft locks: from a node that can still reach the master, an action to one that cannot.
  std::vector<char> live(nodeProg_.size(), 0);
  {
    std::vector<std::vector<int>> back(nodeProg_.size());
    for (size_t u = 0; u < out_.size(); ++u)
      for (const Edge& e : out_[u]) back[size_t(e.to)].push_back(int(u));
    std::deque<int> q;
    for (size_t u = 0; u < goal.size(); ++u)
      if (goal[u] && !live[u]) {
        live[u] = 1;
        q.push_back(int(u));
      }
    while (!q.empty()) {
      const int v = q.front();
      q.pop_front();
      for (int u : back[size_t(v)])
        if (!live[size_t(u)]) {
          live[size_t(u)] = 1;
          q.push_back(u);
        }
    }
  }
  rep_.completable = start >= 0 && live[size_t(start)] && doorPassed && !truncated_;
  if (start >= 0 && live[size_t(start)]) {
    std::map<std::pair<QString, int>, QStringList> locks;  // (file, line) -> messages
    int dead = 0;
    for (size_t u = 0; u < out_.size(); ++u) {
      if (!live[u]) {
        ++dead;
        continue;
      }
      for (const Edge& e : out_[u]) {
        if (live[size_t(e.to)]) continue;
        QString file;
        int line = 0;
        const QString what = describe(e, int(u), &file, &line);
        QStringList& list = locks[{file, line}];
        if (!list.contains(what)) list << what;
      }
    }
    for (const auto& [where, list] : locks) {
      QStringList shown = list.mid(0, 3);
      QString msg = shown.join(u8("、または")) + u8("、もう最後の導師に着けなくなります (行き詰まり)");
      if (list.size() > 3) msg += u8(" ほか %1 通り").arg(list.size() - 3);
      fault(where.first, where.second, msg);
    }
    rep_.deadNodes = dead;
  } else if (start >= 0 && !anyGoal) {
    fault(w_.mapDir, 0, u8("始めから最後の導師に着けません"));
  }
}

// The shortest route: Dijkstra over (progress, cell where an action happens), walking
// distances between those cells by breadth-first search in the progress's movement class.
void Solver::shortestRoute() {
  // Cells where something useful can happen.
  std::vector<int> actionCells;
  std::vector<int> slot(size_t(w_.cells()), -1);
  auto addCell = [&](int cell) {
    if (slot[size_t(cell)] < 0) {
      slot[size_t(cell)] = int(actionCells.size());
      actionCells.push_back(cell);
    }
  };
  addCell(w_.startCell);
  for (const Placement& pl : w_.placements)
    if (w_.kind[pl.t] == 2 && w_.state[pl.t] >= 0 && !isJunkChest(pl.t)) addCell(pl.cell);
  for (int cell = 0; cell < w_.cells(); ++cell)
    for (const auto& [pi, d] : w_.bumpsAt[size_t(cell)]) {
      (void)d;
      const Person& person = w_.people[size_t(pi)];
      if (person.code == 8 || (person.code > 10 && person.tradeOk)) addCell(cell);
    }
  const int nCells = int(actionCells.size());

  struct Key {
    int prog, at;
    bool operator<(const Key& o) const { return prog != o.prog ? prog < o.prog : at < o.at; }
  };
  struct Back {
    Key from;
    Act act;
    int a;
  };
  std::map<std::pair<int, int>, std::vector<int>> distCache;  // (class, source slot) -> distances to slots
  auto distances = [&](int mc, int from) -> const std::vector<int>& {
    auto it = distCache.find({mc, from});
    if (it != distCache.end()) return it->second;
    MoveClass& k = cls(mc);
    std::vector<int> dist(size_t(w_.cells()), -1);
    std::deque<int> q{actionCells[size_t(from)]};
    dist[size_t(actionCells[size_t(from)])] = 0;
    while (!q.empty()) {
      const int v = q.front();
      q.pop_front();
      for (int d = 0; d < 4; ++d) {
        const int u = k.succ[size_t(v) * 4 + d];
        if (u >= 0 && dist[size_t(u)] < 0) {
          dist[size_t(u)] = dist[size_t(v)] + 1;
          q.push_back(u);
        }
      }
    }
    std::vector<int> out(size_t(nCells), kInf);
    for (int i = 0; i < nCells; ++i)
      if (dist[size_t(actionCells[size_t(i)])] >= 0) out[size_t(i)] = dist[size_t(actionCells[size_t(i)])];
    return distCache.emplace(std::make_pair(mc, from), std::move(out)).first->second;
  };

  std::map<Key, int> best;
  std::map<Key, Back> back;
  using Item = std::pair<int, Key>;
  auto cmp = [](const Item& a, const Item& b) { return a.first > b.first || (a.first == b.first && b.second < a.second); };
  std::priority_queue<Item, std::vector<Item>, decltype(cmp)> heap(cmp);
  Prog start = w_.start;
  start.battle = 1;  // the route assumes the gold of battles
  const Key s{intern(start), slot[size_t(w_.startCell)]};
  best[s] = 0;
  heap.push({0, s});
  Key goalFrom{-1, -1};
  int goalAt = -1, goalPerson = -1;
  int goalDist = kInf;
  long pops = 0;
  while (!heap.empty()) {
    const auto [dist, key] = heap.top();
    heap.pop();
    if (best[key] < dist) continue;
    if (dist >= goalDist) break;
    if (++pops > 2000000) break;
    const Prog p = progs_[size_t(key.prog)];
    const int mc = p.moveClass();
    const std::vector<int> near = distances(mc, key.at);  // copy: the cache may grow
    const Key from = key;  // a structured binding cannot be captured before C++20 (clang)
    auto relax = [&](const Prog& q, int at, int d, Act act, int a) {
      const Key k2{intern(q), at};
      auto it = best.find(k2);
      if (it != best.end() && it->second <= d) return;
      best[k2] = d;
      back[k2] = {from, act, a};
      heap.push({d, k2});
    };
    for (int i = 0; i < nCells; ++i) {
      const int step = near[size_t(i)];
      if (step >= kInf) continue;
      const int d = dist + step;
      const int cell = actionCells[size_t(i)];
      for (int pl : w_.chestsAt[size_t(cell)]) {
        Prog q;
        if (!isJunkChest(w_.placements[size_t(pl)].t) && takeChest(p, pl, q, false)) relax(q, i, d, Act::Chest, pl);
      }
      for (const auto& [pi, dir] : w_.bumpsAt[size_t(cell)]) {
        (void)dir;
        const Person& person = w_.people[size_t(pi)];
        if (person.code == 8 && p.crests == 63 && d < goalDist) {
          goalDist = d;
          goalFrom = key;
          goalAt = i;
          goalPerson = pi;
        }
        Prog q;
        if (person.code > 10 && trade(p, person, q)) relax(q, i, d, Act::Trade, pi);
      }
    }
    for (int item : throwable(p)) {
      Prog q = p;
      q.remove(item);
      relax(q, key.at, dist, Act::Throw, item);
    }
  }
  if (goalFrom.prog < 0) return;

  // Walk the route back, then print it forwards; the last leg walks to the master.
  struct Leg {
    Key from, to;
    Act act;
    int a;
  };
  std::vector<Leg> legs{{goalFrom, {goalFrom.prog, goalAt}, Act::Move, goalPerson}};
  for (Key k = goalFrom; !(k.prog == s.prog && k.at == s.at);) {
    auto it = back.find(k);
    if (it == back.end()) break;
    legs.push_back({it->second.from, k, it->second.act, it->second.a});
    k = it->second.from;
  }
  std::reverse(legs.begin(), legs.end());
  rep_.routeSteps = goalDist;

  double battles = 0;
  routeEvents_.push_back({RouteEvent::Enter, World::mapOf(w_.startCell), 0, 0});
  masterMap_ = w_.people[size_t(goalPerson)].map;
  QStringList& out = rep_.route;
  const MapInfo& m0 = w_.maps[World::mapOf(w_.startCell)];
  out << u8("はじめ: MAP%1「%2」(%3, %4)").arg(m0.id).arg(m0.m.mapTitle).arg(World::colOf(w_.startCell)).arg(World::rowOf(w_.startCell));
  int number = 0;
  for (const Leg& leg : legs) {
    const Prog& p = progs_[size_t(leg.from.prog)];
    const int mc = p.moveClass();
    MoveClass& kc = cls(mc);
    const int from = actionCells[size_t(leg.from.at)], to = actionCells[size_t(leg.to.at)];
    std::vector<int> parent(size_t(w_.cells()), -1);
    std::vector<int8_t> pdir(size_t(w_.cells()), -1);
    std::deque<int> q{from};
    parent[size_t(from)] = from;
    while (!q.empty() && parent[size_t(to)] < 0) {
      const int v = q.front();
      q.pop_front();
      for (int d = 0; d < 4; ++d) {
        const int u = kc.succ[size_t(v) * 4 + d];
        if (u >= 0 && parent[size_t(u)] < 0) {
          parent[size_t(u)] = v;
          pdir[size_t(u)] = int8_t(d);
          q.push_back(u);
        }
      }
    }
    std::vector<int> path;
    for (int c = to; c != from && c >= 0; c = parent[size_t(c)]) path.push_back(c);
    std::reverse(path.begin(), path.end());
    // One line per stretch on one map: where it starts and ends, the doors on the way.
    int cur = from, segStart = from, steps = 0;
    QStringList doors;
    auto segment = [&](int last, const QString& how) {
      const MapInfo& m = w_.maps[World::mapOf(segStart)];
      out << u8("   MAP%1「%2」 (%3, %4) → (%5, %6)%7  [%8 歩]%9")
                 .arg(m.id)
                 .arg(m.m.mapTitle)
                 .arg(World::colOf(segStart))
                 .arg(World::rowOf(segStart))
                 .arg(World::colOf(last))
                 .arg(World::rowOf(last))
                 .arg(how)
                 .arg(steps)
                 .arg(doors.isEmpty() ? QString() : u8("  ") + doors.join(u8("、")));
      steps = 0;
      doors.clear();
    };
    for (int next : path) {
      const int d = pdir[size_t(next)];
      const MoveInfo mv = stepFrom(w_, cur, d, mc);
      if (opt_.wantMoves) {
        RouteMove rm;
        rm.dir = d;
        rm.mapId = w_.maps[World::mapOf(next)].id;
        rm.col = World::colOf(next);
        rm.row = World::rowOf(next);
        if (mv.via == Via::Walk && mv.door < 0 && w_.maps[World::mapOf(next)].encounters) {
          const MoveInfo back = stepFrom(w_, next, d ^ 1, mc);
          rm.patrol = back.via == Via::Walk && back.to == cur && back.door < 0;
        }
        rep_.moves.push_back(rm);
      }
      ++steps;
      if (mv.via != Via::Edge) ++rep_.routeGlides;
      if (mv.glide >= 0) {
        const MapInfo& gm = w_.maps[World::mapOf(mv.glide)];
        if (gm.encounters) {
          const int level = gm.level[mv.glide % kCellsPerMap];
          double p[5];
          slotChances(level, p);
          battles += (p[1] + p[2] + p[3] + p[4]) / double(opt_.encounterPeriod + 1);
          routeEvents_.push_back({RouteEvent::Glide, World::mapOf(mv.glide), level, 0});
        }
      }
      if (mv.door >= 0) {
        const int kind = doorKind(w_.maps[World::mapOf(mv.door)], mv.door % kCellsPerMap);
        doors << (kind == 5 ? u8("冒険の扉") : u8("%1鍵の扉").arg(kind == 1 ? u8("銀の") : kind == 2 ? u8("金の") : kind == 3 ? u8("魔法の") : u8("最期の")))
                     + u8(" (%1, %2) を通る").arg(World::colOf(mv.door)).arg(World::rowOf(mv.door));
      }
      if (mv.via == Via::Edge) {
        segment(cur, u8(" から%1へ").arg(u8(kSideNames[d])));
        ++rep_.routeMapChanges;
        segStart = next;
      } else if (mv.via == Via::Warp) {
        segment(mv.glide >= 0 ? mv.glide : cur, u8(" のワープ"));
        ++rep_.routeMapChanges;
        segStart = next;
      }
      if (World::mapOf(next) != World::mapOf(cur)) routeEvents_.push_back({RouteEvent::Enter, World::mapOf(next), 0, 0});
      cur = next;
    }
    if (steps > 0 || !doors.isEmpty()) segment(cur, QString());
    const int c = World::colOf(to), r = World::rowOf(to);
    if (opt_.wantMoves) {
      RouteMove rm;
      rm.mapId = w_.maps[World::mapOf(to)].id;
      rm.col = c;
      rm.row = r;
      if (leg.act == Act::Chest) {
        rm.kind = RouteMove::Examine;
      } else if (leg.act == Act::Trade || leg.act == Act::Move) {
        rm.kind = RouteMove::Talk;
        rm.master = leg.act == Act::Move;
        for (const auto& [pi, dir] : w_.bumpsAt[size_t(to)])
          if (pi == leg.a) rm.dir = dir;
      } else if (leg.act == Act::Throw) {
        rm.kind = RouteMove::Throw;
        rm.item = leg.a;
      }
      if (leg.act != Act::Junk) rep_.moves.push_back(rm);
    }
    switch (leg.act) {
      case Act::Chest: {
        const Placement& pl = w_.placements[size_t(leg.a)];
        out << u8("%1. (%2, %3) の宝箱 %4 を調べる: %5").arg(++number).arg(c).arg(r).arg(pl.t).arg(chestText(pl.t));
        break;
      }
      case Act::Trade: {
        const Person& person = w_.people[size_t(leg.a)];
        const QString give = person.asked > 30 ? u8("%1G を払い、").arg(person.asked)
                             : person.asked > 0 ? u8("%1 を渡し、").arg(w_.item(int(person.asked)))
                                                : QString();
        const QString get = person.offered > 30 ? u8("%1G").arg(person.offered) : w_.item(int(person.offered));
        out << u8("%1. (%2, %3) から%4に話しかけ、%5%6 をもらう").arg(++number).arg(c).arg(r).arg(personName(person), give, get);
        if (person.asked > 30) {
          rep_.goldPaid += person.asked;
          routeEvents_.push_back({RouteEvent::Pay, World::mapOf(to), 0, person.asked});
        }
        break;
      }
      case Act::Throw:
        out << u8("%1. %2 を捨てる").arg(++number).arg(w_.item(leg.a));
        break;
      case Act::Move:
        out << u8("%1. (%2, %3) から%4に話しかけ、最後の問題に挑む").arg(++number).arg(c).arg(r).arg(personName(w_.people[size_t(leg.a)]));
        break;
      case Act::Junk:
        break;
    }
  }
  rep_.routeBattles = battles;
  estimate();
}

// When the first battle comes once the hero walks on a map with monsters: a check every
// `period` glides, at a phase the steps before (in the town) leave even; each check meets a
// monster with the chance of its cell. Glides counted on the route's maps with monsters.
void Solver::firstBattle() {
  std::vector<double> chance;
  for (const RouteEvent& ev : routeEvents_) {
    if (ev.kind != RouteEvent::Glide) continue;
    double p[5];
    slotChances(ev.level, p);
    chance.push_back(p[1] + p[2] + p[3] + p[4]);
  }
  const int period = opt_.encounterPeriod + 1;
  const size_t n = chance.size();
  if (n == 0 || period < 1) return;
  std::vector<double> first(n + 1, 0.0);  // chance that the first battle comes on glide j
  for (int phase = 0; phase < period; ++phase) {
    double none = 1;
    for (size_t j = 1; j <= n; ++j)
      if ((long(j) + phase) % period == 0) {
        first[j] += none * chance[j - 1] / period;
        none *= 1 - chance[j - 1];
      }
  }
  double total = 0, mean = 0, sum = 0;
  for (size_t j = 1; j <= n; ++j) total += first[j];
  if (total <= 0) return;
  for (size_t j = 1; j <= n; ++j) {
    mean += double(j) * first[j] / total;
    sum += first[j] / total;
    if (rep_.firstBattleGlides90 == 0 && sum >= 0.9) rep_.firstBattleGlides90 = long(j);
  }
  rep_.firstBattleGlides = mean;
}

const Solver::GroupStats& Solver::groupStats(int level, const QString& group) {
  auto it = groupCache_.find({level, group});
  if (it != groupCache_.end()) return it->second;
  GroupStats st;
  if (IsMonNumber(group)) {
    try {
      const ProblemFile f = ReadProblemFile(
          gamefiles::resolve(w_.gameDir, QStringLiteral("MON3%1/%2").arg(level).arg(ProblemFileName(group))));
      const size_t n = f.records.size();
      double finalSum = 0;
      for (size_t i = 0; i < n; ++i) {
        const ProblemRecord& r = f.records[i];
        st.damage += r.damage;
        st.exp += r.exp;
        st.gold += r.gold;
        if (i >= 5) finalSum += r.damage;
      }
      if (n > 0) {
        st.damage /= double(n);
        st.exp /= double(n);
        st.gold /= double(n);
        st.finalDamage = n > 5 ? finalSum / double(n - 5) : st.damage;
      }
    } catch (const DataError&) {
      unreadBanks_ << QStringLiteral("MON3%1/%2").arg(level).arg(ProblemFileName(group));  // --check names the fault
    }
  }
  return groupCache_.emplace(std::make_pair(level, group), st).first->second;
}

// The playing time of the route for each problem level. The route is walked again in order:
// before a map is entered the hero must have the level its strongest group asks for, and
// before a trade he must have its price; the battles to gain them are fought on the map reached
// so far that gives the most experience a battle (at its best encounter level). The route's
// own battles, and the gold and experience of every battle, count towards both.
void Solver::estimate() {
  const double period = opt_.encounterPeriod + 1;
  firstBattle();
  for (int lv = 1; lv <= 3; ++lv) {
    PlayEstimate& e = rep_.estimates[lv - 1];
    e = PlayEstimate();
    e.name = u8(kLevelNames[lv - 1]);

    struct Profile {
      bool done = false, monsters = false;
      double strongest = 0;           // mean damage of the strongest group the map can pose
      double exp = 0, gold = 0;       // a battle, at the map's best encounter level
      double steps = 0;               // glides a battle there
    };
    std::vector<Profile> profiles(w_.maps.size());
    auto profile = [&](int mi) -> const Profile& {
      Profile& pr = profiles[size_t(mi)];
      if (pr.done) return pr;
      pr.done = true;
      const MapInfo& m = w_.maps[size_t(mi)];
      pr.monsters = m.encounters;
      if (!m.encounters) return pr;
      bool present[10] = {};
      int top = 1;
      for (int i = 0; i < kCellsPerMap; ++i)
        if (!IsWallTile(m.tile[i])) {
          const int d = std::max(m.level[i], 1);
          present[d] = true;
          top = std::max(top, d);
        }
      GroupStats st[5];
      for (int k = 1; k <= 4; ++k) st[k] = groupStats(lv, m.groups[k]);
      for (int k = 1; k <= std::min(top, 4); ++k) pr.strongest = std::max(pr.strongest, st[k].damage);
      for (int d = 1; d <= 9; ++d) {
        if (!present[d]) continue;
        double p[5];
        slotChances(d, p);
        const double chance = p[1] + p[2] + p[3] + p[4];
        double exp = 0, gold = 0;
        for (int k = 1; k <= 4; ++k) {
          exp += p[k] * st[k].exp / chance;
          gold += p[k] * st[k].gold / chance;
        }
        if (exp > pr.exp) {
          pr.exp = exp;
          pr.gold = gold;
          pr.steps = period / chance;
        }
      }
      return pr;
    };

    // Gold of every chest and sale counts as in hand from the start, as the search assumes.
    double exp = double(w_.startExp), gold = double(w_.startGold + rep_.goldFound), extraSteps = 0;
    int best = -1;  // the map where extra battles are fought
    // The battles fought so far, and the one that brings the first level (a share of a battle
    // on the route's glides, whole battles when fighting for a level or gold).
    double fought = 0;
    const double firstLevelNeed = w_.startLevel < 50 ? double(w_.levelExp[w_.startLevel + 1]) : -1;
    auto gain = [&](double battles, double expGained, bool whole) {
      if (e.firstLevelBattles == 0 && firstLevelNeed >= 0 && expGained > 0 && exp + expGained > firstLevelNeed) {
        const double share = battles * (firstLevelNeed - exp) / expGained;
        e.firstLevelBattles = fought + (whole ? std::floor(share) + 1 : std::max(share, 0.0));
      }
      fought += battles;
      exp += expGained;
    };
    auto fight = [&](int n) {
      const Profile& b = profiles[size_t(best)];
      gain(n, n * b.exp, true);
      gold += n * b.gold;
      extraSteps += n * b.steps;
    };
    auto require = [&](double damage, int mapId) {
      if (damage <= 0) return;
      const double hp = kWrongAnswersSurvived * damage;
      int level = 1;
      while (level < 50 && !(w_.levelMaxHp[level] > hp)) ++level;
      if (!(w_.levelMaxHp[level] > hp)) e.levelOutOfReach = true;
      e.finalLevel = std::max(e.finalLevel, level);
      if (level <= w_.startLevel) return;
      const double need = double(w_.levelExp[level]) + 1;  // a level comes with more than its threshold
      if (exp >= need) return;
      if (best < 0) {
        e.nowhereToLevel = true;
        return;
      }
      const int n = int(std::ceil((need - exp) / profiles[size_t(best)].exp - 1e-9));
      e.levellingBattles += n;
      fight(n);
      if (n > e.worstBattles) {
        e.worstBattles = n;
        e.worstMap = mapId;
      }
    };
    std::vector<char> entered(w_.maps.size(), 0);
    for (const RouteEvent& ev : routeEvents_) {
      const MapInfo& m = w_.maps[size_t(ev.map)];
      switch (ev.kind) {
        case RouteEvent::Enter: {
          if (entered[size_t(ev.map)]) break;
          entered[size_t(ev.map)] = 1;
          const Profile& pr = profile(ev.map);
          if (!pr.monsters) break;
          require(pr.strongest, m.id);
          if (pr.exp > 0 && (best < 0 || pr.exp > profiles[size_t(best)].exp)) best = ev.map;
          break;
        }
        case RouteEvent::Glide: {
          double p[5];
          slotChances(ev.level, p);
          double expGained = 0;
          for (int k = 1; k <= 4; ++k) {
            const GroupStats& st = groupStats(lv, m.groups[k]);
            expGained += p[k] * st.exp / period;
            gold += p[k] * st.gold / period;
          }
          gain((p[1] + p[2] + p[3] + p[4]) / period, expGained, false);
          break;
        }
        case RouteEvent::Pay:
          if (gold < double(ev.gold)) {
            if (best < 0 || profiles[size_t(best)].gold <= 0) {
              e.nowhereToLevel = true;
            } else {
              const int n = int(std::ceil((double(ev.gold) - gold) / profiles[size_t(best)].gold - 1e-9));
              e.goldBattles += n;
              fight(n);
            }
          }
          gold -= double(ev.gold);
          break;
      }
    }
    if (masterMap_ >= 0) require(groupStats(lv, w_.maps[size_t(masterMap_)].groups[4]).finalDamage, w_.maps[size_t(masterMap_)].id);
    e.extraSteps = std::lround(extraSteps);
    e.walkSeconds = (double(rep_.routeSteps) + extraSteps) * kSecondsPerStep;
    e.battles = rep_.routeBattles + e.levellingBattles + e.goldBattles + rep_.finalBattles;
    e.seconds = e.walkSeconds + e.battles / kRightShare * kSecondsPerAnswer;
  }
  if (!unreadBanks_.isEmpty()) {
    QString list = unreadBanks_.mid(0, 6).join(u8("、"));
    if (unreadBanks_.size() > 6) list += u8(" ほか %1").arg(unreadBanks_.size() - 6);
    rep_.notes << u8("見積もりに使う問題ファイルが読めず、ダメ－ジと経験値とお金を 0 として数えました: %1").arg(list);
  }
}

void Solver::run() {
  staticFaults();
  explore();
  if (truncated_) {
    // The route search alone still decides whether the master can be reached.
    shortestRoute();
    rep_.completable = rep_.routeSteps > 0 || !rep_.route.isEmpty();
  } else if (rep_.completable) {
    shortestRoute();
  }
  if (!opt_.wantRoute) rep_.route.clear();
}

}  // namespace

QStringList WorldReport::summary(const WorldOptions& o) const {
  QStringList s;
  s << QStringLiteral("地図 %1 (着ける %2)、宝箱 %3 (着ける %4)、人物 %5 (話しかけられる %6)")
           .arg(maps)
           .arg(mapsReached)
           .arg(chests)
           .arg(chestsReached)
           .arg(people)
           .arg(peopleReached);
  s << QStringLiteral("探索: 進み具合 %1 通り、状態 %2 (うち行き詰まり %3)").arg(progressStates).arg(searchNodes).arg(deadNodes);
  s << notes;
  if (!completable) {
    s << QStringLiteral("最後の導師まで行けません");
    return s;
  }
  s << QStringLiteral("最短の道: %1 歩 (地図の切り替え %2 回)").arg(routeSteps).arg(routeMapChanges);
  s << QStringLiteral("道の途中の戦い: 約 %1 回 (出題数「ふつう」: %2 歩ごとに判定)、最後の問題 %3 回")
           .arg(routeBattles, 0, 'f', 1)
           .arg(o.encounterPeriod + 1)
           .arg(finalBattles);
  if (firstBattleGlides > 0)
    s << QStringLiteral("最初の戦い: モンスターのいる地図に出てから平均 %1 歩 (約 %2 秒)、9 割は %3 歩 (約 %4 秒) までに")
             .arg(std::lround(firstBattleGlides))
             .arg(std::lround(firstBattleGlides * kSecondsPerStep))
             .arg(firstBattleGlides90)
             .arg(std::lround(double(firstBattleGlides90) * kSecondsPerStep));
  if (goldPaid > 0)
    s << QStringLiteral("お金: 交換で %1G 払う。宝箱と買い取りで %2G").arg(goldPaid).arg(goldFound);
  s << QStringLiteral("見積もりの前提: 正解は答えの %1 % (戦い 1 回に約 %2 回答える)、1 回答えるのに %3 秒、1 歩 %4 秒。宿屋、食べ物、負けて町に戻る道は数えない")
           .arg(std::lround(kRightShare * 100))
           .arg(1 / kRightShare, 0, 'f', 1)
           .arg(kSecondsPerAnswer)
           .arg(kSecondsPerStep);
  s << QStringLiteral("レベル上げ: 地図に入る前に、その地図でいちばん強いグループのまちがい %1 回に耐える最大体力まで。"
                      "戦うのはそれまでに着いた地図のうち 1 回の経験値がいちばん多い所")
           .arg(kWrongAnswersSurvived);
  for (const PlayEstimate& e : estimates) {
    QString line = QStringLiteral("%1: レベル上げの戦い %2 回 (最後にレベル %3").arg(e.name).arg(e.levellingBattles).arg(e.finalLevel);
    if (e.worstBattles > 0) line += QStringLiteral("、いちばん多いのは MAP%1 の前の %2 回").arg(e.worstMap).arg(e.worstBattles);
    line += QStringLiteral(")");
    if (e.goldBattles > 0)
      line += QStringLiteral("、お金を稼ぐ戦い %1 回").arg(e.goldBattles);
    auto hours = [](double seconds) {
      const long minutes = std::lround(seconds / 60);
      return minutes >= 60 ? QStringLiteral("%1 時間 %2 分").arg(minutes / 60).arg(minutes % 60) : QStringLiteral("%1 分").arg(minutes);
    };
    line += QStringLiteral("、戦いは合わせて約 %1 回、遊ぶ時間 約 %2 (戦い %3、歩く %4)")
                .arg(std::lround(e.battles))
                .arg(hours(e.seconds), hours(e.seconds - e.walkSeconds), hours(e.walkSeconds));
    if (e.firstLevelBattles > 0) line += QStringLiteral("、最初のレベルアップは %1 回目の戦い").arg(e.firstLevelBattles, 0, 'f', 1);
    if (e.levelOutOfReach) line += QStringLiteral("。レベル 50 でも体力が足りない地図があります");
    if (e.nowhereToLevel) line += QStringLiteral("。モンスターのいる地図に着く前に、レベルかお金の足りない所があります");
    s << line;
  }
  return s;
}

WorldReport CheckWorld(const QString& gameFolder, const WorldOptions& options) {
  WorldReport report;
  World w;
  if (!loadWorld(w, gameFolder, report, options.peopleStandStill)) return report;
  Solver solver(w, report, options);
  solver.run();
  return report;
}
