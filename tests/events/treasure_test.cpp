/*
 * Tests what the hero meets on a map: door cells that test the keys, chests examined under the
 * hero, the crest window, trading people and opened chests kept through a save and a load.
 * EventDialogs takes the place of the game's dialogs: it answers each modal window from a plan
 * queue and records a one-line transcript per window. EventTest installs it, writes map 301 with a
 * chest at (3, 3), names the items, crests and foods, hooks a RecordingMixer and enters the map.
 * Each test sets the state, calls the event and compares take() and effects() with what it
 * expects.
 */
#include "events/treasure.h"

#include <deque>
#include <vector>

#include "../support/recording_mixer.h"
#include "../world/world_fixture.h"
#include "events/door.h"
#include "media/sound.h"
#include "world/mapcontrols.h"
#include "world/mapfile.h"
#include "shell/savefile.h"
#include "world/step.h"

namespace {

// Answers every window as a player would, following a plan for questions and bags, and keeps
// what each window said: "[caption] line1 / line2" for messages (caption only when it is not
// "メッセージ"), "? question" and "= reply" for questions, "bag" and "monw: rows (count)" for the others.
class EventDialogs : public Dialogs {
 public:
  explicit EventDialogs(Game& g) : g_(g) {}
  std::deque<QString> plan;  // "yes", "no", "throw N", "use N", "eat N", "cancel"
  QStringList seen;
  std::vector<QString> boxes;

  // onShown comes first so the window fills its controls, then the window's name decides how it is
  // answered.
  void showModal(WindowModel& m) override {
    m.onShown();
    const QString name = m.name();
    if (name == QLatin1String("textw")) {
      if (m.ctrl(QStringLiteral("hai")).visible) {
        const bool yes = next() == QLatin1String("yes");
        seen << QStringLiteral("? ") + g_.st.MessageLines(1);
        m.onClick(yes ? QStringLiteral("hai") : QStringLiteral("iie"), -1);
        seen << QStringLiteral("= ") + g_.st.MessageLines(yes ? 9 : 10);
      } else {
        QStringList lines;
        // Other message windows record every line up to messageLineCount, with " / " between
        // lines.
        for (int i = 1; i <= g_.st.messageLineCount; ++i) lines << g_.st.MessageLines(i);
        const QString caption = m.caption == QStringLiteral("メッセージ") ? QString() : QStringLiteral("[%1] ").arg(m.caption);
        seen << caption + lines.join(QStringLiteral(" / "));
      }
      // Presses push until the window closes, at most 20 times; a window still open after that is
      // reported below.
      for (int i = 0; i < 20 && !m.closed; ++i) m.onClick(QStringLiteral("push"), -1);
    } else if (name == QLatin1String("itemw")) {
      seen << QStringLiteral("bag");
      const QString step = next();
      // For "throw N", "use N" and "eat N" this gives list index N − 1. "cancel" has no second
      // word, so line becomes −1, and both lead to Command5.
      const int line = step.section(u' ', 1).toInt() - 1;
      if (step.startsWith(QLatin1String("cancel")) || line < 0) {
        m.onClick(QStringLiteral("Command5"), -1);
      } else {
        m.onClick(QStringLiteral("List1"), line);
        // "throw" presses Command2, "use" and "eat" press Command1, then Command4 follows.
        m.onClick(step.startsWith(QLatin1String("throw")) ? QStringLiteral("Command2") : QStringLiteral("Command1"), -1);
        m.onClick(QStringLiteral("Command4"), -1);
      }
    } else if (name == QLatin1String("monw")) {
      // Records the crest rows and the count caption, then closes the window with Command1.
      seen << QStringLiteral("monw: ") + m.ctrl(QStringLiteral("mado")).rows.join(u'|') + QStringLiteral(" (") +
                  m.ctrl(QStringLiteral("count")).caption + u')';
      m.onClick(QStringLiteral("Command1"), -1);
    } else {
      seen << QStringLiteral("unexpected ") + name;
    }
    // A window left open is recorded and closed, so the event under test can go on.
    if (!m.closed) {
      seen << name + QStringLiteral(" left open");
      m.close();
    }
  }
  void messageBox(const QString& title, const QString& text) override { boxes.push_back(title + u'|' + text); }
  bool mainWindowActive() const override { return true; }

