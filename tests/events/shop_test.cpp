/*
 * Tests the convenience store window and the inn. For the store it checks the StoreWindow layout
 * and its list lines, a visit driven through yes, list, buy and push, and which steps play the
 * store sound. For the inn it checks stays, price parsing and the dark night. It also checks that
 * bumping into either person reaches the service, and that CheckStoresAndInns reports bad shop and
 * inn data. The fixture writes town 301, fills the food name and price tables, sets a level-4 hero
 * with 40 of 40 HP and enters the map. The helpers visit, answer and read queue dialog handlers
 * before the call that opens the window.
 */
#include "events/shop.h"

#include <QRegularExpression>

#include "../support/recording_mixer.h"
#include "../world/world_fixture.h"
#include "events/shopcheck.h"
#include "media/sound.h"
#include "world/mapfile.h"
#include "world/mapstatus.h"
#include "world/render.h"
#include "world/step.h"

namespace {

// A town with the inn as entry 1 at (5, 4) and the store as entry 2 at (16, 9).
class ShopTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    town.entries.clear();
    town.entries << QStringLiteral("1,\"宿屋テスト\",\"8\"") << MapText::path(5, 4);
    // After the leading 2, eight food ids follow: 1, 2, 3, 13, 5, 29, 0 and 31. Foods 0 and 31
    // have no name or price here, so their list lines read only "0G".
    town.entries << QStringLiteral("2,1,2,3,13,5,29,0,31") << MapText::path(16, 9);
    writeMap(QStringLiteral("301"), town);
    g.st.mapId = QStringLiteral("301");
    g.st.heroCol = 10;
    g.st.heroRow = 6;
    g.st.heroName = QStringLiteral("ミナ");
    // Foods 1 to 4 are numbered from 1, so index 0 of both arrays is padding.
    const char* foods[] = {"", "みず", "お茶", "スポーツドリンク", "ふしぎな泉の水のボトル"};
    const int prices[] = {0, 2, 5, 14, 999};
    for (int i = 1; i <= 4; ++i) {
      g.st.foodNames(i) = QString::fromUtf8(foods[i]);
      g.st.foodPrices(i) = int16(prices[i]);
    }
    g.st.foodNames(5) = QStringLiteral("クッキー");
    g.st.foodPrices(5) = 6;
    g.st.foodNames(13) = QStringLiteral("あめ玉");
    g.st.foodPrices(13) = 3;
    g.st.foodNames(29) = QStringLiteral("すし");
    g.st.foodPrices(29) = 120;
    g.st.heroLevel = 4;
    g.st.levelMaxHp(4) = 40;
    g.st.heroHp = 40;
    EnterFirstMap(g);
  }
  // Ids fill the bag from slot 1 after every slot is cleared, and 0 marks an empty slot.
  void setBag(std::initializer_list<int> ids) {
    g.st.foodBag.fill(0);
    int i = 0;
    for (int id : ids) g.st.foodBag(++i) = int16(id);
  }
  // Plays a visit: each step names a control ("List1 N" for a line); records the rows of
  // mado after each step and whether the window closed.
  void visit(const QStringList& steps) {
    // The results from a previous visit are reset, so closedAfter stays -1 when no step closes the
    // window.
    rows.clear();
    closedAfter = -1;
    dialogs.expect([this, steps](WindowModel& w) {
      window = QRect(w.left, w.top, w.width, w.height);
      // The greeting is captured before any step, so it can be kept apart from the replies later.
      greeting = w.ctrl(QStringLiteral("mado")).rows.join(u'/');
      for (int i = 0; i < steps.size(); ++i) {
        const QStringList parts = steps[i].split(u' ');
        // A step's second word is the list index passed to the click, and -1 means no index.
        w.onClick(parts[0], parts.size() > 1 ? parts[1].toInt() : -1);
        rows << w.ctrl(QStringLiteral("mado")).rows.join(u'/');
        if (w.closed) {
          closedAfter = i;
          return;
        }
      }
    });
    OpenStore(g);
  }
  // Answers the inn's yes/no window, recording the page before and after the answer when seen is
  // given, then pushes once to close the window.
  void answer(bool yes, QStringList* seen = nullptr) {
    dialogs.expect([yes, seen](WindowModel& w) {
      if (seen) *seen << w.ctrl(QStringLiteral("mado")).rows.join(QString());
      w.onClick(QString::fromLatin1(yes ? "hai" : "iie"), -1);
      if (seen) *seen << w.ctrl(QStringLiteral("mado")).rows.join(QString());
      w.onClick(QStringLiteral("push"), -1);
    });
  }
  void read(QStringList* seen, std::function<void()> meanwhile = {}) {
    dialogs.expect([seen, meanwhile](WindowModel& w) {
      // meanwhile runs before the first push, while the first night page is on screen. This lets a
      // test sample the darkened screen and the game state during the night.
      if (meanwhile) meanwhile();
      while (!w.closed) {
        *seen << w.ctrl(QStringLiteral("mado")).rows.join(QString());
        w.onClick(QStringLiteral("push"), -1);
      }
    });
  }

  MapText town;
  QStringList rows;
  QString greeting;
  QRect window;
  int closedAfter = -1;
};

