// The progress search: every (progress, region) the hero can reach from the new game, the
// actions between them, and the faults it proves (places out of reach, crests, the door, soft
// locks).
#include <QFile>
#include <algorithm>
#include <bitset>
#include <chrono>
#include <set>
#include <unistd.h>

#include "world/solversearch.h"
#include "world/terrain.h"

namespace worldcheck {

// Finds every (progress, region) node the hero can reach from a new game and records the actions
// that lead between them. explore runs a breadth-first search: node interns each progress through
// intern and pairs it with a region of that progress's movement class, and the parallel arrays
// nodeProg_, nodeRegion_ and out_ are all indexed by node id. Edges come from region exits,
// takeChest, trade and throwable. Every new node passes outOfBounds, which can cut the search once
// through stop; a cut search falls back on relaxedReach as the bound for its findings, and a
// finished one also finds soft locks by walking its edges backward from the master. placeFaults,
// edgeFaults, goalFaults and masterFault turn what was seen into faults, staticFaults checks the
// data without searching, and ResidentMiB reads the resident page count from /proc/self/statm as
// MiB, returning 0 when the file cannot be read.
long ResidentMiB() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = f.readAll().split(' ');
  if (fields.size() < 2) return 0;
  static const long page = sysconf(_SC_PAGESIZE);
  return long(fields[1].toLongLong() * page >> 20);
}

// Returns one shared index into progs_ for each distinct progress, so later code can compare
// states by id alone. The hash picks the candidates and the lambda settles collisions by full
// equality; a new progress is appended and indexed.
int Solver::intern(const Prog& p) {
  const uint64_t h = p.hash();
  const int found = progIndex_.find(h, [&](int i) { return progs_[size_t(i)] == p; });
  if (found >= 0) return found;
  progs_.push_back(p);
  progIndex_.insert(h, int(progs_.size()) - 1);
  return int(progs_.size()) - 1;
}

// Takes p by value because entering a battle region sets its battle flag before interning, so the
// stored progress carries it. The key packs the progress id into the high 32 bits and the region
// into the low 32. Returns -1 only when a new node would break the bounds. A new node is queued,
// and out_ grows with it so out_[id] always exists.
int Solver::node(Prog p, int cell, std::deque<int>& queue) {
  MoveClass& k = cls(p.moveClass());
  const int region = k.comp[cell];
  if (k.regions[region].battle) p.battle = 1;
  const int pid = intern(p);
  const uint64_t key = Mix((uint64_t(pid) << 32) | uint32_t(region));
  const int found = nodeIndex_.find(key, [&](int i) { return nodeProg_[size_t(i)] == pid && nodeRegion_[size_t(i)] == region; });
  if (found >= 0) return found;
  // The lookup comes before the bound check, so nodes that already exist can still be linked after
  // the search is cut.
  if (outOfBounds(long(nodeProg_.size()), truncated_, kExploreShare)) return -1;
  const int id = int(nodeProg_.size());
  nodeIndex_.insert(key, id);
  nodeProg_.push_back(pid);
  nodeRegion_.push_back(region);
  out_.emplace_back();
  queue.push_back(id);
  return id;
}

// Writes out and returns true only for an item chest that is unopened in p and whose lock is no
// higher than the best key. For example, a lock of 3 with best key 2 fails. A crest sets bit id −
// 21, so ids 21..26 map to bits 0..5. Other items mark the chest taken and take a bag slot, with 8
// as the full bag.
bool Solver::takeChest(const Prog& p, int placement, Prog& out, bool junkToo) const {
  const int t = w_.placements[size_t(placement)].t;
  if (w_.kind[t] != 2 || w_.state[t] < 0 || p.taken[t]) return false;
  if (w_.state[t] > p.bestKey()) return false;  // locked (a lock above 4 never opens)
  const int id = w_.content[t];
  out = p;
  if (IsCrest(id)) {
    // Once the crest is held the chest gives nothing more: it needs no mark of its own.
    if (p.crests & (1u << (id - 21))) return false;
    out.crests |= uint8_t(1u << (id - 21));
    return true;
  }
  out.taken[t] = true;
  // Without junkToo, an item that is not relevant yields no edge, even though out already has the
  // chest marked taken; callers drop out on false.
  if (!junkToo && !w_.relevant(id)) return false;
  if (w_.isClutter(id)) return false;  // it can always be thrown away or sold again
  if (p.count() >= 8) return false;  // throw something away first
  out.add(w_.bagId(id));
  return true;
}

