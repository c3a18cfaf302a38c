#pragma once
// What the world checker's parts share: the search graph over (progress, region), the shortest
// route and the playing-time estimate, each filling its part of the WorldReport. The parts:
// solversearch.cpp (the progress search and the faults it finds), solverroute.cpp (the shortest
// route and its key presses), solverestimate.cpp (the playing time), solver.cpp (the order).
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <unordered_map>
#include <utility>

#include "world/solverworld.h"

namespace worldcheck {

// Indices into a table kept elsewhere, found by a hash and an equality test: 8 bytes a slot,
// far less than a map of keys.
class IndexSet {
 public:
  template <class Same>
  int find(uint64_t hash, Same same) const {
    if (slots_.empty()) return -1;
    const uint32_t h = fold(hash);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.index < 0) return -1;
      if (s.hash == h && same(s.index)) return s.index;
    }
  }
  void insert(uint64_t hash, int index) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    place(fold(hash), index);
    ++count_;
  }

 private:
  struct Slot {
    uint32_t hash = 0;
    int32_t index = -1;
  };
  std::vector<Slot> slots_;
  size_t count_ = 0;
  static uint32_t fold(uint64_t h) { return uint32_t(h ^ (h >> 32)); }
  void place(uint32_t h, int index) {
    const size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    while (slots_[i].index >= 0) i = (i + 1) & mask;
    slots_[i] = {h, index};
  }
  void grow() {
    std::vector<Slot> old(std::max<size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.index >= 0) place(s.hash, s.index);
  }
};

// The process's resident memory in MiB (0 where it cannot be read).
long ResidentMiB();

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

enum class Act : uint8_t { Move, Chest, Junk, Trade, Throw };
struct Edge {
  int to;
  Act act;
  int a, b;
};

// What the world checker and the route search share.
class Solver {
 public:
  Solver(const World& w, WorldReport& r, const WorldOptions& o, std::chrono::steady_clock::time_point started)
      : w_(w), rep_(r), opt_(o), started_(started), classes_(40) {}

  void run();

 private:
  const World& w_;
  WorldReport& rep_;
  const WorldOptions& opt_;
  std::chrono::steady_clock::time_point started_;
  std::vector<MoveClass> classes_;
  std::vector<Prog> progs_;
  IndexSet progIndex_;
  std::vector<int> nodeProg_, nodeRegion_;
  std::vector<std::vector<Edge>> out_;
  IndexSet nodeIndex_;
  bool truncated_ = false;  // the progress search reached a bound: it is not finished
  bool routeCut_ = false;   // the route search reached a bound
  bool mayFinish_ = true;   // false when even keeping every item for good leaves the master out of reach
  unsigned boundChecks_ = 0;

  // The bounds of WorldOptions: true once one is reached (and from then on), with a note. The
  // progress search may use this share of the time, the route search the rest.
  static constexpr double kExploreShare = 0.5, kRouteShare = 0.9;
  enum class Bound { Time, States, Memory };
  bool outOfBounds(long states, bool& cut, double timeShare = 1);
  bool stop(Bound why, bool& cut);

  MoveClass& cls(int mc) {
    MoveClass& k = classes_[size_t(mc)];
    if (!k.built) buildClass(w_, k, mc);
    return k;
  }
  int intern(const Prog& p);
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
  // What one search saw: cells, chests (the strongest key there, taken at least once) and
  // people reached, the crests held, the adventure door passed, the master met with them.
  struct Seen {
    std::vector<char> cell, personMet;
    std::vector<int> chestBestKey;
    std::vector<char> chestTaken;  // empty: not known
    uint8_t crests = 0;
    bool doorPassed = false, masterMet = false;
  };
  Seen relaxedReach();
  void placeFaults(const Seen& counted, const Seen& proven);
  void edgeFaults(const std::vector<char>& cellReached);
  void goalFaults(const Seen& proven);
  void masterFault(int masterPerson);
  void shortestRoute(bool greedy = false);
  // Frees the progress search's graph (the progress states stay, the route uses them).
  void releaseSearch();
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

}  // namespace worldcheck
