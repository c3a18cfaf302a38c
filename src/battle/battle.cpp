#include "battle/battle.h"

#include <limits>

#include "battle/battlewindow.h"
#include "battle/typeset.h"
#include "battle/valuejudge.h"
#include "events/bag.h"
#include "events/message.h"
#include "media/sound.h"
#include "shell/game.h"
#include "shell/learningrecord.h"
#include "shell/notebook.h"
#include "shell/quit.h"
#include "text/textutil.h"
#include "world/mapfile.h"
#include "world/mapstatus.h"
#include "world/render.h"

namespace {

constexpr int kAnswerTarget = 3;
const QString kTimer = QStringLiteral("Timer1");

// The battle window; the procedures run only while it is open.
BattleWindowModel& Window(Game& g) {
  if (!g.pracw) throw std::logic_error("the battle window is not open");
  return *g.pracw;
}

Control& Ctrl(Game& g, const char* name) { return Window(g).ctrl(QString::fromLatin1(name)); }

void SetCaption(Game& g, const char* name, const QString& text) { Ctrl(g, name).caption = text; }

void ShowCommands(Game& g, bool fight, bool food, bool flee) {
  Ctrl(g, "Command1").visible = fight;
  Ctrl(g, "Command2").visible = food;
  Ctrl(g, "Command3").visible = flee;
}

void EnableCommands(Game& g, bool fight, bool food, bool flee) {
  Ctrl(g, "Command1").enabled = fight;
  Ctrl(g, "Command2").enabled = food;
  Ctrl(g, "Command3").enabled = flee;
}

template <typename T>
T Clamped(long long v) {
  const long long lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  return T(v < lo ? lo : v > hi ? hi : v);
}

QString DamageLine(const Game& g, long long d) {
  return g.st.heroName + QStringLiteral("は") + BattleNumber(d) + QStringLiteral("の精神的ダメ－ジを受けた！");
}

void TakeDamage(Game& g, long long d) { g.st.heroHp = Clamped<int16>(g.st.heroHp - d); }

// A battle that ends without the right answer: the pupil is told where the problem waits.
void TellNotebookWaits(Game& g) {
  const GameState& st = g.st;
  if (!st.mapMonsterGroups.inRange(st.battleGroup)) return;
  const int group = int(qBound(0LL, NumericValue(st.mapMonsterGroups(st.battleGroup)), 9999LL));
  if (!notebook::Waits(g, notebook::CurrentLevel(g), group, st.battleProblem)) return;
  SetCaption(g, "msg1", QString());
  SetCaption(g, "msg2", QStringLiteral("この問題は「ふりかえりノート」（Ｎキー）でもう一度解けるよ。"));
}

}  // namespace

QString BattleNumber(long long n) { return RightAlign(NumberText(n), 4).right(4); }

void FightMonster(Game& g, int slot, int problem) {
  GameState& st = g.st;
  if (slot < 1 || slot > 4 || problem < 1 || problem > 10 || problem > st.problemCount(slot)) return;
  st.battleGroup = int16(slot);
  st.battleProblem = int16(problem);
  UpdateBattleStatus(g);
  ShowProblem(g);
  StartBattle(g);
}

void StartBattle(Game& g) {
  StopMusicForBattle(g);
  if (g.main) g.main->setTimerEnabled(kTimer, false);
  PlayEffect(g, QStringLiteral("6"));
  BattleWindowModel pracw(g);
  UpdateBattleStatus(g);
  BeginCommandPhase(g);
  if (g.dialogs) g.dialogs->showModal(pracw);
  // A window closed from outside (which ends the program) or a view that gave up: the map
  // must not stay frozen.
  if (!pracw.closed) pracw.close();
  pracw.setTimerEnabled(kTimer, false);
  if (g.main) {
    const TimerSpec* t = g.main->timer(kTimer);
    if (t && !t->enabled) g.main->setTimerEnabled(kTimer, true);
  }
}

