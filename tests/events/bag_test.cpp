#include "events/bag.h"

#include "../world/world_fixture.h"
#include "world/mapfile.h"
#include "world/step.h"

namespace {

class BagTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    writeMap(QStringLiteral("201"), MapText());
    g.st.mapId = QStringLiteral("201");
    g.st.heroCol = 10;
    g.st.heroRow = 6;
    g.st.heroName = QStringLiteral("ミナ");
    const char* items[] = {"", "銀の鍵", "金の鍵", "魔法の鍵", "最後の鍵", "古い地図", "定規", "コンパス",
                           "分度器", "そろばん", "砂時計", "長老の手紙", "公式の書"};
    for (int i = 1; i <= 12; ++i) g.st.itemNames(i) = QString::fromUtf8(items[i]);
    g.st.itemNames(30) = QStringLiteral("旅人のお守り");
    const char* foods[] = {"", "みず", "スポーツドリンク", "ふしぎな泉の水"};
    for (int i = 1; i <= 3; ++i) g.st.foodNames(i) = QString::fromUtf8(foods[i]);
    g.st.foodRecovery(1) = 5;
    g.st.foodRecovery(2) = 25;
    g.st.foodRecovery(3) = 140;
    g.st.foodNames(13) = QStringLiteral("あめ玉");
    g.st.foodRecovery(13) = 6;
    g.st.foodNames(29) = QStringLiteral("王様のケーキ");
    g.st.foodRecovery(29) = 400;
    g.st.heroLevel = 3;
    g.st.levelMaxHp(3) = 60;
    EnterFirstMap(g);
  }
  void setBag(Table<int16, 8>& bag, std::initializer_list<int> ids) {
    bag.fill(0);
    int i = 0;
    for (int id : ids) bag(++i) = int16(id);
  }
  // Queues the choice of a line and an action ("Command1" or "Command2"), then OK.
  void choose(int line, const char* action) {
    dialogs.expect([this, line, action](WindowModel& w) {
      bags.push_back(w.ctrl(QStringLiteral("List1")).items.join(u','));
      w.onClick(QStringLiteral("List1"), line);
      w.onClick(QString::fromLatin1(action), -1);
      w.onClick(QStringLiteral("Command4"), -1);
    });
  }
  void cancel() {
    dialogs.expect([](WindowModel& w) { w.onClick(QStringLiteral("Command5"), -1); });
  }
  void readMessage() {
    dialogs.expect([this](WindowModel& w) {
      messages << w.ctrl(QStringLiteral("mado")).rows.join(QString());
      while (!w.closed) w.onClick(QStringLiteral("push"), -1);
    });
  }
  bool visible(WindowModel& w, const char* name) { return w.ctrl(QString::fromLatin1(name)).visible; }

  QStringList messages;
  std::vector<QString> bags;
};

