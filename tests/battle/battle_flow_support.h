#pragma once
#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <deque>
#include <functional>

#include "../support/basic_game.h"
#include "../support/recording_mixer.h"
#include "battle/battle.h"
#include "battle/battlewindow.h"
#include "battle/problembank.h"
#include "battle_support.h"
#include "media/sound.h"
#include "shell/startup.h"
#include "world/mapcontrols.h"
#include "world/mapfile.h"

namespace battletest {

// Draws handed out in the order given; 0 once they run out.
class QueuedRandom : public Random {
 public:
  std::deque<double> draws;
  int drawn = 0;
  double next() override {
    ++drawn;
    if (draws.empty()) return 0.0;
    const double u = draws.front();
    draws.pop_front();
    return u;
  }
};

class CountingHelp : public HelpViewer {
 public:
  void contents() override { ++contentsCalls; }
  void context(int) override {}
  void quit() override {}
  int contentsCalls = 0;
};

// What one confirmation showed, seen from inside it.
struct Confirmation {
  QString msg1, msg2, lmado, hp;
  bool clockRunning = true;
  int left = 0, top = 0;
};

// A game on the basic folder's field map 250 with the sample bank of level 1 in slot 1, a
// main window with the map's controls, and sound through a recording mixer.
class BattleTest : public ::testing::Test {
 public:
  void SetUp() override {
    writeBasicFolder(folder);
    QFile bank(QStringLiteral(TALORIX_FIXTURES "/banks/MON31/MON1.DAT"));
    ASSERT_TRUE(bank.open(QIODevice::ReadOnly));
    folder.put(QStringLiteral("MON31/MON1.DAT"), QString::fromUtf8(bank.readAll()));
    SetDirectories(g, folder.path());
    LoadStaticData(g);
    UseSyntheticGlyphs(g);
    g.dialogs = &dialogs;
    g.random = &random;
    g.pause = &pause;
    g.help = &help;
    g.mixer = &mixer;
    main.left = 300;
    main.top = 150;
    main.width = 9660;
    main.height = 7275;
    AddMapControls(main, g);
    g.main = &main;
    StartSound(g);
    reset();
  }

  // The hero before each battle, standing on the field with full sound and a running map.
  void reset() {
    GameState& st = g.st;
    st.heroName = QStringLiteral("ゆうしゃ");
    st.heroLevel = 3;
    st.heroHp = 23;
    st.heroExp = 25;
    st.heroGold = 100;
    st.savedGold = 80;
    st.travelMode = 2;
    st.mapId = QStringLiteral("250");
    st.mapNumber = 250;
    st.heroCol = 3;
    st.heroRow = 4;
    EnterMap(g);  // sets homeMapId only for towns
    st.homeMapId = QStringLiteral("301");
    st.problemDir = folder.path() + QStringLiteral("MON31/");
    st.mapMonsterGroups(1) = QStringLiteral("1");
    LoadProblemBank(g, 1);
    sounds();  // the map's music is not the battle's
    main.setTimerEnabled(QStringLiteral("Timer1"), true);
    random.draws.clear();
    random.drawn = 0;
    confirmations.clear();
    dialogs.shown.clear();
    dialogs.unexpected.clear();
    dialogs.unclosed.clear();
    defeatLine.clear();
    hpInDefeat = -99;
  }