void UpdateBattleStatus(Game& g) {
  if (!g.pracw) return;
  const GameState& st = g.st;
  long long next = 0;
  if (st.heroLevel <= 49 && st.levelExp.inRange(st.heroLevel + 1)) next = qMax(0LL, (long long)st.levelExp(st.heroLevel + 1) - st.heroExp);
  SetCaption(g, "sname", st.heroName);
  SetCaption(g, "level", QString::number(st.heroLevel));
  SetCaption(g, "hp", QString::number(st.heroHp));
  SetCaption(g, "gold", QString::number(st.heroGold));
  SetCaption(g, "ex", QString::number(next));
  g.pracw->notify();
}

void BeginCommandPhase(Game& g) {
  GameState& st = g.st;
  BattleWindowModel& w = Window(g);
  st.warningPlayed = kFalse;
  st.timeLeft = st.problemTime(st.battleProblem, st.battleGroup);
  SetCaption(g, "ato", QString::number(st.timeLeft) + QStringLiteral(" 秒"));
  UpdateBattleStatus(g);
  SetCaption(g, "lmado", QStringLiteral(" コマンドを選択して下さい。"));
  SetCaption(g, "msg1", QString());
  SetCaption(g, "msg2", QString());
  w.setKeypadEnabled(false);
  if (Ctrl(g, "Command1").enabled) w.focus = QStringLiteral("Command1");
  NoteTurnStart(g);
  w.setTimerEnabled(kTimer, true);
  w.notify();
}

void OpenAnswerEntry(Game& g) {
  BattleWindowModel& w = Window(g);
  Ctrl(g, "Command1").enabled = false;
  Ctrl(g, "Command2").visible = false;
  Ctrl(g, "Command3").visible = false;
  TypesetCode(g, answer::kNone, kAnswerTarget);
  TypesetCode(g, QChar(), kAnswerTarget);
  SetCaption(g, "lmado", QStringLiteral("頑張って考えよう。"));
  w.setKeypadEnabled(true);
  w.focus = QStringLiteral("enter");
  w.notify();
}

void TypeAnswerCode(Game& g, QChar code) {
  if (!Window(g).answerEntry()) return;
  // The line end would finish the entry without a judgement: only enter ends it.
  if (code == answer::kNone) return;
  TypesetCode(g, code, kAnswerTarget);
}

void CloseAnswerEntry(Game& g) {
  BattleWindowModel& w = Window(g);
  if (!w.answerEntry()) return;
  SetCaption(g, "lmado", QString());
  w.setKeypadEnabled(false);
  w.notify();
  const QString typed = TypesetCode(g, answer::kNone, kAnswerTarget);
  EndTurn(g, JudgeAnswer(g, typed));
}

void EndTurn(Game& g, int result) {
  if (result == kBattleLost) {
    Defeat(g);
    EndBattle(g, kBattleLost);
  } else if (result == kBattleWon) {
    EndBattle(g, kBattleWon);
  } else {
    BeginCommandPhase(g);
  }
}

void BattleClockTick(Game& g) {
  GameState& st = g.st;
  st.timeLeft = Clamped<int16>(st.timeLeft - 5);
  if (st.timeLeft < 16 && st.warningPlayed == kFalse) {
    PlayWarning(g);
    st.warningPlayed = kTrue;
  }
  if (st.timeLeft < 0) st.timeLeft = 0;
  SetCaption(g, "ato", QString::number(st.timeLeft) + QStringLiteral(" 秒"));
  Window(g).notify();
  if (st.timeLeft > 0) return;
  FlushChannel(g, 2);
  EndTurn(g, JudgeAnswer(g, QString(answer::kTimeUp)));
}

void FoodCommand(Game& g) {
  BattleWindowModel& w = Window(g);
  Ctrl(g, "Command1").visible = false;
  Ctrl(g, "Command3").visible = false;
  Ctrl(g, "Command2").enabled = false;
  SetCaption(g, "lmado", QStringLiteral("食べ物を選択しました。"));
  w.notify();
  // The clock stands still while the bag is open: no time-up can fall under it.
  w.setTimerEnabled(kTimer, false);
  // The bag puts its lower right corner 20 twips inside this corner of the battle window.
  g.bagAnchorRight = w.left + w.width;
  g.bagAnchorBottom = w.top + w.height;
  w.showNow();
  try {
    OpenFoodBag(g);
  } catch (...) {
    g.bagAnchorRight = g.bagAnchorBottom = 0;
    throw;
  }
  g.bagAnchorRight = g.bagAnchorBottom = 0;
  // A meal's message redraws the map, which restarts its animation: off again for the battle.
  if (g.main) g.main->setTimerEnabled(kTimer, false);
  EndTurn(g, JudgeAnswer(g, QString(answer::kNone)));
}