TEST_F(BagTest, TheWindowAndItsButtons) {
  BagWindow w(g);
  EXPECT_EQ(w.name(), QStringLiteral("itemw"));
  EXPECT_EQ(w.caption, QStringLiteral("鞄の中"));
  EXPECT_EQ(w.backColor, 0xFF0000);
  EXPECT_EQ(QRect(w.left, w.top, w.width, w.height), QRect(2250, 1470, 3375, 3180));
  EXPECT_FALSE(w.hasCloseBox);
  struct Want {
    const char* name;
    const char* caption;
    QRect at;
    double font;
    bool visible;
  };
  const std::vector<Want> controls = {
      {"List1", "", {1320, 960, 1950, 2100}, 11.25, true},
      {"Label1", "", {1320, 240, 1950, 375}, 11.25, true},
      {"Command1", "", {120, 120, 855, 495}, 11.25, false},
      {"Command2", "捨てる", {120, 840, 855, 495}, 11.25, false},
      {"Command4", "OK", {120, 1560, 855, 375}, 12, false},
      {"Command3", "選ぶ", {120, 2160, 855, 375}, 11.25, true},
      {"Command5", "ｷｬﾝｾﾙ", {120, 2760, 855, 375}, 11.25, true},
  };
  for (const Want& c : controls) {
    const Control& k = w.ctrl(QString::fromLatin1(c.name));
    EXPECT_EQ(k.caption, QString::fromUtf8(c.caption)) << c.name;
    EXPECT_EQ(QRect(k.left, k.top, k.width, k.height), c.at) << c.name;
    EXPECT_EQ(k.fontSize, c.font) << c.name;
    EXPECT_EQ(k.fontName, QStringLiteral("ＭＳ Ｐゴシック")) << c.name;
    EXPECT_EQ(k.visible, c.visible) << c.name;
  }

  setBag(g.st.itemBag, {1, 6, 0, 12});
  w.fill(g.st.itemBag, g.st.itemNames);
  EXPECT_EQ(w.ctrl(QStringLiteral("List1")).items, (QStringList{QStringLiteral("銀の鍵"), QStringLiteral("定規")}));
  // OK only after an action; nothing acts on a hidden button.
  w.onClick(QStringLiteral("Command1"), -1);
  w.onClick(QStringLiteral("Command4"), -1);
  EXPECT_FALSE(w.closed);
  EXPECT_EQ(g.st.bagAction, 0);
  w.onClick(QStringLiteral("List1"), 1);
  EXPECT_EQ(g.st.bagSlot, 2);
  EXPECT_EQ(w.ctrl(QStringLiteral("Label1")).caption, QStringLiteral("定規"));
  EXPECT_TRUE(visible(w, "Command1") && visible(w, "Command2"));
  EXPECT_FALSE(visible(w, "Command4"));
  EXPECT_EQ(w.focus, QStringLiteral("Command1"));
  w.onClick(QStringLiteral("Command2"), -1);
  EXPECT_EQ(g.st.bagAction, 2);
  EXPECT_FALSE(visible(w, "Command1"));
  EXPECT_TRUE(visible(w, "Command4"));
  EXPECT_EQ(w.focus, QStringLiteral("Command4"));
  // Choosing again hides OK and forgets the choice.
  w.onClick(QStringLiteral("Command3"), -1);
  EXPECT_EQ(w.ctrl(QStringLiteral("Label1")).caption, QString());
  EXPECT_FALSE(visible(w, "Command1") || visible(w, "Command2") || visible(w, "Command4"));
  EXPECT_EQ(g.st.bagSlot, 0);
  EXPECT_EQ(g.st.bagAction, 0);
  w.onClick(QStringLiteral("List1"), 5);  // no such line
  EXPECT_EQ(g.st.bagSlot, 0);
  EXPECT_FALSE(visible(w, "Command1"));
  w.onClick(QStringLiteral("List1"), 0);
  w.onClick(QStringLiteral("Command1"), -1);
  EXPECT_EQ(g.st.bagAction, 1);
  EXPECT_FALSE(visible(w, "Command2"));
  w.onClick(QStringLiteral("Command4"), -1);
  EXPECT_TRUE(w.closed);
  EXPECT_EQ(g.st.bagSlot, 1);

  BagWindow cancelled(g);
  cancelled.fill(g.st.itemBag, g.st.itemNames);
  cancelled.onClick(QStringLiteral("List1"), 0);
  cancelled.onClick(QStringLiteral("Command1"), -1);
  cancelled.onClick(QStringLiteral("Command5"), -1);
  EXPECT_TRUE(cancelled.closed);
  EXPECT_EQ(g.st.bagSlot, 0);
  EXPECT_EQ(g.st.bagAction, 0);
}

