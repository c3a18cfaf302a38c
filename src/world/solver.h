#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "text/errors.h"

// The world checker: from the new-game template (SAVE0.DAT, TAKARA0.DAT) it searches the world
// as a player can move in it and proves that the last master can be reached with all six
// crests through the adventure door. See docs/world-checker.md for what it models.

struct WorldOptions {
  int encounterPeriod = 20;     // steps between encounter checks (the title screen's default)
  bool wantRoute = false;       // fill WorldReport::route
  bool wantMoves = false;       // fill WorldReport::moves
  // Walking people stay on the first cell of their path, as they do while no clock ticks (a
  // script without waits): they block that cell and are met only there.
  bool peopleStandStill = false;
  // Bounds of the search: when one is reached the checker stops, says so and reports only what
  // it has proved (WorldReport::cutOff). The state limit and the memory guard together keep
  // the process under 1 GB on the largest world it reads (kMaxMaps maps).
  double timeLimitSeconds = 30;
  long stateLimit = 3000000;          // search states: progress × region, and route entries
  long memoryLimitMiB = 700;          // the process's resident memory while it searches
};

// One key press of the shortest route, for a script that plays it.
struct RouteMove {
  enum Kind : uint8_t { Step, Examine, Talk, Throw } kind = Step;
  int dir = 0;   // Step and Talk: 0 east, 1 west, 2 north, 3 south
  int item = 0;  // Throw: the item to throw away
  bool master = false;  // Talk: the last master
  int mapId = 0, col = 0, row = 0;  // where the hero stands afterwards
  // Step: a glide on a map with monsters that the opposite step undoes (a place to walk to and
  // fro without changing the route).
  bool patrol = false;
};

// The playing time of the shortest route for one problem level (初級, 中級, 上級): the route's
// own battles, the battles fought to gain the levels the maps ask for and to earn missing gold.
struct PlayEstimate {
  QString name;              // 初級, 中級, 上級
  int levellingBattles = 0;  // fought before the maps whose monsters would be too strong
  int goldBattles = 0;       // fought for the price of a trade not yet in hand
  long extraSteps = 0;       // walked to meet the monsters of those battles
  int finalLevel = 1;        // the level the route asks for at its end
  int worstMap = 0, worstBattles = 0;  // the map before which most levelling battles are fought
  double firstLevelBattles = 0;  // the battle (counted from the first) that brings the first level
  double battles = 0;        // all: route, levelling, gold, the final problems
  double seconds = 0;
  double walkSeconds = 0;    // of those, walking: the route and the extra battles' glides
  bool levelOutOfReach = false;  // a map asks for more hit points than the last level has
  bool nowhereToLevel = false;   // a level or a price is due before any map with monsters is reached
};

struct WorldReport {
  // Findings a map author acts on: "path:line: message".
  std::vector<DataError> faults;
  QStringList notes;  // what the figures rest on when the search had to stop early
  bool completable = false;

  int maps = 0, mapsReached = 0;
  int chests = 0, chestsReached = 0;  // chests placed on maps
  int people = 0, peopleReached = 0;  // counted event entries
  int progressStates = 0, searchNodes = 0;
  int deadNodes = 0;  // search nodes from which the master can no longer be reached
  // The search stopped at a bound (time, states, memory) or the world is too large to search:
  // only findings that do not depend on the unfinished part are reported.
  bool cutOff = false;
  bool unfinishable = false;  // proven even so: no play reaches the master with the crests

  // The shortest route to the master (valid when routeFound).
  long routeSteps = 0;      // arrow presses that move the hero
  long routeGlides = 0;     // of those, the steps that glide (edge crossings do not)
  long routeMapChanges = 0;
  double routeBattles = 0;  // expected random encounters on the route
  // Glides from the first step on a map with monsters to the first battle: the mean, and the
  // count within which 9 battles in 10 have come.
  double firstBattleGlides = 0;
  long firstBattleGlides90 = 0;
  int finalBattles = 5;
  long goldPaid = 0;        // gold the route's trades ask for
  long goldFound = 0;       // gold of every chest the hero reaches, and of selling to collectors
  bool routeFound = false;     // the route and the figures below were found
  bool routeShortest = false;  // and it is the shortest (a search cut off finds some route)
  PlayEstimate estimates[3];  // per problem level
  QStringList route;        // readable route, one line each
  std::vector<int> routeMaps;  // map ids in the order the route first enters them
  int masterMapId = 0;      // the last master's map
  std::vector<RouteMove> moves;  // the route as key presses (WorldOptions::wantMoves)

  // The figures as printed by --check --world and --solve.
  QStringList summary(const WorldOptions& o) const;
  // The status of --solve: 0 the world can be finished without a fault, 1 a fault or no way
  // to the master, 3 not proven (cut off before either was shown).
  int exitStatus() const { return !faults.empty() ? 1 : cutOff ? 3 : completable ? 0 : 1; }
};

// The largest world the checker searches, in maps; a larger one is only read and not proven.
constexpr int kMaxMaps = 1000;

// Reads the game folder's maps, SAVE0.DAT, TAKARA0.DAT and ITEM.DAT with the game's own
// loaders and searches the world. Faults of the files themselves are left to --check's other
// parts; a map that cannot be read counts as missing.
WorldReport CheckWorld(const QString& gameFolder, const WorldOptions& options = {});
