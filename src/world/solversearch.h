#pragma once
// What the world checker's parts share: the search graph over (progress, region), the shortest
// route and the playing-time estimate, each filling its part of the WorldReport. The parts:
// solversearch.cpp (the progress search and the faults it finds), solverroute.cpp (the shortest
// route and its key presses), solverestimate.cpp (the playing time), solver.cpp (the order).
#include <QStringList>
#include <deque>
#include <map>
#include <unordered_map>
#include <utility>

#include "world/solverworld.h"

namespace worldcheck {

constexpr int kNodeLimit = 200000;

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

}  // namespace worldcheck
