/*
 * Checks a game folder's data without running the game, collecting every fault in a CheckReport.
 * CheckGameFolder runs CheckShell first, which loads the static data, recovers interrupted saves
 * and checks each of slots 0 to 8 and the slot choices. It then hands the map, problem-bank,
 * event, shop and text checks their folders. Faults thrown while loading are turned into report
 * entries by guard, so one broken file does not stop the rest.
 */
#include "shell/check.h"

#include <stdexcept>

#include "battle/finale.h"
#include "battle/problembank.h"
#include "events/eventcheck.h"
#include "events/shopcheck.h"
#include "shell/game.h"
#include "world/mapcheck.h"
#include "shell/savefile.h"
#include "shell/slotchoice.h"
#include "shell/startup.h"
#include "text/gamefiles.h"

void CheckReport::guard(const std::function<void()>& f) {
  try {
    f();
  } catch (const DataError& e) {
    add(e);
  } catch (const std::out_of_range& e) {
    add(QStringLiteral("?"), 0, QString::fromStdString(e.what()));
  }
}

void CheckSlot(const Game& base, int slot, CheckReport& report) {
  // A fresh Game with a copy of the base state, so loading a slot never changes base for the next
  // slot.
  Game g;
  g.st = base.st;
  const QString n = QString::number(slot);
  const QString save = gamefiles::resolve(SlotFolder(g.st, n), QStringLiteral("SAVE%1.DAT").arg(n));
  const QString chests = gamefiles::resolve(SlotFolder(g.st, n), QStringLiteral("TAKARA%1.DAT").arg(n));
  bool read = false;
  QString name;
  report.guard([&] {
    name = LoadSlot(g, n);
    read = true;
  });
  // A slot that failed to load already has its fault in the report, and nothing more can be read
  // from it.
  if (!read) return;
  const GameState& s = g.st;
  auto bagCheck = [&](int line, const Table<int16, 8>& bag, const Table<QString, 31>& names, const char* what) {
    // Bags hold eight ids, with 0 for an empty place. Every nonzero id must name an entry of the
    // 31-entry table, and none may follow an empty place: a bag of 5, 0, 7 reports the 7. An
    // unknown id is reported instead of a gap.
    bool gap = false;
    for (int i = 1; i <= 8; ++i) {
      const int id = bag(i);
      if (id == 0) {
        gap = true;
      } else if (id < 0 || id > 31 || names(id).isEmpty()) {
        report.add(save, line, QStringLiteral("%1 %2 は表にありません").arg(QString::fromUtf8(what)).arg(id));
      } else if (gap) {
        report.add(save, line, QStringLiteral("%1の袋に空きのあとの中身があります").arg(QString::fromUtf8(what)));
      }
    }
  };
  bagCheck(3, s.foodBag, s.foodNames, "食べ物");
  bagCheck(4, s.itemBag, s.itemNames, "持ち物");
  // A slot never played (empty name) is never loaded: a new game starts from the template.
  if (slot == 0 || !name.isEmpty()) {
    if (s.heroLevel < 1 || s.heroLevel > 50) report.add(save, 1, QStringLiteral("レベル %1 は 1..50 の外です").arg(s.heroLevel));
    if (s.travelMode < 1 || s.travelMode > 4) report.add(save, 1, QStringLiteral("移動の状態 %1 は 1..4 の外です").arg(s.travelMode));
    if (s.travelLevel < 0 || s.travelLevel > 3) report.add(save, 1, QStringLiteral("移動の力 %1 は 0..3 の外です").arg(s.travelLevel));
    for (const QString& id : {s.mapId, s.homeMapId}) {
      if (!gamefiles::exists(s.mapDir, QStringLiteral("MAP%1.DAT").arg(id)))
        report.add(save, 2, QStringLiteral("地図 MAP%1.DAT がありません").arg(id));
    }
  }
  // Kinds 2 and 3 must point at an item or food name. The kind test is reached only when those
  // pass or do not apply, and the state is checked for every chest.
  for (int i = 1; i <= s.treasureCount; ++i) {
    const int kind = s.treasureKind(i), content = s.treasureContent(i), state = s.treasureState(i);
    if (kind == 2 && (content < 1 || content > 31 || s.itemNames(content).isEmpty()))
      report.add(chests, i, QStringLiteral("持ち物 %1 は表にありません").arg(content));
    else if (kind == 3 && (content < 1 || content > 31 || s.foodNames(content).isEmpty()))
      report.add(chests, i, QStringLiteral("食べ物 %1 は表にありません").arg(content));
    else if (kind != 1 && kind != 2 && kind != 3 && kind != 9)
      report.add(chests, i, QStringLiteral("宝箱の種類 %1 は 1, 2, 3, 9 のどれでもありません").arg(kind));
    if (state < -1 || state > 4) report.add(chests, i, QStringLiteral("宝箱の状態 %1 は -1..4 の外です").arg(state));
  }
}

void CheckShell(const QString& gameFolder, CheckReport& report, const QString& saveFolder) {
  Game g;
  SetDirectories(g, gameFolder);
  if (!saveFolder.isEmpty()) g.st.saveDir = saveFolder;
  LoadStaticData(g, &report);
  // Only the first level without a maximum HP is reported.
  for (int i = 1; i <= 50; ++i) {
    if (g.st.levelMaxHp(i) <= 0) {
      report.add(gamefiles::resolve(g.st.dataDir, QStringLiteral("LEVEL.DAT")), i,
                 QStringLiteral("レベル %1 の最大体力がありません").arg(i));
      break;
    }
  }
  // A save cut off by a kill is finished (or undone) first, as a start of the game does.
  RecoverSaves(g.st.saveDir, &report);
  for (int slot = 0; slot <= 8; ++slot) CheckSlot(g, slot, report);
  for (const QStringList& c : CaseClashes(g.st.saveDir))
    report.add(g.st.saveDir + c.first(), 0,
               QStringLiteral("大文字と小文字だけがちがう %1 があります (ゲームは %2 だけを使い、ほかにはさわりません)")
                   .arg(c.join(QStringLiteral(" と ")), c.first()));
  ReadSlotChoices(g.st, &report);
}

void CheckGameFolder(const QString& gameFolder, CheckReport& report, const QString& saveFolder) {
  CheckShell(gameFolder, report, saveFolder);
  // The later checks take only the folders from a second Game, so they need no static data and no
  // save folder.
  Game g;
  SetDirectories(g, gameFolder);
  CheckMaps(g.st.mapDir, report.faults);
  CheckProblemBanks(gameFolder, MonNumbersOfMaps(g.st.mapDir), report.faults);
  CheckEvents(gameFolder, report);
  CheckStoresAndInns(g.st.mapDir, g.st.dataDir, report.faults);
  CheckChallengeTexts(g.st.dataDir, report.faults);
}
