// The shortest route to the last master, printed as lines and given as key presses, with the
// battles expected on the way.
#include <algorithm>
#include <queue>

#include "world/solversearch.h"
#include "world/terrain.h"

namespace worldcheck {

// The shortest route: Dijkstra over (progress, cell where an action happens), walking
// distances between those cells by breadth-first search in the progress's movement class.
// `greedy` looks first at the states with the most progress (crests, keys, travel), for a world
// too large to search whole: it finds a route, not always the shortest.
void Solver::shortestRoute(bool greedy) {
  // Cells where something useful can happen.
  std::vector<int> actionCells;
  // slot maps a world cell to its index in actionCells, or -1; addCell therefore lists each cell
  // once, however many reasons it has.
  std::vector<int> slot(size_t(w_.cells()), -1);
  auto addCell = [&](int cell) {
    if (slot[size_t(cell)] < 0) {
      slot[size_t(cell)] = int(actionCells.size());
      actionCells.push_back(cell);
    }
  };
  // Added first, the start cell always gets slot 0.
  addCell(w_.startCell);
  for (const Placement& pl : w_.placements)
    if (w_.kind[pl.t] == 2 && w_.state[pl.t] >= 0 && !isJunkChest(pl.t)) addCell(pl.cell);
  for (int cell = 0; cell < w_.cells(); ++cell)
    for (const auto& [pi, d] : w_.bumpsAt[size_t(cell)]) {
      (void)d;
      const Person& person = w_.people[size_t(pi)];
      // Cells from which a person can be bumped: the code 8 person, whom the goal test also uses,
      // or a person above code 10 whose trade is allowed.
      if (person.code == 8 || (person.code > 10 && person.tradeOk)) addCell(cell);
    }
  const int nCells = int(actionCells.size());

  // Key orders by progress and then slot; it serves as the map key and as the heap's tie-break.
  struct Key {
    int prog, at;
    bool operator<(const Key& o) const { return prog != o.prog ? prog < o.prog : at < o.at; }
  };
  struct Back {
    Key from;
    Act act;
    int a;
  };
  // Each breadth-first search covers every cell of the world once and is kept per move class and
  // source slot, because many progress states share a class.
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
        // succ holds four successors per cell, one per direction, with -1 where the step is not
        // possible.
        const int u = k.succ[size_t(v) * 4 + d];
        if (u >= 0 && dist[size_t(u)] < 0) {
          dist[size_t(u)] = dist[size_t(v)] + 1;
          q.push_back(u);
        }
      }
    }
    // Action cells the search never reached stay at kInf and are skipped by the main loop.
    std::vector<int> out(size_t(nCells), kInf);
    for (int i = 0; i < nCells; ++i)
      if (dist[size_t(actionCells[size_t(i)])] >= 0) out[size_t(i)] = dist[size_t(actionCells[size_t(i)])];
    return distCache.emplace(std::make_pair(mc, from), std::move(out)).first->second;
  };

  std::map<Key, int> best;
  std::map<Key, Back> back;
  struct Item {
    long long priority;
    int dist;
    Key key;
  };
  // Reversing the comparison makes the priority queue pop the smallest priority first; equal
  // priorities pop the smaller key.
  auto cmp = [](const Item& a, const Item& b) { return a.priority > b.priority || (a.priority == b.priority && b.key < a.key); };
  std::priority_queue<Item, std::vector<Item>, decltype(cmp)> heap(cmp);
  // Greedy priority puts progress far ahead of distance. For example, 2 crests, best key 1 and tl
  // 0 give 16·2 + 4·1 + 0 = 36, so the priority is d − 3,600,000,000, which needs long long.
  auto priority = [&](const Prog& q, int d) {
    if (!greedy) return (long long)d;
    const int progress = 16 * __builtin_popcount(q.crests) + 4 * q.bestKey() + 4 * std::min<int>(q.tl, 3);
    return (long long)d - 100000000LL * progress;
  };
  Prog start = w_.start;
  start.battle = 1;  // the route assumes the gold of battles
  const Key s{intern(start), slot[size_t(w_.startCell)]};
  best[s] = 0;
  heap.push({priority(start, 0), 0, s});
  Key goalFrom{-1, -1};
  int goalAt = -1, goalPerson = -1;
  int goalDist = kInf;
  while (!heap.empty()) {
    const Item top = heap.top();
    const int dist = top.dist;
    const Key key = top.key;
    heap.pop();
    // Entries outdated by a later, shorter relaxation are still in the heap and are dropped here.
    if (best[key] < dist) continue;
    // Once a popped distance reaches the best goal distance nothing shorter remains; greedy mode
    // takes the first goal it sees.
    if (dist >= goalDist || (greedy && goalFrom.prog >= 0)) break;
    // The bound counts keyed states recorded in best; stopping keeps whatever goal was already
    // found.
    if (outOfBounds(long(best.size()), routeCut_, kRouteShare)) break;
    const Prog p = progs_[size_t(key.prog)];
    const int mc = p.moveClass();
    const std::vector<int>& near = distances(mc, key.at);  // a map's elements stay where they are
    const Key from = key;  // a structured binding cannot be captured before C++20 (clang)
    // relax keeps only a strictly shorter distance and records the current key as its predecessor
    // for walking the route back.
    auto relax = [&](const Prog& q, int at, int d, Act act, int a) {
      const Key k2{intern(q), at};
      auto it = best.find(k2);
      if (it != best.end() && it->second <= d) return;
      best[k2] = d;
      back[k2] = {from, act, a};
      heap.push({priority(q, d), d, k2});
    };
    for (int i = 0; i < nCells; ++i) {
      const int step = near[size_t(i)];
      if (step >= kInf) continue;
      // d is the total steps when the hero stands on the action cell; chests and trades there
      // happen at that distance.
      const int d = dist + step;
      const int cell = actionCells[size_t(i)];
      for (int pl : w_.chestsAt[size_t(cell)]) {
        Prog q;
        if (!isJunkChest(w_.placements[size_t(pl)].t) && takeChest(p, pl, q, false)) relax(q, i, d, Act::Chest, pl);
      }
      for (const auto& [pi, dir] : w_.bumpsAt[size_t(cell)]) {
        (void)dir;
        const Person& person = w_.people[size_t(pi)];
        // The goal is never pushed as a state: it needs all six crest bits (63), and the nearest
        // such bump is remembered until a popped distance is no shorter.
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
    // Throwing an item away costs no steps and keeps the hero on the same action cell.
    for (int item : throwable(p)) {
      Prog q = p;
      q.remove(item);
      relax(q, key.at, dist, Act::Throw, item);
    }
  }
  // With no goal, routeFound stays false and no estimate is made.
  if (goalFrom.prog < 0) return;
  rep_.routeFound = true;
  rep_.routeShortest = !greedy && !routeCut_;

  // Walk the route back, then print it forwards; the last leg walks to the master.
  struct Leg {
    Key from, to;
    Act act;
    int a;
  };
  // The final leg stands for talking to the master at the goal slot; the back pointers supply the
  // legs before it.
  std::vector<Leg> legs{{goalFrom, {goalFrom.prog, goalAt}, Act::Move, goalPerson}};
  // The walk stops at the start key, or earlier if a key has no back entry.
  for (Key k = goalFrom; !(k.prog == s.prog && k.at == s.at);) {
    auto it = back.find(k);
    if (it == back.end()) break;
    legs.push_back({it->second.from, k, it->second.act, it->second.a});
    k = it->second.from;
  }
  std::reverse(legs.begin(), legs.end());
  // routeSteps is the sum of the per-leg breadth-first distances, which the replay below walks
  // again.
  rep_.routeSteps = goalDist;

  double battles = 0;
  // The estimate replays these events in order, so the start map's entry comes first.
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
    // The breadth-first search is repeated with parent links to recover the actual cells; it stops
    // as soon as the target has a parent.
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
    // The path excludes the leg's first cell; a leg that stays on one cell, such as a throw, has
    // an empty path and prints no segment.
    for (int c = to; c != from && c >= 0; c = parent[size_t(c)]) path.push_back(c);
    std::reverse(path.begin(), path.end());
    // One line per stretch on one map: where it starts and ends, the doors on the way.
    int cur = from, segStart = from, steps = 0;
    QStringList doors;
    // Prints one stretch and resets the step count and the door list for the next.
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
        // A patrol step is a plain glide on a map with monsters whose opposite step (d ^ 1 swaps
        // east/west and north/south) returns to the previous cell through no door.
        if (mv.via == Via::Walk && mv.door < 0 && w_.maps[World::mapOf(next)].encounters) {
          const MoveInfo back = stepFrom(w_, next, d ^ 1, mc);
          rm.patrol = back.via == Via::Walk && back.to == cur && back.door < 0;
        }
        rep_.moves.push_back(rm);
      }
      ++steps;
      // Crossing a map edge is a step but not a glide.
      if (mv.via != Via::Edge) ++rep_.routeGlides;
      if (mv.glide >= 0) {
        const MapInfo& gm = w_.maps[World::mapOf(mv.glide)];
        if (gm.encounters) {
          const int level = gm.level[mv.glide % kCellsPerMap];
          double p[5];
          slotChances(level, p);
          // Expected battles add the cell's total encounter chance over the period: a chance of
          // 0.42 with period 21 adds 0.02.
          battles += (p[1] + p[2] + p[3] + p[4]) / double(opt_.encounterPeriod + 1);
          routeEvents_.push_back({RouteEvent::Glide, World::mapOf(mv.glide), level, 0});
        }
      }
      if (mv.door >= 0) {
        const int kind = doorKind(w_.maps[World::mapOf(mv.door)], mv.door % kCellsPerMap);
        doors << (kind == 5 ? u8("冒険の扉") : u8("%1鍵の扉").arg(kind == 1 ? u8("銀の") : kind == 2 ? u8("金の") : kind == 3 ? u8("魔法の") : u8("最後の")))
                     + u8(" (%1, %2) を通る").arg(World::colOf(mv.door)).arg(World::rowOf(mv.door));
      }
      // An edge ends the stretch on the cell before the crossing; the next stretch starts on the
      // new map.
      if (mv.via == Via::Edge) {
        segment(cur, u8(" から%1へ").arg(u8(kSideNames[d])));
        ++rep_.routeMapChanges;
        segStart = next;
      } else if (mv.via == Via::Warp) {
        // A warp's stretch ends at the glide cell, when the move had one, rather than at the cell
        // it started from.
        segment(mv.glide >= 0 ? mv.glide : cur, u8(" のワープ"));
        ++rep_.routeMapChanges;
        segStart = next;
      }
      // An Enter event is logged each time the map changes; the estimate acts only on the first
      // entry to each map.
      if (World::mapOf(next) != World::mapOf(cur)) routeEvents_.push_back({RouteEvent::Enter, World::mapOf(next), 0, 0});
      cur = next;
    }
    // The closing stretch is printed only if it moved or passed a door.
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
      // Junk legs make no key press.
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
        // asked and offered above 30 are gold; other nonzero values are item numbers, and an asked
        // value of 0 means nothing is given.
        const QString give = person.asked > 30 ? u8("%1G を払い、").arg(person.asked)
                             : person.asked > 0 ? u8("%1 を渡し、").arg(w_.item(int(person.asked)))
                                                : QString();
        const QString get = person.offered > 30 ? u8("%1G").arg(person.offered) : w_.item(int(person.offered));
        out << u8("%1. (%2, %3) から%4に話しかけ、%5%6 をもらう").arg(++number).arg(c).arg(r).arg(personName(person), give, get);
        // Gold payments become Pay events, so the estimate can demand that amount when the trade
        // is reached.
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
  // routeMaps lists map ids once each, in the order the route first enters them.
  for (const RouteEvent& ev : routeEvents_)
    if (ev.kind == RouteEvent::Enter && std::find(rep_.routeMaps.begin(), rep_.routeMaps.end(), w_.maps[size_t(ev.map)].id) == rep_.routeMaps.end())
      rep_.routeMaps.push_back(w_.maps[size_t(ev.map)].id);
  rep_.masterMapId = w_.maps[size_t(masterMap_)].id;
  // The estimate reads routeEvents_, masterMap_, goldFound and the route figures set above, so it
  // must come last.
  estimate();
}

}  // namespace worldcheck
