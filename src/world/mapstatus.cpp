/*
 * Fills the three status labels under the map from the hero's level, HP, gold and experience. It
 * does nothing without a main window or when any of the three labels is missing.
 */
#include "world/mapstatus.h"

#include "shell/game.h"
#include "shell/windowmodel.h"

void UpdateMapStatus(Game& g) {
  if (!g.main) return;
  const GameState& st = g.st;
  Control* l1 = g.main->find(QStringLiteral("Label1"));
  Control* l2 = g.main->find(QStringLiteral("Label2"));
  Control* l4 = g.main->find(QStringLiteral("Label4"));
  if (!l1 || !l2 || !l4) return;
  l1->caption.clear();
  l2->caption.clear();
  l4->caption.clear();
  // A level outside the levelMaxHp table shows a maximum of 0.
  const int maxHp = st.levelMaxHp.inRange(st.heroLevel) ? st.levelMaxHp(st.heroLevel) : 0;
  l1->caption = QStringLiteral(" 主人公：") + st.heroName + QStringLiteral("  レベル： ") + QString::number(st.heroLevel);
  l2->caption = QStringLiteral(" 体力 ：") + QString::number(st.heroHp) + u'/' + QString::number(maxHp) +
                QStringLiteral(" 所持金：") + QString::number(st.heroGold) + u'G';
  if (st.heroLevel < 50) {
    // Points still needed are levelExp(level+1) minus heroExp, floored at 0. For example,
    // levelExp(4) = 120 with heroExp 100 shows 20.
    long long n = st.levelExp.inRange(st.heroLevel + 1) ? st.levelExp(st.heroLevel + 1) - (long long)st.heroExp : 0;
    if (n < 0) n = 0;
    l4->caption = QStringLiteral(" 次のレベルまであと  ") + QString::number(n) + QStringLiteral("Point");
  } else {
    l4->caption = QStringLiteral(" 最高のレベルに到達しました！");
  }
  g.main->notify();
}