 private:
  QString next() {
    // An empty plan answers "no", so a test with no plan declines every question.
    if (plan.empty()) return QStringLiteral("no");
    QString s = plan.front();
    plan.pop_front();
    return s;
  }
  Game& g_;
};

// Clears the bag, slot 0 included, and fills it from slot 1.
void setBag(Table<int16, 8>& bag, const std::vector<int>& ids) {
  bag.fill(0);
  int i = 0;
  for (int id : ids) bag(++i) = int16(id);
}

// Includes slot 0, so each text holds nine numbers. In the expectations below, slot 0 holds the
// item given away, thrown away or eaten.
QString bagText(const Table<int16, 8>& bag) {
  QStringList ids;
  for (int i = 0; i <= 8; ++i) ids << QString::number(bag(i));
  return ids.join(u',');
}

QStringList planOf(const char* text) {
  // Empty parts are skipped, so an empty plan text gives no steps.
  return QString::fromUtf8(text).split(u',', Qt::SkipEmptyParts);
}

class EventTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    g.dialogs = &events;
    MapText m;
    m.setTile(7, 7, QStringLiteral("32"));
    m.setTile(8, 7, QStringLiteral("88"));
    m.chests[0] = QStringLiteral("3,3,1");
    writeMap(QStringLiteral("301"), m);
    g.st.mapId = QStringLiteral("301");
    g.st.heroCol = 3;
    g.st.heroRow = 3;
    g.st.heroName = QStringLiteral("ゆう");
    g.st.heroLevel = 3;
    g.st.levelMaxHp(3) = 60;
    g.st.heroHp = 60;
    g.st.travelMode = 1;
    const char* items[] = {"", "銀の鍵", "金の鍵", "魔法の鍵", "最後の鍵", "古い地図", "定規", "コンパス",
                           "分度器", "そろばん", "砂時計", "長老の手紙", "公式の書", "ふしぎな石", "ランプ"};
    for (int i = 1; i <= 14; ++i) g.st.itemNames(i) = QString::fromUtf8(items[i]);
    const char* crests[] = {"数の紋章", "式の紋章", "図形の紋章", "関数の紋章", "確率の紋章", "証明の紋章"};
    for (int i = 0; i < 6; ++i) g.st.itemNames(21 + i) = QString::fromUtf8(crests[i]);
    g.st.itemNames(27) = QStringLiteral("水渡りの靴");
    g.st.itemNames(28) = QStringLiteral("魔法の小舟");
    g.st.itemNames(29) = QStringLiteral("風のじゅうたん");
    g.st.foodNames(1) = QStringLiteral("みず");
    g.st.foodRecovery(1) = 5;
    g.st.foodNames(17) = QStringLiteral("パン");
    g.mixer = &mixer;
    InitSound(g);
    EnterFirstMap(g);
  }
  // Chest 1 under the hero at (3, 3).
  void chest(int kind, int content, int state) {
    // Exactly one treasure, so examining at (3, 3) reaches this chest.
    g.st.treasureCount = 1;
    g.st.treasureKind(1) = int16(kind);
    g.st.treasureContent(1) = int16(content);
    g.st.treasureState(1) = int16(state);
  }
  void trade(const QString& text1, const QString& text2) {
    // Entry 3 gets code 12, the code the trade cases use. Its first text reads
    // "asked/offered/refusal lines" and its second holds the lines spoken when the trade goes
    // ahead.
    g.st.eventCodes(3) = QStringLiteral("12");
    g.st.eventTexts(1, 3) = text1;
    g.st.eventTexts(2, 3) = text2;
  }
  QStringList effects() {
    QStringList out;
    // Keeps the names of the wave files opened from the sound folder, without the folder and
    // ".wav". Draining the mixer means each call reports only the sounds since the previous call.
    for (const QString& line : mixer.take())
      if (line.startsWith(QLatin1String("openWave")) && line.contains(g.st.soundDir))
        out << line.section(g.st.soundDir, 1).section(QStringLiteral(".wav"), 0, 0);
    return out;
  }
  // What the windows said since the last call, one window a line.
  std::string take() {
    // Drains events.seen, so each check sees only the windows since the last take().
    const QString s = events.seen.join(u'\n');
    events.seen.clear();
    return s.toStdString();
  }
  static std::string lines(const QStringList& l) { return l.join(u'\n').toStdString(); }

  EventDialogs events{g};
  RecordingMixer mixer;
};