// Produces out only when the trade changes the progress; returns false otherwise. asked above 30
// is a gold price, checked by goldFor, and 30 or below is an item id. offered follows the same
// split.
bool Solver::trade(const Prog& p, const Person& person, Prog& out) const {
  if (!person.tradeOk) return false;
  const long asked = person.asked, offered = person.offered;
  const int n = p.count();
  // Scanning the bag up to and including the first empty slot: id 0 matches that slot.
  auto holds = [&](long id) { return id == 0 ? n < 8 : (id > 0 && id < 256 && p.has(int(id))); };
  bool already = holds(offered);
  // A held crest also counts as already having the offer; for example, bit 2 set means crest 23.
  for (int i = 0; i < 6; ++i) {
    const long crest = (p.crests >> i) & 1 ? 21 + i : 0;
    if (crest == offered) already = true;
  }
  if (already) return false;
  const bool paysGold = asked > 30 && goldFor(p, asked);
  const bool givesItem = asked <= 30 && holds(asked);
  if (!paysGold && !givesItem) return false;
  out = p;
  // Travel items 27..29 raise the travel level to 1..3, so offering 28 sets tl to 2.
  auto travel = [&]() {
    if (offered >= 27 && offered <= 29) out.tl = uint8_t(offered - 26);
  };
  // Gold received is not tracked in Prog, so only the item handed over changes the state; paying
  // gold for gold leaves out equal to p and returns false.
  if (offered > 30) {
    if (asked > 0) out.remove(int(asked));
    return !(out == p);
  }
  if (paysGold) {
    // Buying with gold needs a free slot even when the offer is clutter. A crest bought this way
    // goes into the bag as an item, not as a crest bit.
    if (n >= 8) return false;  // throw something away first
    if (!w_.isClutter(int(offered))) out.add(w_.bagId(int(offered)));
    travel();
    return !(out == p);
  }
  if (asked > 0) out.remove(int(asked));
  travel();
  if (IsCrest(offered)) out.crests |= uint8_t(1u << (offered - 21));
  else if (!w_.isClutter(int(offered))) out.add(w_.bagId(int(offered)));
  return !(out == p);
}

// Items 5 and 6 can always be thrown. Keys 1..4 can be thrown only below the best key held, so the
// best key itself is kept; with keys 2 and 3 in the bag, only 2 is listed. Each id appears once
// even if held twice.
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

// Labels a person by code, then adds k, the map id and the 1-based column and row of the person's
// first cell.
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
  // first % kCols + 1 and first / kCols + 1 turn the 0-based cell index into the 1-based (column,
  // row) used in messages.
  return u8("%1 %2 (MAP%3 の %4, %5)").arg(what).arg(p.k).arg(m.id).arg(first % kCols + 1).arg(first / kCols + 1);
}

// Kind 1 shows gold, kind 2 the item name, kind 3 food, kind 9 the problem monster, and any other
// kind its number.
QString Solver::chestText(int t) const {
  switch (w_.kind[t]) {
    case 1: return u8("%1G").arg(w_.content[t]);
    case 2: return w_.item(w_.content[t]);
    case 3: return u8("食べ物 %1").arg(w_.content[t]);
    case 9: return u8("問題モンスター");
    default: return u8("種類 %1").arg(w_.kind[t]);
  }
}

