#include "world/encounter.h"

#include "battle/battle.h"
#include "battle/problembank.h"
#include "shell/game.h"
#include "text/errors.h"
#include "text/gamefiles.h"
#include "text/textutil.h"

namespace {

void showFault(Game& g, const DataError& e) {
  if (g.dialogs) g.dialogs->messageBox(QStringLiteral("ＴＡＬＯＲＩＸ"), e.toString());
}

}  // namespace

int EncounterLevel(const GameState& st, int col, int row) {
  if (!st.mapTiles.inRange(col, row)) return 0;
  const QString& code = st.mapTiles(col, row);
  if (code.isEmpty()) return 0;
  const QChar last = code.back();
  return last >= u'0' && last <= u'9' ? last.unicode() - u'0' : 0;
}

int DrawEncounterSlot(Game& g) {
  const GameState& st = g.st;
  if (!g.random) return 0;
  const int d = EncounterLevel(st, st.heroCol, st.heroRow);
  int s = int(d * g.random->next()) + 1;  // 1..d; 1 when d is 0
  const int r = int(g.random->next() * 7);  // 0..6
  if (s + r <= 5) return 0;
  return s > 4 ? 4 : s;
}

void CheckEncounter(Game& g) {
  const GameState& st = g.st;
  if (st.endingMode == 1 || st.commandBusy == 1 || st.mapEncounters != 1) return;
  const int slot = DrawEncounterSlot(g);
  if (slot > 0) EngageMonster(g, slot);
}

void EngageMonster(Game& g, int slot) {
  GameState& st = g.st;
  if (slot < 1 || slot > 4) return;
  const long long group = NumericValue(st.mapMonsterGroups(slot));
  // A number outside 1..64 names no file: the load below reports it.
  if (group >= 1 && group <= 64) {
    int16& cursor = st.problemCursor(int(group));
    cursor = int16(cursor + 1 > 10 ? 1 : cursor + 1);
  }
  try {
    if (st.loadedGroups(slot) != st.mapMonsterGroups(slot)) {
      st.loadedGroups(slot) = st.mapMonsterGroups(slot);
      LoadProblemBank(g, slot);
    }
    const int problem = st.problemCursor(int(group));
    if (problem > st.problemCount(slot)) {
      st.loadedGroups(slot).clear();  // read again next time, perhaps mended
      // A file of fewer than ten problems: the turn of a missing one poses nothing.
      QString dir = st.problemDir;
      if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
      const QString path = gamefiles::resolve(dir, ProblemFileName(st.mapMonsterGroups(slot)));
      throw DataError(path, 0,
                      QStringLiteral("問題が %1 問しかありません（%2 番の問題を出すところでした）")
                          .arg(st.problemCount(slot))
                          .arg(problem));
    }
    FightMonster(g, slot, problem);
  } catch (const DataError& e) {
    showFault(g, e);
  }
}