TEST_F(EventTest, Doors) {
  struct Case {
    const char* name;
    const char* code;
    std::vector<int> bag;
    int crests;  // how many crests, from the first
    bool passes;
    std::vector<const char*> said;
  };
  // Codes 31 to 35 are the silver, gold, magic, last and adventure doors. A key of the door's rank
  // or a higher one opens it, and the last key opens them all. Only the first six crests matter
  // for the adventure door.
  const std::vector<Case> cases = {
      {"silver door, gold key", "31", {6, 2}, 0, true, {"[銀の鍵の扉] ゆうは、金の鍵を使った"}},
      {"silver door, silver key", "31", {1}, 0, true, {"[銀の鍵の扉] ゆうは、銀の鍵を使った"}},
      {"silver door, no key", "31", {6}, 0, false, {"[銀の鍵の扉] 銀の鍵がなければ通れません"}},
      {"magic door, keys 1 and 2", "33", {1, 2}, 0, false, {"[魔法の鍵の扉] 魔法の鍵がなければ通れません"}},
      {"gold door, a key after the first empty slot", "32", {1, 0, 4}, 0, false,
       {"[金の鍵の扉] 金の鍵がなければ通れません"}},
      {"last door, last key", "34", {4, 1}, 0, true, {"[最後の鍵の扉] ゆうは、最後の鍵を使った"}},
      {"every door opens with the last key", "33", {4}, 0, true, {"[魔法の鍵の扉] ゆうは、最後の鍵を使った"}},
      {"adventure door, five crests", "35", {4}, 5, false, {"[冒険の扉] ゆうよ、６つの紋章を集めてくるのじゃ"}},
      {"adventure door, six crests", "35", {}, 6, true,
       {"[冒険の扉] ゆうよ、よくぞ６つの紋章を集めたな / ここを通り、最後の導師のもとへ行くのじゃ"}},
      {"a door cell of no known kind stays shut", "31a", {4}, 6, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapText m;
    m.setTile(7, 7, QString::fromUtf8(c.code));
    writeMap(QStringLiteral("301"), m);
    // The hero arrives at (7, 6) just above the door, and direction 0 steps down into the door at
    // (7, 7).
    g.st.arrivalCol = 7;
    g.st.arrivalRow = 6;
    EnterMap(g);
    setBag(g.st.itemBag, c.bag);
    // The first c.crests crest slots get ids 21 upward, and the rest stay empty.
    for (int i = 1; i <= 6; ++i) g.st.crests(i) = int16(i <= c.crests ? 20 + i : 0);
    effects();
    pause.frames = 0;
    MoveHero(g, 0);
    QStringList said;
    for (const char* s : c.said) said << QString::fromUtf8(s);
    EXPECT_EQ(take(), lines(said));
    EXPECT_EQ(g.st.heroCol, 7);
    EXPECT_EQ(g.st.heroRow, c.passes ? 7 : 6);
    // Passing waits four frames and plays sound "22"; a shut door waits none.
    EXPECT_EQ(pause.frames, c.passes ? 4 : 0);
    EXPECT_EQ(effects().contains(QStringLiteral("22")), c.passes);
    // Keys are not used up.
    int i = 0;
    for (int id : c.bag) EXPECT_EQ(g.st.itemBag(++i), id);
  }
}

TEST_F(EventTest, ADoorIsTestedAgainAtEveryPassage) {
  g.st.arrivalCol = 7;
  g.st.arrivalRow = 6;
  EnterMap(g);
  setBag(g.st.itemBag, {2});
  MoveHero(g, 0);
  EXPECT_EQ(g.st.heroRow, 7);
  // Bumping into the wall from the doorway: the door speaks again and the hero stays in it.
  take();
  pause.frames = 0;
  // The door at the hero's own cell speaks again, but the bump waits no frames.
  MoveHero(g, 2);
  EXPECT_EQ(take(), lines(QStringList{QStringLiteral("[金の鍵の扉] ゆうは、金の鍵を使った")}));
  EXPECT_EQ(g.st.heroCol, 7);
  EXPECT_EQ(g.st.heroRow, 7);
  EXPECT_EQ(pause.frames, 0);
  // Out and, without the key, not back in.
  MoveHero(g, 3);
  EXPECT_EQ(g.st.heroRow, 6);
  setBag(g.st.itemBag, {});
  take();
  MoveHero(g, 0);
  EXPECT_EQ(take(), lines(QStringList{QStringLiteral("[金の鍵の扉] 金の鍵がなければ通れません")}));
  EXPECT_EQ(g.st.heroRow, 6);
}

TEST_F(EventTest, CrestWindow) {
  // A fresh window is checked for its caption, colours, fonts, layout and focus.
  CrestWindow w(g);
  EXPECT_EQ(w.name(), QStringLiteral("monw"));
  EXPECT_EQ(w.caption, QStringLiteral("紋章"));
  EXPECT_EQ(w.backColor, 0xC0E0FF);
  EXPECT_FALSE(w.hasCloseBox);
  // Centred over the main window.
  EXPECT_EQ(w.left, (main.width - w.width) / 2);
  EXPECT_EQ(w.top, (main.height - w.height) / 2);
  EXPECT_EQ(w.width, CrestWindow::kShownWidth + CrestWindow::kWider);
  EXPECT_EQ(w.height, CrestWindow::kShownHeight + CrestWindow::kTaller);
  const Control& mado = w.ctrl(QStringLiteral("mado"));
  EXPECT_EQ(mado.kind, ControlKind::TextArea);
  EXPECT_EQ(mado.backColor, 0xC0E0FF);
  EXPECT_EQ(mado.fontSize, 12);
  const Control& push = w.ctrl(QStringLiteral("Command1"));
  EXPECT_EQ(push.caption, QStringLiteral("Push"));
  EXPECT_EQ(push.fontSize, 11.25);
  EXPECT_EQ(w.focus, QStringLiteral("Command1"));
  // Closing from outside ends the program; closing by the program does not.
  w.onCloseRequest(1);
  EXPECT_EQ(quitStatus, -1);

  struct Case {
    std::vector<int> crests;
    const char* rows;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0, 0, 0}, "monw: ||||| (集めた紋章 0/6)"},
      {{21, 0, 23, 0, 0, 26}, "monw: 数の紋章||図形の紋章|||証明の紋章 (集めた紋章 3/6)"},
      {{21, 22, 23, 24, 25, 26}, "monw: 数の紋章|式の紋章|図形の紋章|関数の紋章|確率の紋章|証明の紋章 (集めた紋章 6/6)"},
  };
  // A crest sheet whose cell c is filled with the grey 10 * c + 5.
  g.sheets.crests = QImage(7 * 32, 32, QImage::Format_ARGB32);
  for (int x = 0; x < 7 * 32; ++x)
    for (int y = 0; y < 32; ++y) g.sheets.crests.setPixel(x, y, qRgb(10 * (x / 32) + 5, 10 * (x / 32) + 5, 10 * (x / 32) + 5));
  for (const Case& c : cases) {
    int i = 0;
    for (int id : c.crests) g.st.crests(++i) = int16(id);
    // Each row's picture: the crest's own, or the empty place (cell 6).
    {
      CrestWindow pictures(g);
      const Control& pics = pictures.ctrl(QStringLiteral("pics"));
      ASSERT_EQ(pics.kind, ControlKind::Canvas);
      ASSERT_TRUE(pics.screen);
      // The picture canvas is one column of six 32 x 32 cells, sampled at each cell's centre.
      EXPECT_EQ(pics.screen->size(), QSize(32, 6 * 32));
      for (int row = 1; row <= 6; ++row) {
        const int id = c.crests[size_t(row - 1)];
        const int cell = id ? id - 21 : 6;
        EXPECT_EQ(pics.screen->pixel(16, 32 * (row - 1) + 16), qRgb(10 * cell + 5, 10 * cell + 5, 10 * cell + 5)) << row;
      }
    }
    // The button: the map stands still, then the focus comes back to the arrows.
    main.focus = QStringLiteral("Command4");
    g.st.animationPaused = 0;
    // The map button opens the window, and afterwards the map stays paused with the focus moved to
    // button1.
    EXPECT_TRUE(HandleMapClick(g, QStringLiteral("Command4")));
    EXPECT_EQ(take(), lines(QStringList{QString::fromUtf8(c.rows)}));
    EXPECT_EQ(g.st.animationPaused, -1);
    EXPECT_EQ(g.st.commandBusy, 0);
    EXPECT_EQ(main.focus, QStringLiteral("button1"));
    // The key: the same window, the focus left alone.
    main.focus = QStringLiteral("Command6");
    // keyReady is set before the key code is handled; the key opens the same window and leaves the
    // focus on Command6.
    g.st.keyReady = -1;
    EXPECT_TRUE(HandleMapKey(g, 66));
    EXPECT_EQ(take(), lines(QStringList{QString::fromUtf8(c.rows)}));
    EXPECT_EQ(main.focus, QStringLiteral("Command6"));
    EXPECT_EQ(g.st.commandBusy, 0);
  }
  CrestWindow outside(g);
  outside.onCloseRequest(3);
  EXPECT_EQ(quitStatus, 0);
}