void FleeCommand(Game& g) {
  GameState& st = g.st;
  BattleWindowModel& w = Window(g);
  Ctrl(g, "Command1").visible = false;
  Ctrl(g, "Command2").visible = false;
  Ctrl(g, "Command3").enabled = false;
  w.notify();
  const double u = g.random ? g.random->next() : 0.0;
  const int d = int(u * 10) + 1;
  const long long group = NumericValue(st.mapMonsterGroups(st.battleGroup));
  if (d > 6 && st.heroLevel > group) {
    SetCaption(g, "lmado", st.heroName + QStringLiteral("は問題を解かずに逃げ出しました。"));
    PlayEffect(g, QStringLiteral("14"));
    RecordTurn(g, record::Verdict::Fled, QString(), QString(), 0);
    TellNotebookWaits(g);
    WaitForOk(g);
    EndBattle(g, 0);
    return;
  }
  SetCaption(g, "lmado", st.heroName + QStringLiteral("逃げられない。"));
  const int r = JudgeAnswer(g, QString(answer::kFailedFlight));
  if (r == kBattleLost) {
    Defeat(g);
    EndBattle(g, kBattleLost);
    return;
  }
  BeginCommandPhase(g);
  ShowCommands(g, true, true, true);
  Ctrl(g, "Command3").enabled = true;
  w.notify();
}

int JudgeAnswer(Game& g, const QString& text) {
  GameState& st = g.st;
  BattleWindowModel& w = Window(g);
  const int p = st.battleProblem, s = st.battleGroup;
  enum Verdict { kRight, kListedWrong, kUnlisted, kFailedFlight, kNoAnswer, kTimeUp, kSameValue } verdict = kUnlisted;
  const int places = qBound(0, int(st.answerCount(p, s)), 10);
  int found = 0;
  for (int i = 1; i <= places && !found; ++i)
    if (st.answerTexts(i, p, s) == text) found = i;
  if (found) verdict = st.answerValues(found, p, s) == -1 ? kRight : kListedWrong;
  bool pseudo = false;
  if (text.size() == 1) {
    pseudo = true;
    if (text[0] == answer::kFailedFlight) verdict = kFailedFlight;
    else if (text[0] == answer::kNone) verdict = kNoAnswer;
    else if (text[0] == answer::kTimeUp) verdict = kTimeUp;
    else pseudo = false;
  }
  // An answer the bank did not list may still be right in another form: it is never punished
  // (and never paid); the listed answers keep the verdict their author gave them.
  QStringList rights;
  if (verdict == kUnlisted && !pseudo) {
    for (int i = 1; i <= places; ++i)
      if (st.answerValues(i, p, s) == -1 && !st.answerTexts(i, p, s).isEmpty()) rights << st.answerTexts(i, p, s);
    if (valuejudge::SameAsAny(text, rights)) verdict = kSameValue;
  }

  int result = kBattleGoesOn;
  const int hpBefore = st.heroHp;
  const long long damage = st.problemDamage(p, s);
  auto lines = [&](const QString& one, const QString& two) {
    SetCaption(g, "msg1", one);
    SetCaption(g, "msg2", two);
  };
  switch (verdict) {
    case kRight: {
      const long long e = st.problemExp(p, s), gold = st.problemGold(p, s);
      PlayEffect(g, QStringLiteral("3"));
      lines(ReplaceHeroMark(g, st.answerMessages(found, p, s)),
            st.heroName + QStringLiteral("は") + BattleNumber(e) + QStringLiteral("の経験値と、") + BattleNumber(gold) +
                QStringLiteral("ｺﾞｰﾙﾄﾞを手に入れた！"));
      st.heroExp = Clamped<int32>(st.heroExp + e);
      st.heroGold = Clamped<int32>(st.heroGold + gold);
      result = kBattleWon;
      break;
    }
    case kListedWrong: {
      const long long d = st.answerValues(found, p, s);
      PlayEffect(g, QStringLiteral("1"));
      lines(ReplaceHeroMark(g, st.answerMessages(found, p, s)), DamageLine(g, d));
      TakeDamage(g, d);
      break;
    }
    case kUnlisted:
      PlayEffect(g, QStringLiteral("24"));
      lines(QStringLiteral("残念だがまちがってるぞ！！"), DamageLine(g, damage));
      TakeDamage(g, damage);
      break;
    case kFailedFlight:
      PlayEffect(g, QStringLiteral("22"));
      lines(QStringLiteral("逃げられるわけないだろう！！"), DamageLine(g, damage));
      TakeDamage(g, damage);
      break;
    case kNoAnswer:
      PlayEffect(g, QStringLiteral("20"));
      lines(QStringLiteral("なにをやっているんだ！！"), QStringLiteral("ちゃんと答えろよ"));
      break;
    case kTimeUp:
      TakeDamage(g, damage);
      PlayEffect(g, QStringLiteral("23"));
      lines(QStringLiteral("まだできないのかよ！！"), DamageLine(g, damage));
      break;
    case kSameValue:
      PlayEffect(g, QStringLiteral("25"));
      lines(QStringLiteral("値は合っているが、形がちがうぞ！"), valuejudge::FormHint(text, rights));
      break;
  }
  if (st.heroHp <= 0) {
    st.heroHp = 0;
    result = kBattleLost;
  }
  if (verdict != kNoAnswer) {
    static const record::Verdict kRecorded[] = {record::Verdict::Right,  record::Verdict::Wrong,    record::Verdict::Unlisted,
                                                record::Verdict::Caught, record::Verdict::Unlisted, record::Verdict::TimeUp,
                                                record::Verdict::SameValue};
    const bool typed = verdict == kRight || verdict == kListedWrong || verdict == kUnlisted || verdict == kSameValue;
    RecordTurn(g, kRecorded[verdict], typed ? text : QString(), found && typed ? ReplaceHeroMark(g, st.answerMessages(found, p, s)) : QString(),
               hpBefore - st.heroHp);
  }
  UpdateBattleStatus(g);
  w.setTimerEnabled(kTimer, false);
  WaitForOk(g);
  ClearTypesetCanvas(g, kAnswerTarget);
  w.setTimerEnabled(kTimer, true);
  return result;
}