TEST_F(BagTest, ItemsUsedOrThrownAwayByTheirRules) {
  struct Case {
    const char* name;
    std::vector<int> bag;
    int line;
    const char* action;
    int result;
    const char* message;  // "" none
    std::vector<int> after;
  };
  const char* nothing = "しかし、何も起こりません。";
  const char* kept = "それは捨てられません。";
  const std::vector<Case> cases = {
      {"silver beside gold", {1, 2}, 0, "Command2", 1, "ミナは銀の鍵を捨てしまいました。", {2, 0}},
      {"gold beside silver", {1, 2}, 1, "Command2", -1, kept, {1, 2}},
      {"the only key", {1, 7}, 0, "Command2", -1, kept, {1, 7}},
      {"magic beside the last", {3, 4}, 0, "Command2", 1, "ミナは魔法の鍵を捨てしまいました。", {4, 0}},
      {"item 5", {5}, 0, "Command2", 1, "ミナは古い地図を捨てしまいました。", {0}},
      {"item 6", {9, 6}, 1, "Command2", 2, "ミナは定規を捨てしまいました。", {9, 0}},
      {"item 7", {7}, 0, "Command2", -1, kept, {7}},
      {"item 30", {30}, 0, "Command2", -1, kept, {30}},
      {"slot 3 of 5", {1, 2, 5, 9, 10}, 2, "Command2", 3, "ミナは古い地図を捨てしまいました。", {1, 2, 9, 10, 0}},
      {"use an item", {7, 9}, 1, "Command1", -1, nothing, {7, 9}},
      {"use item 12", {12}, 0, "Command1", -1, "", {12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.st.itemBag.fill(0);
    for (size_t i = 0; i < c.bag.size(); ++i) g.st.itemBag(int(i) + 1) = int16(c.bag[i]);
    messages.clear();
    help.calls.clear();
    main.focus = QStringLiteral("Command3");
    choose(c.line, c.action);
    if (*c.message) readMessage();
    EXPECT_EQ(OpenItemBag(g), c.result);
    EXPECT_EQ(messages.join(u'/'), QString::fromUtf8(c.message));
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(g.st.itemBag(int(i) + 1), c.after[i]) << i + 1;
    EXPECT_EQ(g.st.itemBag(8), 0);
    if (c.result > 0) EXPECT_EQ(g.st.itemBag(0), c.bag[size_t(c.result - 1)]);
    const bool helpOpened = c.bag[size_t(c.line)] == 12 && std::string(c.action) == "Command1";
    EXPECT_EQ(help.calls.join(u','), helpOpened ? QStringLiteral("context 2000") : QString());
    if (helpOpened) EXPECT_EQ(main.focus, QStringLiteral("button1"));
  }
  EXPECT_TRUE(dialogs.unexpected.empty());

  // Cancelled: nothing happens.
  setBag(g.st.itemBag, {5});
  cancel();
  EXPECT_EQ(OpenItemBag(g), -1);
  EXPECT_EQ(g.st.itemBag(1), 5);
}

TEST_F(BagTest, FoodRestoresUpToTheLevelsMaximum) {
  struct Case {
    const char* name;
    int hp;
    std::vector<int> bag;
    int line;
    int hpAfter;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a drink", 30, {1, 13}, 0, 35, "ミナは      みずを飲んだ        体力が  5P回復した！"},
      {"a name of 8", 30, {2}, 0, 55, "ミナはスポーツドリンクを飲んだ        体力が 25P回復した！"},
      {"capped", 30, {3, 1, 2}, 0, 60, "ミナは ふしぎな泉の水を飲んだ        体力が 30P回復した！"},
      {"at full", 60, {1}, 0, 60, "ミナは      みずを飲んだ        体力が  0P回復した！"},
      {"eaten, from 1", 1, {13, 29}, 1, 60, "ミナは  王様のケーキを食べた        体力が 59P回復した！"},
      {"a sweet", 10, {1, 13}, 1, 16, "ミナは     あめ玉を食べた        体力が  6P回復した！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.st.foodBag.fill(0);
    for (size_t i = 0; i < c.bag.size(); ++i) g.st.foodBag(int(i) + 1) = int16(c.bag[i]);
    g.st.heroHp = int16(c.hp);
    messages.clear();
    choose(c.line, "Command1");
    readMessage();
    EXPECT_EQ(OpenFoodBag(g), c.line + 1);
    EXPECT_EQ(g.st.heroHp, c.hpAfter);
    EXPECT_EQ(g.st.MessageLines(1), QString::fromUtf8(c.message));
    EXPECT_EQ(g.st.foodBag(0), c.bag[size_t(c.line)]);
    std::vector<int> left = c.bag;
    left.erase(left.begin() + c.line);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(g.st.foodBag(i), i <= int(left.size()) ? left[size_t(i - 1)] : 0) << i;
    EXPECT_EQ(main.ctrl(QStringLiteral("Label2")).caption.section(u' ', 2, 2), QStringLiteral("：%1/60").arg(c.hpAfter));
  }
  EXPECT_TRUE(dialogs.unexpected.empty());
  EXPECT_EQ(bags.back(), QStringLiteral("みず,あめ玉"));
}

TEST_F(BagTest, StoppingOrCancellingEatsNothing) {
  setBag(g.st.foodBag, {1, 2});
  g.st.heroHp = 10;
  g.st.foodBag(0) = 7;
  main.ctrl(QStringLiteral("Label2")).caption.clear();
  dialogs.expect([](WindowModel& w) {
    EXPECT_EQ(w.ctrl(QStringLiteral("Command1")).caption, QStringLiteral("食べる"));
    EXPECT_EQ(w.ctrl(QStringLiteral("Command2")).caption, QStringLiteral("やめる"));
    w.onClick(QStringLiteral("List1"), 0);
    w.onClick(QStringLiteral("Command2"), -1);
    w.onClick(QStringLiteral("Command4"), -1);
  });
  EXPECT_EQ(OpenFoodBag(g), 0);
  cancel();
  EXPECT_EQ(OpenFoodBag(g), 0);
  EXPECT_EQ(g.st.heroHp, 10);
  EXPECT_EQ(g.st.foodBag(1), 1);
  EXPECT_EQ(g.st.foodBag(0), 7);
  EXPECT_EQ(main.ctrl(QStringLiteral("Label2")).caption, QStringLiteral(" 体力 ：10/60 所持金：0G"));
  EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(BagTest, WhereTheWindowStands) {
  main.left = 1500;
  main.top = 300;
  QRect at;
  auto record = [&](WindowModel& w) {
    at = QRect(w.left, w.top, w.width, w.height);
    w.onClick(QStringLiteral("Command5"), -1);
  };
  dialogs.expect(record);
  OpenItemBag(g);
  EXPECT_EQ(at, QRect(1500 + (9660 - 3375) / 2, 300 + (7275 - 3180) / 2, 3495, 3630));
  dialogs.expect(record);
  OpenFoodBag(g);
  EXPECT_EQ(at, QRect(1500 + 2250, 300 + 1470, 3375, 3180));
  // From a battle: the lower right corner 20 twips inside the given point.
  g.bagAnchorRight = 12000;
  g.bagAnchorBottom = 8000;
  dialogs.expect(record);
  OpenFoodBag(g);
  EXPECT_EQ(at, QRect(12000 - 3375 - 20, 8000 - 3180 - 20, 3375, 3180));
}

// The F and I keys and the two buttons: the map stands still and no monster comes while the
// bag is open; the buttons give the focus back to the arrows, the keys leave it.
TEST_F(BagTest, KeysAndButtonsOpenTheBags) {
  struct Case {
    const char* name;
    int key;  // 0: the button
    const char* button;
    const char* firstAction;  // caption of Command1 in the window
    const char* focusAfter;
  };
  const std::vector<Case> cases = {
      {"F", 70, "", "食べる", "Command6"}, {"f", 102, "", "食べる", "Command6"}, {"katakana ha", 202, "", "食べる", "Command6"},
      {"I", 73, "", "使う", "Command6"},   {"i", 105, "", "使う", "Command6"},   {"katakana ni", 198, "", "使う", "Command6"},
      {"食べ物", 0, "Command2", "食べる", "button1"}, {"持ち物", 0, "Command3", "使う", "button1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.st.commandBusy = 0;
    g.st.animationPaused = 0;
    g.st.keyReady = -1;
    main.focus = QStringLiteral("Command6");
    int busy = 0, paused = 0;
    QString caption;
    dialogs.expect([&](WindowModel& w) {
      busy = g.st.commandBusy;
      paused = g.st.animationPaused;
      caption = w.ctrl(QStringLiteral("Command1")).caption;
      w.onClick(QStringLiteral("Command5"), -1);
    });
    if (c.key) EXPECT_TRUE(HandleMapKey(g, c.key));
    else EXPECT_TRUE(HandleMapClick(g, QString::fromLatin1(c.button)));
    EXPECT_EQ(caption, QString::fromUtf8(c.firstAction));
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(paused, -1);
    EXPECT_EQ(g.st.commandBusy, 0);
    EXPECT_EQ(main.focus, QString::fromLatin1(c.focusAfter));
  }
  EXPECT_TRUE(dialogs.unexpected.empty());
}

}  // namespace