// Checks that need no search: table chests that no map places, travel items placed in chests,
// crests sold for gold, a missing master, the return cell after the final challenge, a missing
// adventure door, and crests that no source provides.
void Solver::staticFaults() {
  // Chests of the table that no map places.
  std::vector<int> placed(101, 0);
  // Counts placements per treasure id; only ids 1..treasureCount with a non-negative state are
  // faulted when none is placed.
  for (const Placement& p : w_.placements) ++placed[size_t(p.t)];
  for (int t = 1; t <= w_.treasureCount; ++t)
    if (!placed[size_t(t)] && w_.state[t] >= 0)
      fault(w_.takaraPath, t, u8("宝箱 %1 (%2) はどの地図にも置かれていません").arg(t).arg(chestText(t)));
  for (const Placement& p : w_.placements) {
    const int t = p.t, id = w_.content[t];
    // Travel items 27..29 in a chest are faulted only when w_.relevant rejects them.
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
    // Converts the 1-based (19, 6) into a local index: row 6 gives (6 − 1) × kCols, and column 19
    // adds 18.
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
    // A crest counts as obtainable if the start holds it, an item chest with a non-negative state
    // contains it, or a trader (code above 10) offers it.
    bool somewhere = (w_.start.crests >> (crest - 21)) & 1;
    for (const Placement& p : w_.placements)
      if (w_.kind[p.t] == 2 && w_.content[p.t] == crest && w_.state[p.t] >= 0) somewhere = true;
    for (const Person& p : w_.people)
      if (p.code > 10 && p.offered == crest) somewhere = true;
    if (!somewhere)
      fault(w_.takaraPath, 0, u8("%1 (%2) はどの宝箱にも交換にもありません").arg(w_.item(crest)).arg(crest));
  }
}

// Builds the message that begins a soft-lock report for edge e, and writes the file and line to
// blame through the pointers. A Move is re-run with stepFrom using the source node's move class,
// so the result matches the step that made the edge.
QString Solver::describe(const Edge& e, int fromNode, QString* file, int* line) const {
  const Prog& p = progs_[size_t(nodeProg_[size_t(fromNode)])];
  switch (e.act) {
    case Act::Move: {
      const int cell = e.a, d = e.b;
      const MapInfo& m = w_.maps[World::mapOf(cell)];
      const MoveInfo mv = stepFrom(w_, cell, d, p.moveClass());
      const int c = World::colOf(cell), r = World::rowOf(cell);
      *file = m.path;
      // Edge exits blame the neighbours line, warps blame that warp's line, and ordinary steps
      // blame the line of the destination's row.
      if (mv.via == Via::Edge) {
        *line = m.at.neighbours;
        return u8("(%1, %2) から%3の MAP%4.DAT へ出ると").arg(c).arg(r).arg(u8(kSideNames[d])).arg(w_.maps[World::mapOf(mv.to)].id);
      }
      if (mv.via == Via::Warp) {
        *line = m.at.warps[mv.warp];
        // The warp is named at the cell stepped onto, one step in direction d from the source
        // cell.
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
      // An asked value of 0 is shown as "none". Values above 30 on either side are shown as gold.
      return u8("%1 と交換する (%2 → %3) と").arg(personName(person), person.asked == 0 ? u8("なし") : give, get);
    }
    case Act::Throw:
      *file = w_.itemPath;
      *line = e.a;
      return u8("%1 を捨てると").arg(w_.item(e.a));
  }
  return QString();
}

// Once cut is set, every later call returns true. The state limit is checked on every call;
// elapsed time, scaled by timeShare, and resident memory are checked only on every 256th call.
bool Solver::outOfBounds(long states, bool& cut, double timeShare) {
  if (cut) return true;
  if (states >= opt_.stateLimit) return stop(Bound::States, cut);
  if ((++boundChecks_ & 255) != 0) return false;
  if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() > opt_.timeLimitSeconds * timeShare)
    return stop(Bound::Time, cut);
  if (ResidentMiB() > opt_.memoryLimitMiB) return stop(Bound::Memory, cut);
  return false;
}