TEST_F(ShopTest, TheStoreWindowAndItsList) {
  StoreWindow w(g);
  EXPECT_EQ(w.name(), QStringLiteral("convw"));
  EXPECT_EQ(w.caption, QStringLiteral("コンビニエンスストアー"));
  // The expected colour value is compared exactly as it is written.
  EXPECT_EQ(w.backColor, 0xFF0000);
  // The list and its label are 555 twips wider than designed (a name of eight and its price
  // fit); the window grows by as much.
  EXPECT_EQ(QRect(w.left, w.top, w.width, w.height), QRect(1860, 1410, 2880 + 555, 4260));
  EXPECT_FALSE(w.hasCloseBox);
  struct Want {
    const char* name;
    const char* caption;
    QRect at;
    double font;
    bool visible, enabled;
  };
  // Each control's expected caption, bounds in twips, font size and visibility. Only "mado", the
  // two answer buttons, List1 and "kyan" start visible, and List1 starts disabled.
  const std::vector<Want> controls = {
      {"mado", "", {120, 120, 2655, 855}, 12, true, true},
      {"Command1", "はい", {120, 1080, 735, 375}, 11.25, true, true},
      {"Command2", "いいえ", {960, 1080, 735, 375}, 9.75, true, true},
      {"push", "Push", {1920, 1080, 615, 375}, 9.75, false, true},
      {"ok", "買う", {120, 1560, 855, 375}, 11.25, false, true},
      {"Label1", "", {1080, 1560, 2250, 375}, 9.75, false, true},
      {"erabu", "選ぶ", {120, 2160, 855, 375}, 11.25, false, true},
      {"List1", "", {1080, 2040, 2250, 1785}, 9.75, true, false},
      {"kyan", "ｷｬﾝｾﾙ", {120, 3720, 855, 375}, 11.25, true, true},
  };
  for (const Want& c : controls) {
    const Control& k = w.ctrl(QString::fromLatin1(c.name));
    EXPECT_EQ(k.caption, QString::fromUtf8(c.caption)) << c.name;
    EXPECT_EQ(QRect(k.left, k.top, k.width, k.height), c.at) << c.name;
    EXPECT_EQ(k.fontSize, c.font) << c.name;
    EXPECT_EQ(k.fontName, QStringLiteral("ＭＳ Ｐゴシック")) << c.name;
    EXPECT_EQ(k.visible, c.visible) << c.name;
    EXPECT_EQ(k.enabled, c.enabled) << c.name;
  }
  EXPECT_EQ(w.ctrl(QStringLiteral("mado")).backColor, 0xFFFFFF);
  // Name padded or cut to 8, price right-aligned in 4 (the last 4 kept), "G".
  auto blanks = [](int n) { return QString(n, u' '); };
  EXPECT_EQ(w.ctrl(QStringLiteral("List1")).items,
            (QStringList{QStringLiteral("みず") + blanks(9) + QStringLiteral("2G"), QStringLiteral("お茶") + blanks(9) + QStringLiteral("5G"),
                         QStringLiteral("スポーツドリンク") + blanks(2) + QStringLiteral("14G"),
                         QStringLiteral("あめ玉") + blanks(8) + QStringLiteral("3G"),
                         QStringLiteral("クッキー") + blanks(7) + QStringLiteral("6G"),
                         QStringLiteral("すし") + blanks(7) + QStringLiteral("120G"), blanks(11) + QStringLiteral("0G"),
                         blanks(11) + QStringLiteral("0G")}));
  // An eleven-character name is cut to its first eight, and 999 fills three of the four price
  // places.
  EXPECT_EQ(StoreWindow::ListLine(QStringLiteral("ふしぎな泉の水のボトル"), 999), QStringLiteral("ふしぎな泉の水の 999G"));
  // 12345 keeps only its last four digits, "2345".
  EXPECT_EQ(StoreWindow::ListLine(QStringLiteral("パン"), 12345), QStringLiteral("パン") + blanks(6) + QStringLiteral("2345G"));
  // Reply rows hold eleven characters each; for example, "残念ですが、お金が足り" is exactly eleven.
  EXPECT_EQ(StoreWindow::ReplyRows(QStringLiteral("残念ですが、お金が足りません。またのおこしをお待ちしています")),
            (QStringList{QStringLiteral("残念ですが、お金が足り"), QStringLiteral("ません。またのおこしを"),
                         QStringLiteral("お待ちしています")}));
  // Closing punctuation never begins a row: the 。 after a full row hangs at its end.
  EXPECT_EQ(StoreWindow::ReplyRows(QStringLiteral(" りんごジュースですね。ありがとうございます。")),
            (QStringList{QStringLiteral(" りんごジュースですね。"), QStringLiteral("ありがとうございます。")}));

  // The filled slots before the first empty one.
  struct Count {
    std::vector<int> bag;
    int count;
  };
  // storeFoodCount stops at the first empty slot, so {1, 0, 3} counts 1. A new window's
  // storeChoice is always -1.
  for (const Count& c : std::vector<Count>{{{}, 0}, {{1, 2}, 2}, {{1, 0, 3}, 1}, {{1, 1, 1, 1, 1, 1, 1, 1}, 8}}) {
    g.st.foodBag.fill(0);
    for (size_t i = 0; i < c.bag.size(); ++i) g.st.foodBag(int(i) + 1) = int16(c.bag[i]);
    StoreWindow s(g);
    EXPECT_EQ(s.storeFoodCount(), c.count);
    EXPECT_EQ(s.storeChoice(), -1);
  }
}

