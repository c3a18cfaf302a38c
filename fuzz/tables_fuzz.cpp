// The static tables: one of the eight replaced by the fuzzed bytes. A table that loads never
// names a cell outside its sheet, and every glyph, tile, figure and monster then draws inside.
#include "fuzz/folder.h"
#include "fuzz/fuzz.h"
#include "shell/check.h"
#include "shell/game.h"
#include "shell/startup.h"

TALORIX_FUZZ_TARGET(tables) {
  if (size < 1) return 0;
  static const char* const kTables[] = {"DATA3/FOOD.DAT",  "DATA3/ITEM.DAT",  "DATA3/LEVEL.DAT", "GRA3/mapban.dat",
                                        "GRA3/mapxy.dat",  "GRA3/ch1xy.dat",  "GRA3/moncxy.dat", "GRA3/numxy.dat"};
  FuzzFolder& folder = FuzzFolder::get();
  const QString rel = QString::fromLatin1(kTables[data[0] % 8]);
  folder.putBytes(rel, FuzzBytes(data + 1, size - 1));

  CheckReport report;
  Game checked;
  SetDirectories(checked, folder.path());
  LoadStaticData(checked, &report);
  for (const DataError& e : report.faults) FUZZ_CHECK(e.toString().size() < 400 && !e.toString().contains(QChar(0)));

  Game g;
  SetDirectories(g, folder.path());
  bool loaded = false;
  try {
    LoadStaticData(g);
    loaded = true;
  } catch (const DataError&) {
  }
  FUZZ_CHECK(loaded == report.faults.empty());
  if (loaded) {
    const GameState& s = g.st;
    for (int t = 0; t <= 120; ++t)
      FUZZ_CHECK(s.tileSheetCol(t) >= 0 && s.tileSheetCol(t) < 16 && s.tileSheetRow(t) >= 0 && s.tileSheetRow(t) < 4);
    for (int k = 0; k <= 50; ++k)
      FUZZ_CHECK(s.spriteSheetCol(k) >= 0 && s.spriteSheetCol(k) < 16 && s.spriteSheetRow(k) >= 0 && s.spriteSheetRow(k) < 2);
    for (int k = 0; k <= 65; ++k)
      FUZZ_CHECK(s.monsterSheetCol(k) >= 0 && s.monsterSheetCol(k) < 16 && s.monsterSheetRow(k) >= 0 && s.monsterSheetRow(k) < 4);
    for (int k = 0; k <= 40; ++k)
      FUZZ_CHECK(s.glyphSheetCol(k) >= 0 && s.glyphSheetCol(k) < 37 && s.glyphSheetRow(k) == 0);
    for (int k = 1; k <= 31; ++k) FUZZ_CHECK(s.foodRecovery(k) >= 0 && s.foodPrices(k) >= 0);
    // Every glyph drawn on every canvas, from a glyph sheet of the size the window holds. The
    // drawing game (sheet and canvases) is made once; it takes the glyph table just loaded.
    static Game* drawer = [] {
      auto* d = new Game;
      d->sheets.glyphs = QImage(303, 19, QImage::Format_RGB32);
      d->sheets.glyphs.fill(0xFFFFFFFFu);
      return d;
    }();
    drawer->st.glyphSheetCol = s.glyphSheetCol;
    drawer->st.glyphSheetRow = s.glyphSheetRow;
    for (int target = 1; target <= 3; ++target)
      for (int k = 0; k <= 40; ++k) DrawGlyph(*drawer, k, 8 * (k % 30), 0, target);
  }
  folder.restore(rel);
  return 0;
}