TEST_F(EventTest, ExamineMessages) {
  struct Case {
    const char* name;
    int kind, content, state;
    std::vector<int> items, foods;
    const char* plan;
    std::vector<const char*> said;
    int stateAfter;
    const char* itemsAfter;
    const char* foodsAfter;
    int goldGained;
    int crest1;
  };
  // State −1 means taken, and a kind below −1 or an unknown kind makes no text. Gold takes lock 1
  // with the silver key, items need the gold key for lock 2, gold with key 2 stays shut at lock 3,
  // and a lock above 4 never opens, not even with the last key. The found name is padded, and gold
  // is right-aligned by GoldText.
  const std::vector<Case> cases = {
      {"taken chest", 2, 6, -1, {}, {}, "", {"これは、もうからっぽです。"}, -1, "0,0,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"taken chest of an unknown kind", 7, 6, -1, {}, {}, "", {"これは、もうからっぽです。"}, -1, "0,0,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"a kind the game does not know", 7, 6, 0, {}, {}, "", {}, 0, "0,0,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"a state below -1", 2, 6, -3, {}, {}, "", {}, -3, "0,0,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"item", 2, 6, 0, {1}, {}, "", {"ゆうは何かを見つけました！ / ゆうは定規を手に入れました。"}, -1,
       "0,1,6,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"item locked at 2, silver key", 2, 6, 2, {1}, {}, "", {"ゆうは何かを見つけました！ / しかし、鍵がかかっています。"}, 2,
       "0,1,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"item locked at 2, gold key", 2, 6, 2, {2}, {}, "", {"ゆうは何かを見つけました！ / ゆうは定規を手に入れました。"}, -1,
       "0,2,6,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"item locked at 2, a key after the first empty slot", 2, 6, 2, {1, 0, 3}, {}, "",
       {"ゆうは何かを見つけました！ / しかし、鍵がかかっています。"}, 2, "0,1,0,3,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"item locked above 4 never opens", 2, 6, 5, {4}, {}, "", {"ゆうは何かを見つけました！ / しかし、鍵がかかっています。"}, 5,
       "0,4,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"crest with a full bag", 2, 21, 0, {5, 6, 7, 8, 9, 10, 11, 12}, {}, "",
       {"ゆうは何かを見つけました！ / ゆうは、数の紋章を手に入れました"}, -1, "0,5,6,7,8,9,10,11,12", "0,0,0,0,0,0,0,0,0", 0, 21},
      {"item, full bag, no", 2, 6, 0, {5, 5, 7, 8, 9, 10, 11, 12}, {}, "no",
       {"ゆうは何かを見つけました！ / ゆうは定規をみつけました！", "? しかし、これ以上もてません、何か捨てますか？",
        "= そうですね。もったいないですよね。", "ゆうは定規をあきらめました。"},
       0, "0,5,5,7,8,9,10,11,12", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"item, full bag, thrown away", 2, 6, 0, {7, 8, 9, 5, 10, 11, 12, 13}, {}, "yes,throw 4",
       {"ゆうは何かを見つけました！ / ゆうは定規をみつけました！", "? しかし、これ以上もてません、何か捨てますか？",
        "= 鞄の中を調べましょう。", "bag", "ゆうは古い地図を捨てしまいました。", "ゆうは古い地図を捨てて定規を手に入れた"},
       -1, "5,7,8,9,10,11,12,13,6", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"item, full bag, nothing thrown", 2, 6, 0, {7, 8, 9, 5, 10, 11, 12, 13}, {}, "yes,cancel",
       {"ゆうは何かを見つけました！ / ゆうは定規をみつけました！", "? しかし、これ以上もてません、何か捨てますか？",
        "= 鞄の中を調べましょう。", "bag", "ゆうは定規をあきらめました。"},
       0, "0,7,8,9,5,10,11,12,13", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"item, full bag, an item that cannot be thrown", 2, 6, 0, {7, 8, 9, 5, 10, 11, 12, 13}, {}, "yes,throw 1",
       {"ゆうは何かを見つけました！ / ゆうは定規をみつけました！", "? しかし、これ以上もてません、何か捨てますか？",
        "= 鞄の中を調べましょう。", "bag", "それは捨てられません。", "ゆうは定規をあきらめました。"},
       0, "0,7,8,9,5,10,11,12,13", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"item, full bag, an item used instead", 2, 6, 0, {7, 8, 9, 5, 10, 11, 12, 13}, {}, "yes,use 2",
       {"ゆうは何かを見つけました！ / ゆうは定規をみつけました！", "? しかし、これ以上もてません、何か捨てますか？",
        "= 鞄の中を調べましょう。", "bag", "しかし、何も起こりません。", "ゆうは定規をあきらめました。"},
       0, "0,7,8,9,5,10,11,12,13", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"food", 3, 17, 0, {}, {1}, "", {"ゆうは何かを見つけました！ / ゆうはパンを手に入れました。"}, -1,
       "0,0,0,0,0,0,0,0,0", "0,1,17,0,0,0,0,0,0", 0, 0},
      {"food locked", 3, 17, 1, {}, {}, "", {"ゆうは何かを見つけました！ / しかし、鍵がかかっています"}, 1,
       "0,0,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 0, 0},
      {"food, full bag, no", 3, 17, 0, {}, {1, 1, 1, 1, 1, 1, 1, 1}, "no",
       {"ゆうは何かを見つけました！ / ゆうはパンをみつけました。", "? しかし、これ以上食べ物をもてません、何か食べますか？",
        "= そうですね。おなかいっぱいですものね。", "ゆうはパンをあきらめました。"},
       0, "0,0,0,0,0,0,0,0,0", "0,1,1,1,1,1,1,1,1", 0, 0},
      {"food, full bag, one eaten", 3, 17, 0, {}, {1, 1, 1, 1, 1, 1, 1, 1}, "yes,eat 1",
       {"ゆうは何かを見つけました！ / ゆうはパンをみつけました。", "? しかし、これ以上食べ物をもてません、何か食べますか？",
        "= 鞄の中を調べましょう。", "bag", "ゆうは      みずを飲んだ        体力が  0P回復した！", "ゆうはみず食べてパンを手に入れた"},
       -1, "0,0,0,0,0,0,0,0,0", "1,1,1,1,1,1,1,1,17", 0, 0},
      {"food, full bag, none eaten", 3, 17, 0, {}, {1, 1, 1, 1, 1, 1, 1, 1}, "yes,cancel",
       {"ゆうは何かを見つけました！ / ゆうはパンをみつけました。", "? しかし、これ以上食べ物をもてません、何か食べますか？",
        "= 鞄の中を調べましょう。", "bag", "ゆうはパンをあきらめました。"},
       0, "0,0,0,0,0,0,0,0,0", "0,1,1,1,1,1,1,1,1", 0, 0},
      {"gold of 7", 1, 7, 0, {}, {}, "", {"ゆうは何かを見つけました！ / ゆうは          7Gを手に入れました。"}, -1,
       "0,0,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 7, 0},
      {"gold of 50 behind a silver lock", 1, 50, 1, {1}, {}, "", {"ゆうは何かを見つけました！ / ゆうは         50Gを手に入れました。"}, -1,
       "0,1,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 50, 0},
      {"gold locked", 1, 50, 3, {2}, {}, "", {"ゆうは何かを見つけました！ / しかし、鍵がかかっています。"}, 3,
       "0,2,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chest(c.kind, c.content, c.state);
    setBag(g.st.itemBag, c.items);
    setBag(g.st.foodBag, c.foods);
    g.st.crests.fill(0);
    g.st.heroGold = 100;
    // The plan is consumed as windows ask, and the check at the end requires every step to be
    // used.
    for (const QString& step : planOf(c.plan)) events.plan.push_back(step);
    effects();
    ExamineHere(g);
    // Sound "5" is the fanfare and plays only when a crest is gained.
    EXPECT_EQ(effects().contains(QStringLiteral("5")), c.crest1 != 0) << "a crest comes with the fanfare";
    QStringList said;
    for (const char* s : c.said) said << QString::fromUtf8(s);
    EXPECT_EQ(take(), lines(said));
    EXPECT_EQ(g.st.treasureState(1), c.stateAfter);
    EXPECT_EQ(bagText(g.st.itemBag), QString::fromUtf8(c.itemsAfter));
    EXPECT_EQ(bagText(g.st.foodBag), QString::fromUtf8(c.foodsAfter));
    EXPECT_EQ(g.st.heroGold, 100 + c.goldGained);
    EXPECT_EQ(g.st.crests(1), c.crest1);
    // Examining never changes the chest's kind or content, only its state.
    EXPECT_EQ(g.st.treasureKind(1), c.kind);
    EXPECT_EQ(g.st.treasureContent(1), c.content);
    EXPECT_TRUE(events.plan.empty());
    EXPECT_EQ(g.st.commandBusy, 0);
  }
}

TEST_F(EventTest, ExamineWhereNoChestIsAndFromButtonOrKey) {
  // Nothing lies at (4, 4), so examining there only reports an empty place.
  g.st.arrivalCol = 4;
  g.st.arrivalRow = 4;
  EnterMap(g);
  // The button pauses the map and gives the focus back; the key leaves both alone.
  main.focus = QStringLiteral("Command5");
  g.st.animationPaused = 0;
  EXPECT_TRUE(HandleMapClick(g, QStringLiteral("Command5")));
  EXPECT_EQ(take(), lines(QStringList{QStringLiteral("ここには何もありません。")}));
  EXPECT_EQ(g.st.animationPaused, -1);
  EXPECT_EQ(main.focus, QStringLiteral("button1"));
  EXPECT_EQ(g.st.commandBusy, 0);
  main.focus = QStringLiteral("Command6");
  g.st.animationPaused = 0;
  g.st.keyReady = -1;
  EXPECT_TRUE(HandleMapKey(g, 83));
  EXPECT_EQ(take(), lines(QStringList{QStringLiteral("ここには何もありません。")}));
  // Unlike the button, the key leaves the animation flag where it was.
  EXPECT_EQ(g.st.animationPaused, 0);
  EXPECT_EQ(main.focus, QStringLiteral("Command6"));
  EXPECT_EQ(g.st.commandBusy, 0);
}

TEST_F(EventTest, AMonsterChestIsTakenBeforeItsBattle) {
  // No problem file here: the battle cannot start, and the chest is taken all the same.
  for (int state : {0, 3}) {
    SCOPED_TRACE(state);
    chest(9, 0, state);
    // Every group's cursor starts at 4, so the summed moves count how far the draw advanced them.
    g.st.problemCursor.fill(4);
    events.boxes.clear();
    ExamineHere(g);
    EXPECT_EQ(take(), lines(QStringList{QStringLiteral("宝箱は問題モンスターだった！")}));
    EXPECT_EQ(g.st.treasureState(1), -1);
    // One draw chose the slot; its group's problem cursor moved on as for an encounter.
    int moved = 0;
    for (int group = 1; group <= 4; ++group) moved += g.st.problemCursor(group) - 4;
    EXPECT_EQ(moved, 1);
    // A single message box reports the battle that could not start.
    EXPECT_EQ(events.boxes.size(), 1u);
    // The taken monster chest now reads as empty.
    ExamineHere(g);
    EXPECT_EQ(take(), lines(QStringList{QStringLiteral("これは、もうからっぽです。")}));
  }
}

TEST_F(EventTest, Trades) {
  struct Case {
    const char* name;
    const char* text1;
    const char* text2;
    int gold;
    std::vector<int> items;
    int crest1;
    const char* plan;
    std::vector<const char*> said;
    int goldAfter;
    const char* itemsAfter;
    int crest1After;
    int crest2After;
    int travelAfter;
  };
  // Asks for item 1 and refuses with "また" / "来なさい" when it is missing.
  const char* refuse = "1/12/また+来なさい";
  const std::vector<Case> cases = {
      {"a gift into the first empty slot", "0/12/いっぱいじゃな+空けて来なさい", "これを+あげよう", 10, {1, 5}, 0, "",
       {"これを / あげよう", "ゆうは、公式の書    を手に入れました"}, 10, "0,1,5,12,0,0,0,0,0", 0, 0, 0},
      {"no gift into a full bag", "0/12/いっぱいじゃな+空けて来なさい", "これを+あげよう", 10, {1, 5, 5, 5, 5, 5, 5, 5}, 0, "",
       {"いっぱいじゃな / 空けて来なさい"}, 10, "0,1,5,5,5,5,5,5,5", 0, 0, 0},
      {"the offered item is held already", "0/12/x+y", "a+b", 10, {12}, 0, "",
       {"公式の書    はゆうのものじゃ。さっ、先を急ぎなさい"}, 10, "0,12,0,0,0,0,0,0,0", 0, 0, 0},
      {"the offered crest is held already", "11/21/x+y", "a+b", 10, {11}, 21, "",
       {"数の紋章    はゆうのものじゃ。さっ、先を急ぎなさい"}, 10, "0,11,0,0,0,0,0,0,0", 21, 0, 0},
      {"an item for gold", "6/120/ないのう+持ってきて", "おお、定規じゃ+もらうぞ", 50, {1, 6, 7}, 0, "",
       {"おお、定規じゃ / もらうぞ", "ゆうは、120Gを手に入れました"}, 170, "6,1,7,0,0,0,0,0,0", 0, 0, 0},
      {"the last matching slot is given", "5/28/x+y", "a+b", 10, {5, 6, 5, 7}, 0, "",
       {"a / b", "ゆうは、魔法の小舟   を手に入れました"}, 10, "5,5,6,28,7,0,0,0,0", 0, 0, 2},
      {"100 gold asked, exactly 100 held", "100/27/お金が+足りないよ", "a+b", 100, {1}, 0, "",
       {"お金が / 足りないよ"}, 100, "0,1,0,0,0,0,0,0,0", 0, 0, 0},
      {"100 gold asked, 101 held", "100/27/お金が+足りないよ", "毎度+どうぞ", 101, {1}, 0, "",
       {"毎度 / どうぞ", "ゆうは、水渡りの靴   を手に入れました"}, 1, "0,1,27,0,0,0,0,0,0", 0, 0, 1},
      {"gold for an item, full bag, no", "100/27/x+y", "毎度+どうぞ", 500, {5, 6, 7, 8, 9, 10, 11, 13}, 0, "no",
       {"毎度 / どうぞ", "? しかし、これ以上もてません、何か捨てますか？", "= ゆうは水渡りの靴   をあきらめました"}, 500,
       "0,5,6,7,8,9,10,11,13", 0, 0, 0},
      {"gold for an item, full bag, one thrown", "100/29/x+y", "毎度+どうぞ", 500, {7, 5, 6, 8, 9, 10, 11, 13}, 0, "yes,throw 3",
       {"毎度 / どうぞ", "? しかし、これ以上もてません、何か捨てますか？", "= 持ち物を調べましょう。", "bag",
        "ゆうは定規を捨てしまいました。", "ゆうは定規      を捨てて風のじゅうたん を手に入れた"},
       400, "6,7,5,8,9,10,11,13,29", 0, 0, 3},
      {"gold for an item, full bag, nothing thrown", "100/27/x+y", "毎度+どうぞ", 500, {7, 5, 6, 8, 9, 10, 11, 13}, 0, "yes,cancel",
       {"毎度 / どうぞ", "? しかし、これ以上もてません、何か捨てますか？", "= 持ち物を調べましょう。", "bag",
        "ゆうは水渡りの靴   をあきらめました"},
       500, "0,7,5,6,8,9,10,11,13", 0, 0, 0},
      {"an item for a crest", "11/22/x+y", "手紙か+では紋章を", 10, {1, 11, 7}, 0, "",
       {"手紙か / では紋章を", "ゆうは、式の紋章    を手に入れました"}, 10, "11,1,7,0,0,0,0,0,0", 0, 22, 0},
      {"the asked item is missing", refuse, "a+b", 10, {5}, 0, "", {"また / 来なさい"}, 10, "0,5,0,0,0,0,0,0,0", 0, 0, 0},
      {"the hero's name in the texts", "1/12/*、また+来なさい", "*よ+ありがとう", 10, {1}, 0, "",
       {"ゆう+/よ / ありがとう", "ゆう+/は、公式の書    を手に入れました"}, 10, "1,12,0,0,0,0,0,0,0", 0, 0, 0},
      // What the rules leave open: such a person only speaks.
      {"both numbers gold", "50/200/いらん+のう", "a+b", 100, {1}, 0, "", {"いらん / のう"}, 100, "0,1,0,0,0,0,0,0,0", 0, 0, 0},
      {"an asked 30", "30/12/いらん+のう", "a+b", 100, {1}, 0, "", {"いらん / のう"}, 100, "0,1,0,0,0,0,0,0,0", 0, 0, 0},
      {"an offered 30", "1/30/いらん+のう", "a+b", 100, {1}, 0, "", {"いらん / のう"}, 100, "0,1,0,0,0,0,0,0,0", 0, 0, 0},
      {"an offered 0", "1/0/いらん+のう", "a+b", 100, {1}, 0, "", {"いらん / のう"}, 100, "0,1,0,0,0,0,0,0,0", 0, 0, 0},
      {"one \"/\" only", "1/いらん+のう", "a+b", 100, {1}, 0, "", {"いらん / のう"}, 100, "0,1,0,0,0,0,0,0,0", 0, 0, 0},
      {"no \"/\" at all", "こんにちは", "a+b", 100, {1}, 0, "", {"こんにちは / "}, 100, "0,1,0,0,0,0,0,0,0", 0, 0, 0},
      {"nothing to say", "1/0/", "a+b", 100, {1}, 0, "", {}, 100, "0,1,0,0,0,0,0,0,0", 0, 0, 0},
      // A text without its "+" shows as one line; the trade goes on.
      {"text 2 without \"+\"", "1/12/いらん+のう", "ありがとう", 100, {1}, 0, "",
       {"ありがとう / ", "ゆうは、公式の書    を手に入れました"}, 100, "1,12,0,0,0,0,0,0,0", 0, 0, 0},
      {"text 2 without \"+\", the shoes for gold", "100/27/いらん+のう", "まいど", 101, {}, 0, "",
       {"まいど / ", "ゆうは、水渡りの靴   を手に入れました"}, 1, "0,27,0,0,0,0,0,0,0", 0, 0, 1},
      {"a refusal without \"+\", the trade made", "1/12/いらん", "a+b", 100, {1}, 0, "",
       {"a / b", "ゆうは、公式の書    を手に入れました"}, 100, "1,12,0,0,0,0,0,0,0", 0, 0, 0},
      {"a refusal without \"+\", refused", "1/12/いらん", "a+b", 100, {5}, 0, "", {"いらん / "}, 100, "0,5,0,0,0,0,0,0,0", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A name holding "+" and "/" shows whole, so the hero mark is replaced after the texts are
    // split at those characters.
    g.st.heroName = QString::fromUtf8(c.name).contains(QStringLiteral("name")) ? QStringLiteral("ゆう+/") : QStringLiteral("ゆう");
    trade(QString::fromUtf8(c.text1), QString::fromUtf8(c.text2));
    g.st.heroGold = c.gold;
    setBag(g.st.itemBag, c.items);
    g.st.crests.fill(0);
    g.st.crests(1) = int16(c.crest1);
    g.st.travelLevel = 0;
    for (const QString& step : planOf(c.plan)) events.plan.push_back(step);
    effects();
    RunTradeEvent(g, 3);
    // A crest counts as received when crest 2 is set, or when crest 1 was empty and is filled.
    const bool crestReceived = c.crest2After != 0 || (c.crest1After != 0 && c.crest1 == 0);
    EXPECT_EQ(effects().contains(QStringLiteral("5")), crestReceived) << "a crest comes with the fanfare";
    QStringList said;
    for (const char* s : c.said) said << QString::fromUtf8(s);
    EXPECT_EQ(take(), lines(said));
    EXPECT_EQ(g.st.heroGold, c.goldAfter);
    EXPECT_EQ(bagText(g.st.itemBag), QString::fromUtf8(c.itemsAfter));
    EXPECT_EQ(g.st.crests(1), c.crest1After ? c.crest1After : c.crest1);
    EXPECT_EQ(g.st.crests(2), c.crest2After);
    // Reset to 0 before each case, so only shoe, boat and carpet trades change it.
    EXPECT_EQ(g.st.travelLevel, c.travelAfter);
    EXPECT_TRUE(events.plan.empty());
  }
}

TEST_F(EventTest, TradingPeopleAreMetByBumpingIntoThem) {
  MapText m;
  // Bumping the person at (5, 5) from (5, 6) trades; the second bump meets an item already held.
  m.entries << QStringLiteral("\"12\",\"0/12/x+y\",\"どうぞ+これを\"") << MapText::path(5, 5);
  writeMap(QStringLiteral("301"), m);
  g.st.arrivalCol = 5;
  g.st.arrivalRow = 6;
  EnterMap(g);
  setBag(g.st.itemBag, {});
  MoveHero(g, 3);
  EXPECT_EQ(take(), lines(QStringList{QStringLiteral("どうぞ / これを"), QStringLiteral("ゆうは、公式の書    を手に入れました")}));
  EXPECT_EQ(g.st.heroRow, 6);
  EXPECT_EQ(g.st.itemBag(1), 12);
  MoveHero(g, 3);
  EXPECT_EQ(take(), lines(QStringList{QStringLiteral("公式の書    はゆうのものじゃ。さっ、先を急ぎなさい")}));
}

TEST_F(EventTest, OpenedChestsSurviveASaveAndALoad) {
  MapText m;
  // Chests i = 0 to 4 stand at columns 3 to 7 of row 3, with ids 1 to 5.
  for (int i = 0; i < 5; ++i) m.chests[i] = QStringLiteral("%1,3,%2").arg(3 + i).arg(i + 1);
  writeMap(QStringLiteral("301"), m);
  EnterMap(g);
  // Chest 2 is an item locked at 2, and only the silver key is held, so it stays shut. Chest 5 is
  // a monster chest, taken before its battle.
  const int kinds[] = {1, 2, 3, 2, 9}, contents[] = {40, 6, 17, 22, 0}, states[] = {0, 2, 0, 0, 1};
  g.st.treasureCount = 6;
  for (int i = 0; i < 6; ++i) {
    g.st.treasureKind(i + 1) = int16(i < 5 ? kinds[i] : 1);
    g.st.treasureContent(i + 1) = int16(i < 5 ? contents[i] : 5);
    g.st.treasureState(i + 1) = int16(i < 5 ? states[i] : 0);
  }
  setBag(g.st.itemBag, {1});
  setBag(g.st.foodBag, {});
  // Gold 10 plus chest 1's 40 makes the 50 expected after the load. Chest 3 puts food 17 in slot
  // 1, and chest 4 puts crest 22 into crest slot 2.
  g.st.heroGold = 10;
  // Every chest but the sixth (on no map here) is examined; the gold-locked one stays shut.
  for (int col = 3; col <= 7; ++col) {
    g.st.heroCol = col;
    ExamineHere(g);
  }
  const std::vector<int> wanted = {-1, 2, -1, -1, -1, 0};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(g.st.treasureState(i), wanted[i - 1]) << i;
  g.st.dataDir = dir.path() + QStringLiteral("/DATA3/");
  QDir().mkpath(g.st.dataDir);
  QString error;
  ASSERT_TRUE(SaveGame(g, QStringLiteral("4"), &error)) << error.toStdString();

  // A fresh Game loads slot 4 from the same data folder, so only the saved file can carry the
  // state over.
  Game again;
  again.st.dataDir = g.st.dataDir;
  LoadSlot(again, QStringLiteral("4"));
  EXPECT_EQ(again.st.treasureCount, 6);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(again.st.treasureKind(i), g.st.treasureKind(i)) << i;
    EXPECT_EQ(again.st.treasureContent(i), g.st.treasureContent(i)) << i;
    EXPECT_EQ(again.st.treasureState(i), wanted[i - 1]) << i;
  }
  EXPECT_EQ(again.st.heroGold, 50);
  EXPECT_EQ(bagText(again.st.foodBag), QStringLiteral("0,17,0,0,0,0,0,0,0"));
  EXPECT_EQ(again.st.crests(2), 22);
}

TEST(GoldText, RightAlignedInTwelve) {
  struct Case {
    long long amount;
    const char* text;
  };
  // The amount is right-aligned in eleven places before "G"; ten digits leave one blank.
  const std::vector<Case> cases = {{7, "          7G"}, {50, "         50G"}, {32767, "      32767G"}, {1234567890, " 1234567890G"}};
  for (const Case& c : cases) EXPECT_EQ(GoldText(c.amount), QString::fromUtf8(c.text)) << c.amount;
}

}  // namespace
