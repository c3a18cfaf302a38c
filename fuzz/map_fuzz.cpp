// A map file from the fuzzed bytes: read as the game reads it, read by the checker, entered
// and drawn when it loads.
#include "fuzz/folder.h"
#include "fuzz/fuzz.h"
#include "shell/game.h"
#include "shell/startup.h"
#include "world/mapcheck.h"
#include "world/mapfile.h"
#include "world/render.h"

TALORIX_FUZZ_TARGET(map) {
  const FuzzFolder& folder = FuzzFolder::get();
  const QString rel = QStringLiteral("MAP3/MAP301.DAT");
  folder.putBytes(rel, FuzzBytes(data, size));
  const QString path = folder.path() + rel;

  auto shortMessages = [](const std::vector<DataError>& faults) {
    for (const DataError& e : faults) FUZZ_CHECK(e.toString().size() < 400 && !e.toString().contains(QChar(0)));
  };
  {
    LoadedMap m;
    MapFileLines lines;
    std::vector<DataError> faults;
    try {
      ReadMapFile(path, m, &lines, &faults);
    } catch (const DataError& e) {
      faults.push_back(e);
    }
    shortMessages(faults);
  }
  {
    std::vector<DataError> faults;
    CheckMaps(folder.path() + QStringLiteral("MAP3"), faults);
    shortMessages(faults);
    MonNumbersOfMaps(folder.path() + QStringLiteral("MAP3/"));
  }
  static Game* base = [] {
    auto* game = new Game;
    SetDirectories(*game, FuzzFolder::get().path());
    LoadStaticData(*game);
    return game;
  }();
  Game g;
  g.st = base->st;
  try {
    LoadMapFile(g, QStringLiteral("301"));
    PrepareMapCanvas(g);
    RedrawMap(g);
    for (int i = 0; i < 4; ++i) AnimateEventFrames(g);
  } catch (const DataError& e) {
    shortMessages({e});
  }
  folder.restore(rel);
  return 0;
}