  // The sounds since the last call: "effect N", "warning", "music once more", "music stop",
  // "effects stop" (loading a new wave also stops its channel; that is not listed).
  QStringList sounds() {
    static const QRegularExpression open(QStringLiteral("^openWave\\(\\d+,\"(.*)\",0,0\\)=(\\d+)$"));
    static const QRegularExpression play(QStringLiteral("^play\\(24,\\d+,(\\d+),(\\d+),0,0x\\w+,(-?\\d+)\\)$"));
    static const QRegularExpression flush(QStringLiteral("^flushChannel\\(\\d+,(\\d+),0\\)$"));
    const QStringList log = mixer.take();
    QStringList out;
    for (int i = 0; i < log.size(); ++i) {
      QRegularExpressionMatch m;
      if ((m = open.match(log[i])).hasMatch()) {
        waves_[m.captured(2).toInt()] = m.captured(1).section(u'/', -1).section(u'.', 0, 0);
      } else if ((m = play.match(log[i])).hasMatch()) {
        const int ch = m.captured(1).toInt(), repeats = m.captured(3).toInt();
        const QString wave = waves_.value(m.captured(2).toInt());
        if (ch == 1) out << (repeats == 1 ? QStringLiteral("music once more") : QStringLiteral("music %1").arg(repeats));
        else if (wave == QLatin1String("warning") && repeats == -1) out << QStringLiteral("warning");
        else out << QStringLiteral("effect ") + wave;
      } else if ((m = flush.match(log[i])).hasMatch()) {
        const bool reload = i + 1 < log.size() && log[i + 1].startsWith(QLatin1String("freeWave"));
        if (!reload) out << (m.captured(1) == QLatin1String("1") ? QStringLiteral("music stop") : QStringLiteral("effects stop"));
      }
    }
    return out;
  }

  // Queues the driver of the battle window, run once it is shown.
  void drive(std::function<void(BattleWindowModel&)> f) {
    dialogs.expect([f](WindowModel& m) { f(static_cast<BattleWindowModel&>(m)); });
  }
  // Queues a confirmation: records what it showed and presses "OK".
  void confirm() {
    dialogs.expect([this](WindowModel& m) {
      EXPECT_EQ(m.name(), QStringLiteral("clickw"));
      Confirmation c;
      if (BattleWindowModel* w = g.pracw) {
        c.msg1 = w->ctrl(QStringLiteral("msg1")).caption;
        c.msg2 = w->ctrl(QStringLiteral("msg2")).caption;
        c.lmado = w->ctrl(QStringLiteral("lmado")).caption;
        c.hp = w->ctrl(QStringLiteral("hp")).caption;
        c.clockRunning = w->timer(QStringLiteral("Timer1"))->enabled;
      }
      c.left = m.left;
      c.top = m.top;
      confirmations.push_back(c);
      m.onClick(QStringLiteral("Command1"), -1);
    });
  }
  // Queues the defeat window: records its line and presses "Push".
  void pushDefeat() {
    dialogs.expect([this](WindowModel& m) {
      EXPECT_EQ(m.name(), QStringLiteral("deadw"));
      defeatLine = m.ctrl(QStringLiteral("Label1")).caption;
      defeatWindow = QRect(m.left, m.top, m.width, m.height);
      hpInDefeat = g.st.heroHp;
      m.onClick(QStringLiteral("Command1"), -1);
    });
  }

  static void click(WindowModel& w, const char* control) { w.onClick(QString::fromLatin1(control), -1); }
  // Keypad or keyboard: each character of `keys` as the keyboard gives it.
  static void typeKeys(BattleWindowModel& w, const QString& keys) {
    for (QChar ch : keys) {
      const int vk = ch == QChar(8) ? 8 : ch == QChar(13) ? 13 : ch == u' ' ? 32 : 0;
      if (!w.onKeyDown(vk, 0)) w.onKeyPress(ch);
    }
  }
  static QString caption(WindowModel& w, const char* control) { return w.ctrl(QString::fromLatin1(control)).caption; }
  bool mapTimerOn() { return main.timer(QStringLiteral("Timer1"))->enabled; }

  GameFolder folder{false};
  Game g;
  ScriptedDialogs dialogs;
  RecordingMixer mixer;
  QueuedRandom random;
  NoPause pause;
  CountingHelp help;
  WindowModel main{QStringLiteral("Rpgw")};
  std::vector<Confirmation> confirmations;
  QString defeatLine;
  QRect defeatWindow;
  int hpInDefeat = -99;

 private:
  QHash<int, QString> waves_;
};

}  // namespace battletest
