// A map file from the fuzzed bytes: read by the checker (as the editor and --check read it)
// and by the game, then entered, drawn and animated when it loads. The tables, the sheets and
// the map canvas are made once per process.
#include "fuzz/folder.h"
#include "fuzz/fuzz.h"
#include "shell/game.h"
#include "shell/startup.h"
#include "world/mapcheck.h"
#include "world/mapfile.h"
#include "world/render.h"

namespace {

struct Base {
  Game game;
  MapCheckTables tables;
  Canvas canvas;  // lent to each run's game, so the map picture is not made anew each time
  Base() {
    const QString folder = FuzzFolder::get().path();
    SetDirectories(game, folder);
    LoadStaticData(game);
    // Sheets of the sizes the windows hold, so that drawing reads from them for real.
    auto sheet = [](int w, int h) {
      QImage im(w, h, QImage::Format_RGB32);
      im.fill(0xFF808080u);
      return im;
    };
    game.sheets.tiles = sheet(512, 128);
    game.sheets.sprites = sheet(512, 64);
    game.sheets.masks = sheet(512, 64);
    tables = ReadMapCheckTables(folder);
  }
};

}  // namespace

TALORIX_FUZZ_TARGET(map) {
  FuzzFolder& folder = FuzzFolder::get();
  static Base* base = new Base;
  const QString rel = QStringLiteral("MAP3/MAP301.DAT");
  folder.putBytes(rel, FuzzBytes(data, size));

  auto shortMessages = [](const std::vector<DataError>& faults) {
    for (const DataError& e : faults) FUZZ_CHECK(e.toString().size() < 400 && !e.toString().contains(QChar(0)));
  };
  {
    // The checker reads the file with its lines and faults (ReadMapFile), then checks it.
    std::vector<DataError> faults;
    CheckMaps(folder.path() + QStringLiteral("MAP3"), base->tables, faults);
    shortMessages(faults);
    MonNumbersOfMaps(folder.path() + QStringLiteral("MAP3/"));
  }
  Game g;
  g.st = base->game.st;
  g.sheets = base->game.sheets;
  g.map = std::move(base->canvas);
  try {
    LoadMapFile(g, QStringLiteral("301"));
    PrepareMapCanvas(g);
    RedrawMap(g);
    for (int i = 0; i < 4; ++i) AnimateEventFrames(g);
  } catch (const DataError& e) {
    shortMessages({e});
  }
  base->canvas = std::move(g.map);
  folder.restore(rel);
  return 0;
}
