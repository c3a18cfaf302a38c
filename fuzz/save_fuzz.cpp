// A save slot (SAVE1.DAT and TAKARA1.DAT from the fuzzed bytes, split where the first byte
// says). What loads holds only values play can produce, and saves and loads back unchanged.
// The tables are read once per process; the checker looks at the two slots the run wrote.
#include "fuzz/folder.h"
#include "fuzz/fuzz.h"
#include "shell/check.h"
#include "shell/game.h"
#include "shell/savefile.h"
#include "shell/startup.h"
#include "world/mapfile.h"

namespace {

Game& baseGame() {
  static Game* g = [] {
    auto* game = new Game;
    SetDirectories(*game, FuzzFolder::get().path());
    LoadStaticData(*game);
    return game;
  }();
  return *g;
}

}  // namespace

TALORIX_FUZZ_TARGET(save) {
  if (size < 1) return 0;
  FuzzFolder& folder = FuzzFolder::get();
  const size_t split = 1 + (size_t(data[0]) * (size - 1)) / 255;
  folder.putBytes(QStringLiteral("DATA3/SAVE1.DAT"), FuzzBytes(data + 1, split - 1));
  folder.putBytes(QStringLiteral("DATA3/TAKARA1.DAT"), FuzzBytes(data + split, size - split));

  Game g;
  g.st = baseGame().st;
  QString name;
  bool loaded = false;
  try {
    name = LoadSlot(g, QStringLiteral("1"));
    loaded = true;
  } catch (const DataError& e) {
    FUZZ_CHECK(e.toString().size() < 400 && !e.toString().contains(QChar(0)));
    FUZZ_CHECK(e.file().endsWith(QLatin1String("SAVE1.DAT")) || e.file().endsWith(QLatin1String("TAKARA1.DAT")));
  }
  if (loaded) {
    const GameState& s = g.st;
    if (!name.isEmpty()) {
      FUZZ_CHECK(s.heroLevel >= 1 && s.heroLevel <= 50);
      FUZZ_CHECK(s.heroHp >= 0 && s.heroHp <= s.levelMaxHp(s.heroLevel));
      FUZZ_CHECK(s.heroGold >= 0);
      FUZZ_CHECK(IsMapIdText(s.mapId) && IsMapIdText(s.homeMapId));
      for (int i = 1; i <= 6; ++i) FUZZ_CHECK(s.crests(i) == 0 || s.crests(i) == 20 + i);
    }
    // Saved under slot 2 and read again: the same game.
    FUZZ_CHECK(NameStorable(name));
    g.st.heroName = name;
    {
      QString error;
      FUZZ_CHECK(SaveGame(g, QStringLiteral("2"), &error));
      Game back;
      back.st = baseGame().st;
      FUZZ_CHECK(LoadSlot(back, QStringLiteral("2")) == name);
      back.st.heroName = name;
      FUZZ_CHECK(back.st.toJson() == g.st.toJson());
    }
    folder.changedByGame(QStringLiteral("DATA3/SAVE2.DAT"));
    folder.changedByGame(QStringLiteral("DATA3/TAKARA2.DAT"));
  }
  // The checker on the fuzzed slot and on the one saved from it (the others never change).
  CheckReport report;
  CheckSlot(baseGame(), 1, report);
  CheckSlot(baseGame(), 2, report);
  for (const DataError& e : report.faults) FUZZ_CHECK(e.toString().size() < 400 && !e.toString().contains(QChar(0)));
  folder.restore(QStringLiteral("DATA3/SAVE1.DAT"));
  folder.restore(QStringLiteral("DATA3/TAKARA1.DAT"));
  folder.restore(QStringLiteral("DATA3/SAVE2.DAT"));
  folder.restore(QStringLiteral("DATA3/TAKARA2.DAT"));
  return 0;
}
