#include "battle/progression.h"

#include "events/message.h"
#include "media/sound.h"
#include "shell/game.h"
#include "text/textutil.h"
#include "world/mapstatus.h"

namespace {

// 1..10 for the wisdom and luck lines.
int drawGain(Game& g) { return int((g.random ? g.random->next() : 0.0) * 10 + 1); }

}  // namespace

QString MaxHpText(int maxHp) {
  // Padded on the left to 4 characters; a longer number is never cut.
  return RightAlign(NumberText(maxHp) + u'P', 4);
}

void LevelUp(Game& g) {
  GameState& st = g.st;
  if (st.heroLevel >= 50) return;
  PlayEffect(g, QStringLiteral("5"));
  ++st.heroLevel;
  st.heroHp = st.levelMaxHp.inRange(st.heroLevel) ? st.levelMaxHp(st.heroLevel) : 0;
  st.MessageLines(1) = st.heroName + QStringLiteral("のレベルが１つ上がった！");
  st.MessageLines(2) = QStringLiteral("体力が最大") + MaxHpText(st.heroHp) + QStringLiteral("になった！");
  st.MessageLines(3) = QStringLiteral("かしこさが") + RightAlign(drawGain(g), 2) + QStringLiteral("上がった！");
  st.MessageLines(4) = QStringLiteral("運の良さが") + RightAlign(drawGain(g), 2) + QStringLiteral("上がった！");
  UpdateMapStatus(g);
  ShowMessage(g, 4);
}