// Sets cut each time but writes the note to the report only once, whichever bound fires first. It
// always returns true, so outOfBounds can return its result directly.
bool Solver::stop(Bound why, bool& cut) {
  cut = true;
  if (rep_.cutOff) return true;
  rep_.cutOff = true;
  QString what;
  switch (why) {
    case Bound::Time: what = u8(" %1 秒").arg(opt_.timeLimitSeconds); break;
    case Bound::States: what = u8(" %1 状態").arg(opt_.stateLimit); break;
    case Bound::Memory: what = u8("メモリ %1 MB ").arg(opt_.memoryLimitMiB); break;
  }
  rep_.notes << u8("探索を%1で打ち切りました: 行き詰まりは調べきれていません。"
                   "着けない場所と手に入らないものは、どう進んでも無理なものだけを報告します").arg(what);
  return true;
}

// Pops nodes in queue order and builds each node's edge list from its region. While doing so it
// fills seen with the cells, people, chests, crests and door that the search has reached, and
// marks the nodes where the master is bumped as goals.
void Solver::explore() {
  std::deque<int> queue;
  const int start = node(w_.start, w_.startCell, queue);
  std::vector<char> goal;
  std::set<std::pair<int, int>> visitedRegions;  // (class, region)
  Seen seen;
  seen.cell.assign(size_t(w_.cells()), 0);
  seen.personMet.assign(w_.people.size(), 0);
  seen.chestBestKey.assign(w_.placements.size(), -1);
  seen.chestTaken.assign(w_.placements.size(), 0);
  bool masterWithoutCrests = false;
  int masterPerson = -1;

  // When outOfBounds cuts the search here, truncated_ is set and queued nodes are left unexpanded.
  while (!queue.empty() && !outOfBounds(long(nodeProg_.size()), truncated_, kExploreShare)) {
    const int id = queue.front();
    queue.pop_front();
    // Copied, not referenced: link may append to progs_ and invalidate references into it.
    const Prog p = progs_[size_t(nodeProg_[size_t(id)])];
    const int mc = p.moveClass();
    MoveClass& k = cls(mc);
    const int regionId = nodeRegion_[size_t(id)];
    const Region& reg = k.regions[size_t(regionId)];
    // node() can add nodes while a node is expanded, so goal is grown to cover them before
    // indexing.
    if (goal.size() < nodeProg_.size()) goal.resize(nodeProg_.size(), 0);
    seen.crests |= p.crests;
    if (reg.adventureDoor) seen.doorPassed = true;
    // Each (class, region) pair marks its cells only the first time it is visited.
    if (visitedRegions.insert({mc, regionId}).second)
      for (int cell : reg.cells) seen.cell[size_t(cell)] = 1;
    std::vector<Edge> edges;
    // Records an edge only when the target node exists and differs from the current node, so bound
    // failures and self-loops are dropped.
    auto link = [&](const Prog& q, int cell, Act act, int a, int b) {
      const int to = node(q, cell, queue);
      if (to >= 0 && to != id) edges.push_back({to, act, a, b});
    };
    for (size_t i = 0; i < reg.next.size(); ++i) {
      const auto [cell, d] = reg.nextVia[i];
      // succ holds four successors per cell, in order cell × 4 + d, giving the cell reached by
      // leaving in direction d.
      const int target = k.succ[size_t(cell) * 4 + d];
      link(p, target, Act::Move, cell, d);
    }
    // Chests: the useful ones one by one; the useless ones that cannot be thrown away all at
    // once (the worst a player can do with them).
    Prog junk = p;
    int firstJunk = -1;
    for (int pl : reg.chests) {
      const int t = w_.placements[size_t(pl)].t;
      // A chest opens when its state is non-negative and no higher than the best key of this
      // progress.
      const bool opens = w_.state[t] >= 0 && w_.state[t] <= p.bestKey();
      seen.chestBestKey[size_t(pl)] = std::max(seen.chestBestKey[size_t(pl)], p.bestKey());
      // Non-item chests that open are counted as taken but never make an edge.
      if (w_.kind[t] != 2 && opens) seen.chestTaken[size_t(pl)] = 1;
      Prog q;
      if (isJunkChest(t)) {
        // A junk chest counts as taken whenever it opens with room in the bag, even if the
        // accumulated junk state can no longer take it.
        if (!p.taken[t] && opens && p.count() < 8) seen.chestTaken[size_t(pl)] = 1;
        if (takeChest(junk, pl, q, true)) {
          junk = q;
          if (firstJunk < 0) firstJunk = pl;
          seen.chestTaken[size_t(pl)] = 1;
        }
        continue;
      }
      // Inside this loop id is the chest content; link still uses the node id, captured before the
      // loop.
      const int id = w_.content[t];
      // Openable clutter and crests count as taken. Clutter stops here, while a crest goes on to
      // takeChest to set its bit.
      if (w_.kind[t] == 2 && opens && (w_.isClutter(id) || IsCrest(id))) {
        // Clutter can always be taken and got rid of again; a crest needs no room in the bag.
        seen.chestTaken[size_t(pl)] = 1;
        if (w_.isClutter(id)) continue;
      }
      if (takeChest(p, pl, q, false)) {
        seen.chestTaken[size_t(pl)] = 1;
        link(q, w_.placements[size_t(pl)].cell, Act::Chest, pl, 0);
      } else if (w_.kind[t] == 2 && opens && p.taken[t]) {
        seen.chestTaken[size_t(pl)] = 1;
      }
    }
    // All junk taken in this region becomes one edge, located at the first junk chest.
    if (firstJunk >= 0) link(junk, w_.placements[size_t(firstJunk)].cell, Act::Junk, firstJunk, 0);
    for (const auto& [pi, cell] : reg.bumps) {
      const Person& person = w_.people[size_t(pi)];
      seen.personMet[size_t(pi)] = 1;
      if (person.code == 8) {
        goal[size_t(id)] = 1;
        masterPerson = pi;
        // 63 is all six crest bits, so this records that the master can be reached short of a
        // crest.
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
    // Assigned after expansion; out_[id] was created by node() when this id was first made.
    out_[size_t(id)] = std::move(edges);
  }
  // Covers nodes created by the last expansions, which the loop did not reach again.
  goal.resize(nodeProg_.size(), 0);
  rep_.searchNodes = int(nodeProg_.size());
  rep_.progressStates = int(progs_.size());

  // With a cut search, seen only gives the counts, and faults are proven against the relaxed
  // bound. mayFinish_ needs the master met with all crests and a door reached in that bound.
  if (truncated_) {
    // What the unfinished search has not seen may still be reachable: the findings rest on
    // what no play can reach even with every item kept for good.
    const Seen bound = relaxedReach();
    placeFaults(seen, bound);
    edgeFaults(seen.cell);
    goalFaults(bound);
    if (masterWithoutCrests && masterPerson >= 0) masterFault(masterPerson);
    mayFinish_ = bound.masterMet && bound.doorPassed;
    rep_.unfinishable = !mayFinish_;
    if (!bound.masterMet) fault(w_.mapDir, 0, u8("始めから最後の導師に着けません"));
    return;
  }
  // A full search uses seen both for counting and as the proof.
  placeFaults(seen, seen);
  edgeFaults(seen.cell);
  goalFaults(seen);
  bool anyGoal = false;
  for (char gflag : goal) anyGoal = anyGoal || gflag;
  if (masterWithoutCrests && masterPerson >= 0) masterFault(masterPerson);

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
  // Completion also needs the adventure door to have been passed in some node of the search.
  rep_.completable = start >= 0 && live[size_t(start)] && seen.doorPassed;
  if (start >= 0 && live[size_t(start)]) {
    // Soft locks are grouped by blamed (file, line), with duplicate messages dropped; for example,
    // five messages show three and add "ほか 2 通り".
    std::map<std::pair<QString, int>, QStringList> locks;  // (file, line) -> messages
    int dead = 0;
    for (size_t u = 0; u < out_.size(); ++u) {
      if (!live[u]) {
        ++dead;
        continue;
      }
      for (const Edge& e : out_[u]) {
        // Only edges from a live node to a dead one are soft locks; edges between dead nodes are
        // not reported.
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

// Maps, chests and people: counted as the search reached them, faulted where `proven` did not.
void Solver::placeFaults(const Seen& counted, const Seen& proven) {
  rep_.maps = int(w_.maps.size());
  for (int mi = 0; mi < int(w_.maps.size()); ++mi) {
    bool any = false, possible = false;
    for (int i = 0; i < kCellsPerMap; ++i) {
      any = any || counted.cell[size_t(mi * kCellsPerMap + i)];
      possible = possible || proven.cell[size_t(mi * kCellsPerMap + i)];
    }
    if (any) ++rep_.mapsReached;
    if (!possible) fault(w_.maps[mi].path, 1, u8("この地図には、始めから歩いて着けません"));
  }
  rep_.chests = int(w_.placements.size());
  for (size_t i = 0; i < w_.placements.size(); ++i) {
    const Placement& pl = w_.placements[i];
    const int t = pl.t;
    const QString at = u8("宝箱 %1 (%2) のマス (%3, %4)").arg(t).arg(chestText(t)).arg(World::colOf(pl.cell)).arg(World::rowOf(pl.cell));
    // Chests with a negative state count as reached and are never faulted.
    if (w_.state[t] < 0) {
      ++rep_.chestsReached;
      continue;
    }
    const bool reached = counted.cell[size_t(pl.cell)];
    if (reached) ++rep_.chestsReached;
    if (!proven.cell[size_t(pl.cell)]) {
      const int tile = w_.tileAt(pl.cell);
      // The reason is picked from the tile: a wall, a warp tile with a warp in the grid, or simply
      // out of reach.
      fault(w_.maps[pl.map].path, pl.line,
            at + (IsWallTile(tile) ? u8(" は壁で、立てません") : IsWarpTile(tile) && w_.maps[pl.map].m.warpGrid(World::colOf(pl.cell), World::rowOf(pl.cell)) ? u8(" はワープのマスで、立ち止まれません") : u8(" に着けません")));
      continue;
    }
    // Gold found adds a gold chest's amount, or the best gold price any trader pays for the item
    // inside, once the chest is reached and opens.
    if (reached && w_.state[t] <= counted.chestBestKey[i]) {
      if (w_.kind[t] == 1) rep_.goldFound += w_.content[t];
      long sold = 0;
      for (const Person& person : w_.people)
        if (w_.kind[t] == 2 && person.code > 10 && person.tradeOk && person.asked == w_.content[t] && person.offered > 30)
          sold = std::max(sold, person.offered);
      rep_.goldFound += sold;
    }
    // An unreached chest has best key −1, which is shown as 0.
    if (w_.state[t] > proven.chestBestKey[i])
      fault(w_.maps[pl.map].path, pl.line,
            at + u8(" は鍵 %1 がないと開きません (手に入る鍵は %2 まで)").arg(w_.state[t]).arg(std::max(0, proven.chestBestKey[i])));
    else if (!proven.chestTaken.empty() && !proven.chestTaken[i] && w_.kind[t] == 2)
      fault(w_.maps[pl.map].path, pl.line, at + u8(" は、袋がいつもいっぱいで取れません"));
  }
  rep_.people = int(w_.people.size());
  for (size_t i = 0; i < w_.people.size(); ++i) {
    const Person& person = w_.people[i];
    if (counted.personMet[i]) ++rep_.peopleReached;
    if (proven.personMet[i]) continue;
    // A person is said to stand in a wall only when every cell the person occupies is a wall tile.
    const bool wall = std::all_of(person.cells.begin(), person.cells.end(),
                                  [&](int c) { return IsWallTile(w_.maps[person.map].tile[c]); });
    fault(w_.maps[person.map].path, person.headerLine,
          personName(person) + (wall ? u8(" は壁のマスに立っていて、話しかけられません") : u8(" に話しかけられません")));
  }
}

// Edges that lead nowhere or into a wall, from cells the hero reaches.
void Solver::edgeFaults(const std::vector<char>& cellReached) {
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
        // Only edge cells the hero reaches are reported.
        if (!cellReached[size_t(cell)]) continue;
        const QString here = u8("(%1, %2)").arg(c).arg(r);
        // A side with no map id counts as leading nowhere; an id whose map is missing is skipped
        // here.
        if (ids[d] <= 0 || !w_.index.contains(ids[d])) {
          if (ids[d] <= 0) nowhere << here;  // a missing map is named by --check
          continue;
        }
        // Movement class 0 is used for this check.
        const MoveInfo mv = stepFrom(w_, cell, d, 0);
        if (mv.to < 0) continue;
        // The message names the map of the last checked cell that has a target.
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
      // A warp column of 0 keeps the source coordinates, so a warp at (5, 7) lands at (5, 7) in
      // the target map.
      const int ac = m.m.warpCol(wp) ? m.m.warpCol(wp) : c, ar = m.m.warpCol(wp) ? m.m.warpRow(wp) : r;
      if (ac < 1 || ac > kCols || ar < 1 || ar > kRows) continue;
      const int to = w_.cellOf(target, ac, ar);
      if (IsWallTile(w_.tileAt(to)) || w_.maps[target].blocked[to % kCellsPerMap])
        fault(m.path, m.at.warps[wp], u8("ワープの着く MAP%1.DAT (%2, %3) は壁か人の上です").arg(w_.maps[target].id).arg(ac).arg(ar));
    }
  }
}

// The goal: all six crests and the adventure door.
void Solver::goalFaults(const Seen& proven) {
  for (int i = 0; i < 6; ++i) {
    if ((proven.crests >> i) & 1) continue;
    const int crest = 21 + i;
    // A crest placed nowhere is named by staticFaults.
    for (const Placement& pl : w_.placements)
      if (w_.kind[pl.t] == 2 && w_.content[pl.t] == crest)
        fault(w_.maps[pl.map].path, pl.line, u8("%1 (宝箱 %2) が手に入りません").arg(w_.item(crest)).arg(pl.t));
    for (const Person& person : w_.people)
      if (person.code > 10 && person.offered == crest)
        fault(w_.maps[person.map].path, person.headerLine, u8("%1 (%2) が手に入りません").arg(w_.item(crest), personName(person)));
  }
  if (!proven.doorPassed) {
    for (const MapInfo& m : w_.maps)
      for (int i = 0; i < kCellsPerMap; ++i)
        if (m.tile[i] == 35) fault(m.path, m.at.cells[i / kCols + 1], u8("冒険の扉 (%1, %2) を通れません").arg(i % kCols + 1).arg(i / kCols + 1));
  }
}

// Blames the master's header line with a single fixed message.
void Solver::masterFault(int masterPerson) {
  const Person& person = w_.people[size_t(masterPerson)];
  fault(w_.maps[person.map].path, person.headerLine, u8("最後の導師に、６つの紋章を持たずに着けます (冒険の扉の先に置いてください)"));
}

// What the hero could reach if nothing were ever used up or refused: every item he once holds
// kept for good, every trade made whenever he has its price, the strongest key, all crests found
// and the highest travel level at once. Movement only grows with them, so whatever this misses
// is out of reach in every play.
Solver::Seen Solver::relaxedReach() {
  std::bitset<256> items;
  for (uint8_t b : w_.start.bag)
    if (b) items.set(b);
  uint8_t crests = w_.start.crests;
  int tl = w_.start.tl;
  auto bestKey = [&]() {
    int b = 0;
    for (int k = 1; k <= 4; ++k)
      if (items[size_t(k)]) b = k;
    return b;
  };
  Seen r;
  for (;;) {
    // The class is bestKey × 8, plus 4 with all crests, plus the travel level capped at 3; for
    // example, key 2, all crests and tl 1 give 16 + 4 + 1 = 21.
    const int mc = bestKey() * 8 + (crests == 63 ? 4 : 0) + std::min(tl, 3);
    const MoveClass& k = cls(mc);
    r.cell.assign(size_t(w_.cells()), 0);
    std::vector<int> todo{w_.startCell};
    r.cell[size_t(w_.startCell)] = 1;
    bool battle = false;
    while (!todo.empty()) {
      const int v = todo.back();
      todo.pop_back();
      // battle becomes true if any reached cell lies in a battle region; gold prices are then
      // taken as payable.
      battle = battle || k.regions[size_t(k.comp[size_t(v)])].battle;
      for (int d = 0; d < 4; ++d) {
        const int u = k.succ[size_t(v) * 4 + d];
        if (u >= 0 && !r.cell[size_t(u)]) {
          r.cell[size_t(u)] = 1;
          todo.push_back(u);
        }
      }
    }
    bool grew = false;
    auto gain = [&](long id) {
      if (id > 0 && id < 256 && !items[size_t(id)]) {
        items.set(size_t(id));
        grew = true;
      }
    };
    auto crest = [&](long id) {
      const uint8_t bit = uint8_t(1u << (id - 21));
      if (!(crests & bit)) {
        crests |= bit;
        grew = true;
      }
    };
    // Since items are never removed, this is the highest key ever held.
    const int best = bestKey();
    for (const Placement& pl : w_.placements) {
      const int t = pl.t;
      if (!r.cell[size_t(pl.cell)] || w_.kind[t] != 2 || w_.state[t] < 0 || w_.state[t] > best) continue;
      if (IsCrest(w_.content[t])) crest(w_.content[t]);
      else gain(w_.content[t]);
    }
    r.personMet.assign(w_.people.size(), 0);
    for (int cell = 0; cell < w_.cells(); ++cell)
      if (r.cell[size_t(cell)])
        for (const auto& [pi, d] : w_.bumpsAt[size_t(cell)]) {
          (void)d;
          r.personMet[size_t(pi)] = 1;
        }
    for (size_t pi = 0; pi < w_.people.size(); ++pi) {
      const Person& p = w_.people[pi];
      if (!r.personMet[pi] || p.code <= 10 || !p.tradeOk) continue;
      // A gold price is payable after a battle region or when the starting gold exceeds it; an
      // item price is payable when asked is 0 or the item was ever held.
      const bool pays = p.asked > 30 ? battle || w_.startGold > p.asked : p.asked == 0 || items[size_t(p.asked)];
      if (!pays || p.offered > 30) continue;
      // As in trade, a crest bought with an item sets its bit, while one bought for gold is only
      // gained as an item.
      if (IsCrest(p.offered) && p.asked <= 30) {
        crest(p.offered);
        continue;
      }
      gain(p.offered);
      if (p.offered >= 27 && p.offered <= 29 && p.offered - 26 > tl) {
        tl = int(p.offered) - 26;
        grew = true;
      }
    }
    // Any gain may open new cells, so movement is recomputed before anything is returned.
    if (grew) continue;
    r.crests = crests;
    r.chestBestKey.assign(w_.placements.size(), -1);
    for (size_t i = 0; i < w_.placements.size(); ++i)
      if (r.cell[size_t(w_.placements[i].cell)]) r.chestBestKey[i] = best;
    for (int cell = 0; cell < w_.cells(); ++cell)
      if (r.cell[size_t(cell)] && w_.tileAt(cell) == 35) r.doorPassed = true;
    for (size_t pi = 0; pi < w_.people.size(); ++pi)
      if (r.personMet[pi] && w_.people[pi].code == 8 && crests == 63) r.masterMet = true;
    return r;
  }
}

}  // namespace worldcheck
