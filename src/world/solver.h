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
  QString level = QStringLiteral("2");  // problem level whose banks give the gold of a battle
  double secondsPerStep = 0.5;  // a key press and the glide of one step
  double secondsPerBattle = 60;  // reading, typing the answer, the messages
  bool wantRoute = false;       // fill WorldReport::route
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

  // The shortest route to the master (valid when completable).
  long routeSteps = 0;      // arrow presses that move the hero
  long routeGlides = 0;     // of those, the steps that glide (edge crossings do not)
  long routeMapChanges = 0;
  double routeBattles = 0;  // expected random encounters on the route
  int finalBattles = 5;
  long goldPaid = 0;        // gold the route's trades ask for
  long goldFound = 0;       // gold of every chest the hero reaches, and of selling to collectors
  double goldPerBattle = 0;
  double goldBattles = 0;   // further battles to earn that gold, beyond those on the route
  double seconds = 0;
  QStringList route;        // readable route, one line each

  // The figures as printed by --check --world and --solve.
  QStringList summary(const WorldOptions& o) const;
};

// Reads the game folder's maps, SAVE0.DAT, TAKARA0.DAT and ITEM.DAT with the game's own
// loaders and searches the world. Faults of the files themselves are left to --check's other
// parts; a map that cannot be read counts as missing.
WorldReport CheckWorld(const QString& gameFolder, const WorldOptions& options = {});