void WaitForOk(Game& g) {
  BattleWindowModel& w = Window(g);
  ClickWindowModel clickw(g);
  clickw.top = w.top + w.height - clickw.height - 1000;
  clickw.left = w.left + w.width - clickw.width - 1000;
  w.setTimerEnabled(kTimer, false);
  w.showNow();
  if (g.dialogs) g.dialogs->showModal(clickw);
  w.setTimerEnabled(kTimer, true);
  ShowCommands(g, true, true, true);
  EnableCommands(g, true, true, true);
  w.notify();
}

void Defeat(Game& g) {
  GameState& st = g.st;
  BattleWindowModel& w = Window(g);
  st.heroHp = 1;
  st.heroGold = st.savedGold;
  w.setTimerEnabled(kTimer, false);
  DeadWindowModel deadw(g, &w);
  deadw.ctrl(QStringLiteral("Label1")).caption = st.heroName + QStringLiteral("は力尽きてしまいました");
  TypesetCode(g, answer::kNone, kAnswerTarget);
  TellNotebookWaits(g);
  UpdateBattleStatus(g);
  PlayEffect(g, QStringLiteral("12"));
  w.showNow();
  if (g.dialogs) g.dialogs->showModal(deadw);
}

void EndBattle(Game& g, int outcome) {
  GameState& st = g.st;
  BattleWindowModel& w = Window(g);
  w.close();
  if (g.main) g.main->setTimerEnabled(kTimer, true);
  w.setTimerEnabled(kTimer, false);
  if (outcome == kBattleLost) {
    st.mapId = st.homeMapId;
    st.mapNumber = Clamped<int16>(NumericValue(st.homeMapId));
    st.travelMode = 1;
    st.heroCol = 19;
    st.heroRow = 6;
    ResumeMusicAfterBattle(g);
    EnterMap(g);
  }
  ResumeMusicAfterBattle(g);
  RedrawMap(g);
  DrawHero(g);
  DrawEventSprites(g);
  UpdateMapStatus(g);
}
