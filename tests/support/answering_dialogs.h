#pragma once
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "shell/game.h"
#include "shell/ports.h"
#include "shell/windowmodel.h"

// A Dialogs port that plays whole battles on its own: every window is answered as a player
// would answer it. In a battle the next plan is followed (default: the right answer at once);
// confirmations, the defeat window and messages are pushed through; the bag eats its first
// line. What each battle did is kept in `battles`.
class AnsweringDialogs : public Dialogs {
 public:
  enum class Plan { Right, WrongThenRight, EatThenRight, FleeThenRight, WrongUntilDefeat };
  struct Battle {
    int slot = 0, problem = 0;
    int hpBefore = 0, hpAfterFirstTurn = -1;
    int turns = 0;
    QStringList verdicts;  // msg1 of each confirmation
    QString heading;       // the window's caption and Label6, "caption|heading"
  };

  explicit AnsweringDialogs(Game& g) : g_(g) {}
  std::deque<Plan> plans;
  std::vector<Battle> battles;
  QStringList messages;  // every message shown, its lines joined
  QStringList closings;  // each closing screen: "name|level|time over" the main window's caption
  std::vector<QString> unexpected, boxes;
  // Answers other windows first: returns true when it took the window.
  std::function<bool(WindowModel&)> custom;

  void showModal(WindowModel& m) override {
    m.onShown();
    const QString name = m.name();
    if (custom && custom(m)) {
    } else if (name == QLatin1String("pracw")) fight(m);
    else if (name == QLatin1String("clickw")) confirm(m);
    else if (name == QLatin1String("deadw")) click(m, "Command1");
    else if (name == QLatin1String("textw")) read(m);
    else if (name == QLatin1String("itemw")) eatFirst(m);
    else if (name == QLatin1String("owariw")) closing(m);
    else unexpected.push_back(name);
    if (!m.closed) {
      unexpected.push_back(name + QStringLiteral(" left open"));
      m.close();
    }
  }
  void messageBox(const QString& title, const QString& text) override { boxes.push_back(title + u'|' + text); }
  bool mainWindowActive() const override { return true; }

 private:
  static void click(WindowModel& m, const char* control) { m.onClick(QString::fromLatin1(control), -1); }
  void closing(WindowModel& m) {
    QStringList shown;
    for (const char* c : {"name", "level", "time"}) shown << m.ctrl(QString::fromLatin1(c)).caption;
    closings << shown.join(u'|') + QStringLiteral(" over ") + (g_.main ? g_.main->caption : QString());
    click(m, "Command1");
  }

  QString rightAnswer() const {
    const GameState& st = g_.st;
    const int p = st.battleProblem, s = st.battleGroup;
    for (int i = 1; i <= 10 && i <= st.answerCount(p, s); ++i)
      if (st.answerValues(i, p, s) == -1) return st.answerTexts(i, p, s);
    return QString();
  }
  // The fight command, then the answer typed key by key and Enter.
  static void answer(WindowModel& w, const QString& text) {
    click(w, "Command1");
    for (QChar ch : text) w.onKeyPress(ch);
    w.onKeyDown(13, 0);
  }
  void fight(WindowModel& w) {
    Battle b;
    b.slot = g_.st.battleGroup;
    b.problem = g_.st.battleProblem;
    b.hpBefore = g_.st.heroHp;
    b.heading = w.caption + u'|' + w.ctrl(QStringLiteral("Label6")).caption;
    battles.push_back(b);
    battle_ = &w;
    const Plan plan = plans.empty() ? Plan::Right : plans.front();
    if (!plans.empty()) plans.pop_front();
    for (int turn = 0; !w.closed && turn < 50; ++turn) {
      const bool first = turn == 0;
      if (plan == Plan::WrongUntilDefeat || (first && plan == Plan::WrongThenRight)) answer(w, QStringLiteral("99"));
      else if (first && plan == Plan::EatThenRight) click(w, "Command2");
      else if (first && plan == Plan::FleeThenRight) click(w, "Command3");
      else answer(w, rightAnswer());
      ++battles.back().turns;
      if (first) battles.back().hpAfterFirstTurn = g_.st.heroHp;
    }
    if (!w.closed) unexpected.push_back(QStringLiteral("a battle of group %1 problem %2 not over after 50 turns")
                                             .arg(g_.st.loadedGroups(battles.back().slot))
                                             .arg(battles.back().problem));
    battle_ = nullptr;
  }
  void confirm(WindowModel& m) {
    if (!battles.empty() && battle_) battles.back().verdicts << battle_->ctrl(QStringLiteral("msg1")).caption;
    click(m, "Command1");
  }
  void read(WindowModel& m) {
    QStringList rows;
    while (!m.closed) {
      rows = m.ctrl(QStringLiteral("mado")).rows;
      click(m, "push");
    }
    messages << rows.join(QString());
  }
  static void eatFirst(WindowModel& m) {
    const Control* list = m.find(QStringLiteral("List1"));
    if (!list || list->items.isEmpty()) return click(m, "Command5");
    m.onClick(QStringLiteral("List1"), 0);
    click(m, "Command1");
    click(m, "Command4");
  }

  Game& g_;
  WindowModel* battle_ = nullptr;
};