TEST_F(ShopTest, StoreVisits) {
  // Each expected text is the store window's rows joined by "/".
  const QString thanks = QStringLiteral("      お茶ですね。/ありがとうございます。");
  const QString money = QStringLiteral("残念ですが、お金が足り/ません。またのおこしを/お待ちしています");
  const QString full = QStringLiteral("残念ですがこれ以上もて/ませんね、またのおこし/をお待ちしています");
  const QString farewell = QStringLiteral("それではまたのお越し/をお待ちしています。");
  const std::vector<int> eight = {1, 1, 1, 1, 1, 1, 1, 1};
  struct Case {
    const char* name;
    int gold;
    std::vector<int> bag;
    QStringList steps;
    QString lastRows;  // mado after the last step that printed
    int goldAfter;
    std::vector<int> bagAfter;
  };
  // The cases show that gold and the bag change only at the push after a thanked buy. A later line
  // choice, "erabu", "kyan" or a refused buy in between stops the purchase. "another line, then
  // back" buys because the thanked line is chosen again before the push.
  const std::vector<Case> cases = {
      {"exact price buys", 5, {13}, {"Command1", "List1 1", "ok", "push"}, thanks, 0, {13, 2}},
      {"a second slot", 9, {13, 5}, {"Command1", "List1 1", "ok", "push"}, thanks, 4, {13, 5, 2}},
      {"one gold less, bag full too", 4, eight, {"Command1", "List1 1", "ok", "push"}, money, 4, eight},
      {"a full bag", 100, eight, {"Command1", "List1 1", "ok", "push"}, full, 100, eight},
      {"buy after a refusal", 4, {}, {"Command1", "List1 1", "ok", "ok", "push"}, money, 4, {}},
      {"OK after a refusal", 1, {}, {"Command1", "List1 1", "ok", "push"}, money, 1, {}},
      {"another line after thanks", 50, {}, {"Command1", "List1 1", "ok", "List1 0", "push"}, thanks, 50, {}},
      {"choose again after thanks", 50, {}, {"Command1", "List1 1", "ok", "erabu", "push"}, thanks, 50, {}},
      {"another line, then back", 50, {}, {"Command1", "List1 1", "ok", "List1 0", "List1 1", "push"}, thanks, 45, {2}},
      {"refused line, then the thanked one", 10, {}, {"Command1", "List1 1", "ok", "List1 5", "ok", "List1 1", "push"}, money, 10, {}},
      {"cancel after thanks", 50, {}, {"Command1", "List1 1", "ok", "kyan"}, thanks, 50, {}},
      {"no, then Push", 50, {}, {"Command2", "List1 1", "ok", "push"}, farewell, 50, {}},
      {"buy without a line", 50, {}, {"Command1", "ok", "erabu", "ok", "kyan"}, QString(), 50, {}},
      {"an empty store line", 50, {}, {"Command1", "List1 6", "ok", "push", "kyan"}, QString(), 50, {}},
      {"a price of three digits", 120, {}, {"Command1", "List1 5", "ok", "push"},
       QStringLiteral("      すしですね。/ありがとうございます。"), 0, {29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.st.heroGold = c.gold;
    g.st.foodBag.fill(0);
    for (size_t i = 0; i < c.bag.size(); ++i) g.st.foodBag(int(i) + 1) = int16(c.bag[i]);
    // The status caption is cleared before each visit, so the check after the visit proves the
    // visit rewrote it.
    main.ctrl(QStringLiteral("Label2")).caption.clear();
    visit(c.steps);
    EXPECT_EQ(greeting, QStringLiteral("こんにちはコンビニで/す。何かお買いになり/ますか？"));
    EXPECT_EQ(closedAfter, int(c.steps.size()) - 1);
    QString last;
    for (const QString& r : rows)
      if (!r.isEmpty() && !r.startsWith(QStringLiteral("こんにちは"))) last = r;
    EXPECT_EQ(last, c.lastRows);
    EXPECT_EQ(g.st.heroGold, c.goldAfter);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(g.st.foodBag(i), i <= int(c.bagAfter.size()) ? c.bagAfter[size_t(i - 1)] : 0) << i;
    EXPECT_EQ(main.ctrl(QStringLiteral("Label2")).caption, QStringLiteral(" 体力 ：40/40 所持金：%1G").arg(c.goldAfter));
  }
  // The window stands centred over the main window.
  EXPECT_EQ(window, QRect((9660 - 3435) / 2, (7275 - 4260) / 2, 3435, 4260));
  EXPECT_TRUE(dialogs.unexpected.empty());
  EXPECT_TRUE(dialogs.unclosed.empty());
}

TEST_F(ShopTest, WhatTheButtonsShow) {
  g.st.heroGold = 3;
  StoreWindow w(g);
  auto shown = [&w](const char* n) { return w.ctrl(QString::fromLatin1(n)).visible; };
  w.onClick(QStringLiteral("List1"), 0);  // the list is disabled until "はい"
  EXPECT_EQ(w.storeChoice(), -1);
  EXPECT_FALSE(shown("ok"));
  w.onClick(QStringLiteral("Command1"), -1);
  EXPECT_TRUE(shown("erabu") && shown("Label1") && w.ctrl(QStringLiteral("List1")).enabled);
  EXPECT_FALSE(shown("Command1") || shown("Command2") || shown("ok") || shown("push"));
  w.onClick(QStringLiteral("List1"), 2);
  // List index 2 gives choice 3, so choices count from one.
  EXPECT_EQ(w.storeChoice(), 3);
  // The label uses the list line's form for food 3: eight characters of name, then a price
  // right-aligned in four.
  EXPECT_EQ(w.ctrl(QStringLiteral("Label1")).caption, QStringLiteral("スポーツドリンク  14G"));
  EXPECT_TRUE(shown("ok"));
  EXPECT_EQ(w.focus, QStringLiteral("ok"));
  w.onClick(QStringLiteral("erabu"), -1);
  // "erabu" resets the choice to 0 and empties the label.
  EXPECT_EQ(w.storeChoice(), 0);
  EXPECT_EQ(w.ctrl(QStringLiteral("Label1")).caption, QString());
  w.onClick(QStringLiteral("List1"), 1);
  w.onClick(QStringLiteral("ok"), -1);
  // 3 gold cannot pay the 5 of food 2. The refusal resets the choice to -1 and relabels the push
  // button "OK" without closing the window.
  EXPECT_EQ(w.storeChoice(), -1);
  EXPECT_EQ(w.ctrl(QStringLiteral("push")).caption, QStringLiteral("OK"));
  EXPECT_TRUE(shown("push"));
  EXPECT_FALSE(w.closed);

  StoreWindow no(g);
  no.onClick(QStringLiteral("Command2"), -1);
  EXPECT_FALSE(no.ctrl(QStringLiteral("List1")).enabled);
  EXPECT_EQ(no.ctrl(QStringLiteral("push")).caption, QStringLiteral("Push"));
  EXPECT_TRUE(no.ctrl(QStringLiteral("push")).visible);
  EXPECT_FALSE(no.ctrl(QStringLiteral("Command1")).visible || no.ctrl(QStringLiteral("Command2")).visible);
  EXPECT_FALSE(no.ctrl(QStringLiteral("erabu")).visible);

  // Closed from outside: only the task list's request ends the program.
  StoreWindow outside(g);
  outside.onCloseRequest(1);
  EXPECT_EQ(quitStatus, -1);
  outside.onCloseRequest(3);
  EXPECT_EQ(quitStatus, 0);
}

TEST_F(ShopTest, TheStoreSoundsWhereItSpeaks) {
  RecordingMixer mixer;
  g.mixer = &mixer;
  StartSound(g);
  // Counts the recorded play calls whose first argument is 24 and third is 2. Each call of this
  // lambda drains the mixer, so it counts only what happened since the previous call.
  auto effects = [&mixer] {
    int n = 0;
    for (const QString& l : mixer.take())
      if (QRegularExpression(QStringLiteral("^play\\(24,\\d+,2,")).match(l).hasMatch()) ++n;
    return n;
  };
  // Discards what StartSound recorded.
  effects();
  g.st.heroGold = 100;
  StoreWindow w(g);
  EXPECT_EQ(effects(), 1);  // loading
  const std::vector<std::pair<const char*, int>> steps = {
      {"Command1", 0}, {"List1 1", 0}, {"ok", 1}, {"erabu", 0}, {"List1 0", 0}, {"ok", 1}, {"push", 0}};
  for (auto [step, n] : steps) {
    const QStringList parts = QString::fromLatin1(step).split(u' ');
    w.onClick(parts[0], parts.size() > 1 ? parts[1].toInt() : -1);
    EXPECT_EQ(effects(), n) << step;
  }
  StoreWindow no(g);
  effects();
  no.onClick(QStringLiteral("Command2"), -1);
  EXPECT_EQ(effects(), 1);
  // The visit: loading and greeting.
  dialogs.expect([](WindowModel& s) { s.onClick(QStringLiteral("kyan"), -1); });
  OpenStore(g);
  // Opening a store plays two: one for loading and one for the greeting.
  EXPECT_EQ(effects(), 2);
  g.mixer = nullptr;
}

TEST_F(ShopTest, NightsAtTheInn) {
  // The price 8 is right-aligned in three places, which gives "  8".
  const QString question = QStringLiteral("こんにちは宿屋テストです。一泊  8Gですが、お泊まりになりますか？");
  // The yes and no cases append their reply to the question, because answer records the same page
  // again after the click.
  const QString yes = question + QStringLiteral("ありがとうございます。失礼ですが、料金先払いでお願いします。");
  const QString no = question + QStringLiteral("そうですか、それではお体を大切にして下さい");
  const QString money = QStringLiteral("残念ですが、お金が足りません。またのおこしをお待ちしています");
  const QStringList night = {QStringLiteral("では、ごゆっくりおくつろぎ下さい。"),
                             QStringLiteral("では、ごゆっくりおくつろぎ下さい。夜が更けていきます。"),
                             QStringLiteral("では、ごゆっくりおくつろぎ下さい。夜が更けていきます。おはようございます。それではお気をつけてお出かけ下さい。")};
  struct Case {
    const char* name;
    int hp, gold;
    bool stay;
    QStringList seen;
    int hpAfter, goldAfter;
  };
  const std::vector<Case> cases = {
      {"3 of 40", 3, 20, true, QStringList{question, yes} + night, 40, 12},
      {"exactly the price", 10, 8, true, QStringList{question, yes} + night, 40, 0},
      {"one gold short", 3, 7, true, {question, yes, money}, 3, 7},
      {"no", 3, 20, false, {question, no}, 3, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.st.heroHp = int16(c.hp);
    g.st.heroGold = c.gold;
    // Preset to 1, so the later check that it is 0 shows the stay resets it whatever the answer.
    g.st.yesNoAnswer = 1;
    UpdateMapStatus(g);
    QStringList seen;
    // Sampled by read's meanwhile hook while the first night page is open.
    QRgb darkness = 0;
    bool peopleOff = false, timerDuringNight = false;
    answer(c.stay, &seen);
    if (c.stay) {
      read(&seen, [&] {
        darkness = middle(g.map.screen, 12, 8);
        peopleOff = g.st.eventSpritesOn == -1;
        timerDuringNight = timerOn();
      });
    }
    StayAtInn(g);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(g.st.heroHp, c.hpAfter);
    EXPECT_EQ(g.st.heroGold, c.goldAfter);
    EXPECT_EQ(g.st.yesNoAnswer, 0);
    EXPECT_EQ(g.st.eventSpritesOn, 1);
    // The night checks apply only to the cases that paid.
    if (c.goldAfter != c.gold) {
      // The night: every cell the blank tile, the people gone; the morning redraws the map.
      EXPECT_EQ(darkness, DrawnTile(98));
      EXPECT_TRUE(peopleOff);
      EXPECT_TRUE(timerDuringNight);
      // After the stay, both the screen and the backing image show map tiles again at cells the
      // night covered.
      EXPECT_EQ(middle(g.map.screen, 16, 9), DrawnTile(1));
      EXPECT_EQ(middle(g.map.backing, 12, 8), DrawnTile(1));
    }
    EXPECT_EQ(main.ctrl(QStringLiteral("Label2")).caption, QStringLiteral(" 体力 ：%1/40 所持金：%2G").arg(c.hpAfter).arg(c.goldAfter));
  }
  EXPECT_TRUE(dialogs.unexpected.empty());
}

TEST_F(ShopTest, TheInnReadsEntryOneWhateverItsPrice) {
  struct Case {
    const char* price;
    const char* shown;  // in the question
    int gold, goldAfter;
  };
  const std::vector<Case> cases = {
      {"8", "一泊  8G", 100, 92}, {"120", "一泊120G", 120, 0}, {"0", "一泊  0G", 5, 5}, {"", "一泊   Gで", 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    g.st.eventTexts(2, 1) = QString::fromUtf8(c.price);
    g.st.heroGold = c.gold;
    g.st.heroHp = 1;
    QStringList seen;
    answer(true, &seen);
    QStringList night;
    read(&night);
    StayAtInn(g);
    ASSERT_FALSE(seen.isEmpty());
    // Only the first eight characters of the expected price text are compared, enough to show how
    // the price was padded.
    EXPECT_TRUE(seen[0].contains(QString::fromUtf8(c.shown).left(8))) << seen[0].toStdString();
    EXPECT_EQ(g.st.heroGold, c.goldAfter);
    EXPECT_EQ(g.st.heroHp, 40);
  }
}

// A price with decimals (a fault --check names) is compared as it reads; the gold paid is
// rounded, halves to the even neighbour.
TEST_F(ShopTest, AnInnPriceWithDecimals) {
  struct Case {
    const char* price;
    int gold;
    bool stays;
    int goldAfter;
  };
  // The gold left matches the gold minus the price, rounded with halves to even: 9 − 8.5 = 0.5
  // gives 0, 10 − 7.5 = 2.5 gives 2, and 20 − 8.6 = 11.4 gives 11. The price itself is compared
  // unrounded, so 8.5 refuses 8 gold and 9.99 refuses 9. " 1.5e1" reads as 15, and 1e999 is
  // refused even against 30000.
  const std::vector<Case> cases = {
      {"8.5", 8, false, 8}, {"8.5", 9, true, 0}, {"7.5", 10, true, 2}, {"8.4", 20, true, 12}, {"8.6", 20, true, 11},
      {" 1.5e1", 16, true, 1}, {"9.99", 9, false, 9}, {"1e999", 30000, false, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    g.st.eventTexts(2, 1) = QString::fromUtf8(c.price);
    g.st.heroGold = c.gold;
    g.st.heroHp = 1;
    answer(true);
    QStringList said;
    read(&said);
    StayAtInn(g);
    EXPECT_EQ(g.st.heroGold, c.goldAfter);
    EXPECT_EQ(g.st.heroHp, c.stays ? 40 : 1);
    // A stay shows three night pages; a refusal shows only the money page.
    EXPECT_EQ(said.size(), c.stays ? 3 : 1) << said.join(u'|').toStdString();
  }
}

// Bumping into the innkeeper and the clerk reaches their services; the hero stays put.
TEST_F(ShopTest, BumpingIntoThePeople) {
  g.st.heroGold = 50;
  g.st.heroHp = 3;
  // The hero stands just below the innkeeper at (5, 4), and direction 3 bumps upwards into that
  // cell.
  g.st.heroCol = 5;
  g.st.heroRow = 5;
  answer(true);
  QStringList night;
  read(&night);
  MoveHero(g, 3);
  EXPECT_EQ(g.st.heroHp, 40);
  EXPECT_EQ(g.st.heroGold, 42);
  EXPECT_EQ(g.st.heroRow, 5);
  g.st.heroCol = 16;
  g.st.heroRow = 10;
  setBag({});
  dialogs.expect([](WindowModel& w) {
    EXPECT_EQ(w.name(), QStringLiteral("convw"));
    w.onClick(QStringLiteral("Command1"), -1);
    w.onClick(QStringLiteral("List1"), 0);
    w.onClick(QStringLiteral("ok"), -1);
    w.onClick(QStringLiteral("push"), -1);
  });
  MoveHero(g, 3);
  EXPECT_EQ(g.st.foodBag(1), 1);
  EXPECT_EQ(g.st.heroGold, 40);
  EXPECT_EQ(g.st.heroRow, 10);
  EXPECT_TRUE(dialogs.unexpected.empty());
}

TEST_F(ShopTest, CheckFindsUnusableStoresAndInns) {
  QDir(dir.path()).mkpath(QStringLiteral("DATA3"));
  QFile food(dir.path() + QStringLiteral("/DATA3/FOOD.DAT"));
  ASSERT_TRUE(food.open(QIODevice::WriteOnly));
  // The food table is written encoded as cp932 with CRLF line ends and holds ids 1 to 3. An id
  // outside that range is reported.
  food.write(cp932::encode(QStringLiteral("\"みず\",2,5\r\n\"お茶\",5,10\r\n\"パン\",9,16\r\n")));
  food.close();
  struct Case {
    const char* name;
    QStringList entries;
    QStringList faults;  // "line: start of message"
  };
  const QString path = MapText::path(5, 4), path2 = MapText::path(6, 4), path3 = MapText::path(7, 4);
  // Faults are reported at 27 for the inn's price, at 29 for the store's foods and at 33 for an
  // inn that is entry 3. When the store entry's code is 0, its foods are not checked.
  const std::vector<Case> cases = {
      {"a good town", {"1,\"宿\",\"8\"", path, "2,1,2,3,1,2,3,1,2", path2}, {}},
      {"a price of 999", {"1,\"宿\",\"999\"", path, "2,1,2,3,1,2,3,1,2", path2}, {}},
      {"no store, foods unread", {"1,\"宿\",\"8\"", path, "0,0,0,0,0,0,0,0,0", path2}, {}},
      {"a price of 1000", {"1,\"宿\",\"1000\"", path, "0,0,0,0,0,0,0,0,0", path2}, {"27: 宿代 \"1000\""}},
      {"a price with a point", {"1,\"宿\",\"8.5\"", path, "0,0,0,0,0,0,0,0,0", path2}, {"27: 宿代 \"8.5\""}},
      {"a negative price", {"1,\"宿\",\"-5\"", path, "0,0,0,0,0,0,0,0,0", path2}, {"27: 宿代 \"-5\""}},
      {"no price", {"1,\"宿\",\"\"", path, "0,0,0,0,0,0,0,0,0", path2}, {"27: 宿代 \"\""}},
      {"food 0 is none, 4 and -1 are not in the table", {"0,\"\",\"\"", path, "2,1,2,3,0,2,3,4,-1", path2},
       {"29: コンビニの 7 番目の食べ物 4", "29: コンビニの 8 番目の食べ物 -1"}},
      {"the inn as entry 3", {"0,\"\",\"\"", path, "2,1,2,3,1,2,3,1,2", path2, "5,\"a\",\"b\"", path3, "1,\"宿\",\"8\"", path},
       {"33: 宿屋 (コード 1) は人物 3 です"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapText m;
    m.entries.clear();
    for (const QString& e : c.entries) m.entries << e;
    // The map folder is emptied for each case, so MAP305.DAT is the only map checked.
    QDir(g.st.mapDir).removeRecursively();
    QDir().mkpath(g.st.mapDir);
    writeMap(QStringLiteral("305"), m);
    std::vector<DataError> faults;
    CheckStoresAndInns(g.st.mapDir, dir.path() + QStringLiteral("/DATA3/"), faults);
    QStringList got;
    for (const DataError& e : faults) {
      EXPECT_TRUE(e.file().endsWith(QLatin1String("MAP305.DAT")));
      got << QStringLiteral("%1: %2").arg(e.line()).arg(e.message());
    }
    ASSERT_EQ(got.size(), c.faults.size()) << got.join(u'\n').toStdString();
    // Only the start of each message is compared, and faults must come in the listed order.
    for (int i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i].startsWith(c.faults[i])) << got[i].toStdString();
  }
}

}  // namespace
