/*
 * Tests the message window: wrapping a line into rows of fourteen characters, paging through
 * message lines one press at a time, yes/no questions with their replies, the quit question in
 * ending mode, replacing the hero mark, and signs and people speaking from map entries. The
 * fixture writes map 301 with its entries and enters it before each test. Each test first queues a
 * handler with dialogs.expect and then makes the call that opens the window, because the handler
 * runs while the window is shown modally. After the window closes, the test checks the sounds, the
 * answers and the redrawn map.
 */
#include "events/message.h"

#include "../world/world_fixture.h"
#include "events/speech.h"
#include "world/mapfile.h"

namespace {

// Each case pairs a line with the rows wrap must give. An empty line gives one empty row, exactly
// fourteen characters stay one row, fifteen give 14 + 1, and 14 + 14 + 2 give three rows. The
// ASCII letters "ab" count one character each.
TEST(MessageWrap, FourteenCharactersARow) {
  const QString fourteen = QStringLiteral("あいうえおかきくけこさしすせ");
  const std::vector<std::pair<QString, QStringList>> cases = {
      {QString(), {QString()}},
      {fourteen, {fourteen}},
      {fourteen + QStringLiteral("そ"), {fourteen, QStringLiteral("そ")}},
      {fourteen + fourteen + QStringLiteral("ab"), {fourteen, fourteen, QStringLiteral("ab")}},
  };
  // The line size is streamed so that a failing case names its length.
  for (const auto& [line, rows] : cases) EXPECT_EQ(MessageWindow::wrap(line), rows) << line.size();
}

class MessageTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    MapText m;
    // The entries come in pairs: a data string, then its path. The two "3" entries carry
    // conditions, which SignsAndPeopleSpeak tests: "/100/4/" chooses between its texts by gold and
    // by holding item 4, and a leading "?" makes the first text a question whose reply is the
    // first or the second part of the next text.
    m.entries = QStringList{"\"6\",\"ようこそ*の村へ*\",\"\"", MapText::path(8, 2), "\"0\",0,0,0,0,0,0,0,0",
                            MapText::path(0, 0), "\"3\",\"/100/4/まだだね+がんばれ\",\"金持ちだ+すごい\"",
                            MapText::path(9, 2), "\"3\",\"?元気かい\",\"よかった+お大事に\"", MapText::path(10, 2)};
    writeMap(QStringLiteral("301"), m);
    g.st.mapId = QStringLiteral("301");
    g.st.heroCol = 4;
    g.st.heroRow = 6;
    g.st.heroName = QStringLiteral("ゆう");
    EnterMap(g);
  }
  // The rows of the "mado" control are the page the window shows at that moment.
  QStringList rowsOf(WindowModel& w) { return w.ctrl(QStringLiteral("mado")).rows; }
  // Visibility decides which buttons a player can use: "push" pages or closes, and "hai"/"iie"
  // answer a question.
  bool shownButton(WindowModel& w, const char* name) { return w.ctrl(QString::fromLatin1(name)).visible; }
};

TEST_F(MessageTest, PagesOneLineAPressWithEffectSixteen) {
  g.st.MessageLines(1) = QStringLiteral("一");
  g.st.MessageLines(2) = QString();
  g.st.MessageLines(3) = QStringLiteral("あいうえおかきくけこさしすせそ");
  QStringList effects;
  dialogs.expect([&](WindowModel& w) {
    effects << g.st.lastEffect;  // loading plays 16
    EXPECT_EQ(w.caption, QStringLiteral("メッセージ"));
    // The expected position is worked out from 3615 x 2925 against the 9660 x 7275 main window,
    // not from the width and height checked above.
    EXPECT_EQ(w.width, 3735);
    EXPECT_EQ(w.height, 3330);
    EXPECT_EQ(w.left, (9660 - 3615) / 2);
    EXPECT_EQ(w.top, (7275 - 2925) / 2);
    EXPECT_TRUE(shownButton(w, "push"));
    EXPECT_FALSE(shownButton(w, "hai"));
    EXPECT_EQ(rowsOf(w), QStringList{QStringLiteral("一")});
    for (int press = 0; press < 3; ++press) {
      g.st.lastEffect.clear();
      w.onClick(QStringLiteral("push"), 0);
      effects << g.st.lastEffect;
    }
    EXPECT_TRUE(w.closed);
  });
  // The screen is blackened first, so the tile and sprite colours checked afterwards prove that
  // ShowMessage redrew the map.
  g.map.screen.fill(Qt::black);
  ShowMessage(g, 3);
  EXPECT_EQ(effects, (QStringList{"16", "16", "16", ""}));  // the closing press plays nothing
  EXPECT_EQ(dialogs.shown, std::vector<QString>{QStringLiteral("textw")});
  // The map is back.
  EXPECT_EQ(middle(g.map.screen, 20, 12), DrawnTile(1));
  EXPECT_EQ(middle(g.map.screen, 8, 2), SpriteColour(25));
  // prevCol matches the hero column 4 set in SetUp.
  EXPECT_EQ(g.st.prevCol, 4);
}

TEST_F(MessageTest, RowsOfEachPage) {
  g.st.MessageLines(1) = QStringLiteral("あいうえおかきくけこさしすせそ");
  g.st.MessageLines(2) = QString();
  dialogs.expect([&](WindowModel& w) {
    // A fifteen-character first line gives two rows on the first page.
    EXPECT_EQ(rowsOf(w), (QStringList{QStringLiteral("あいうえおかきくけこさしすせ"), QStringLiteral("そ")}));
    w.onClick(QStringLiteral("push"), 0);
    EXPECT_EQ(rowsOf(w).size(), 3);
    EXPECT_EQ(rowsOf(w).last(), QString());
    w.onClick(QStringLiteral("hai"), 0);  // hidden: nothing
    EXPECT_FALSE(w.closed);
    w.onClick(QStringLiteral("push"), 0);
  });
  ShowMessage(g, 2, QStringLiteral("会話"));
  // The handler's final push closed the window, so no window is left open.
  EXPECT_TRUE(dialogs.unclosed.empty());
}

TEST_F(MessageTest, YesAndNo) {
  for (bool yes : {true, false}) {
    g.st.MessageLines(1) = QStringLiteral("泊まりますか？");
    g.st.MessageLines(9) = QStringLiteral("おやすみなさい");
    g.st.MessageLines(10) = QStringLiteral("またどうぞ");
    // The answer is preset to the opposite of what the click stores (yes stores 1, no stores 0),
    // so the check at the end proves the click wrote it.
    g.st.yesNoAnswer = yes ? 0 : 1;
    dialogs.expect([&](WindowModel& w) {
      EXPECT_TRUE(shownButton(w, "hai"));
      EXPECT_TRUE(shownButton(w, "iie"));
      EXPECT_FALSE(shownButton(w, "push"));
      w.onClick(QStringLiteral("push"), 0);  // cannot be closed without an answer
      EXPECT_FALSE(w.closed);
      g.st.lastEffect.clear();
      w.onClick(yes ? QStringLiteral("hai") : QStringLiteral("iie"), 0);
      EXPECT_EQ(g.st.lastEffect, QStringLiteral("16"));
      EXPECT_EQ(g.st.yesNoAnswer, yes ? 1 : 0);
      EXPECT_FALSE(shownButton(w, "hai"));
      EXPECT_TRUE(shownButton(w, "push"));
      EXPECT_EQ(rowsOf(w).last(), yes ? QStringLiteral("おやすみなさい") : QStringLiteral("またどうぞ"));
      w.onClick(QStringLiteral("push"), 0);
      EXPECT_TRUE(w.closed);
    });
    g.map.screen.fill(Qt::black);
    AskYesNo(g, 1);
    EXPECT_EQ(middle(g.map.screen, 20, 12), qRgb(0, 0, 0));  // no redraw after a question
  }
}

TEST_F(MessageTest, InEndingModeOnlyTheQuitQuestionsYesEndsTheGame) {
  // While endingMode is set, only a yes to a question asked with the fourth argument true ends the
  // game. quitStatus -1 means the program is still running.
  g.st.endingMode = 1;
  // An earlier yes to some other question does not end the game at the next PUSH.
  g.st.MessageLines(1) = QStringLiteral("持っていく？");
  dialogs.expect([](WindowModel& w) {
    w.onClick(QStringLiteral("hai"), 0);
    w.onClick(QStringLiteral("push"), 0);
  });
  AskYesNo(g, 1);
  g.st.MessageLines(1) = QStringLiteral("やあ");
  dialogs.expect([](WindowModel& w) { w.onClick(QStringLiteral("push"), 0); });
  ShowMessage(g, 1);
  EXPECT_EQ(quitStatus, -1);
  EXPECT_TRUE(help.calls.isEmpty());

  // "いいえ" to the quit question leaves the game running.
  dialogs.expect([](WindowModel& w) {
    w.onClick(QStringLiteral("iie"), 0);
    w.onClick(QStringLiteral("push"), 0);
  });
  AskYesNo(g, 1, QString(), true);
  EXPECT_EQ(quitStatus, -1);

  // "はい" to it: the PUSH that closes the reply ends the program.
  dialogs.expect([](WindowModel& w) {
    w.onClick(QStringLiteral("hai"), 0);
    w.onClick(QStringLiteral("push"), 0);
  });
  AskYesNo(g, 1, QString(), true);
  EXPECT_EQ(quitStatus, 0);
  EXPECT_EQ(help.calls, QStringList{QStringLiteral("quit")});
}

TEST_F(MessageTest, HeroMark) {
  // Only the first "*" becomes the hero name, and text without a mark is returned as it is.
  EXPECT_EQ(ReplaceHeroMark(g, QStringLiteral("*と*")), QStringLiteral("ゆうと*"));
  EXPECT_EQ(ReplaceHeroMark(g, QStringLiteral("なし")), QStringLiteral("なし"));
}

// A sign speaks two pages, the second empty; only the first "*" is the hero.
TEST_F(MessageTest, SignsAndPeopleSpeak) {
  QStringList seen;
  // The handler clicks "hai" while it is shown and "push" otherwise. While the window stays open,
  // it overwrites the last entry, so each window leaves only its final page in seen.
  auto record = [&](WindowModel& w) {
    seen << w.caption + u':' + rowsOf(w).join(u'|');
    while (!w.closed) {
      if (w.ctrl(QStringLiteral("hai")).visible) w.onClick(QStringLiteral("hai"), 0);
      else w.onClick(QStringLiteral("push"), 0);
      if (!w.closed) seen.last() = w.caption + u':' + rowsOf(w).join(u'|');
    }
  };
  for (int i = 0; i < 3; ++i) dialogs.expect(record);
  SpeakEvent(g, 1);
  g.st.heroGold = 100;  // "/100/": exactly 100 is not more than 100
  SpeakEvent(g, 2);
  SpeakEvent(g, 3);
  EXPECT_EQ(seen, (QStringList{QStringLiteral("看板:ようこそゆうの村へ*|"), QStringLiteral("会話:まだだね|がんばれ"),
                               QStringLiteral("会話:元気かい|よかった")}));

  // Holding B (item 4) wins over the gold condition; empty slots hold item 0.
  g.st.itemNames(4) = QStringLiteral("どうのかぎ");
  g.st.itemBag(3) = 4;
  g.st.heroGold = 5000;
  seen.clear();
  dialogs.expect(record);
  SpeakEvent(g, 2);
  // The item name is padded with blanks to eight characters before the rest of the text.
  EXPECT_EQ(seen, QStringList{QStringLiteral("会話:どうのかぎ   をてにいれた|のなら、先を急いで！")});
  // An empty slot holds 0, so clearing slot 3 lets the gold condition decide again. With 5000 gold
  // it picks the second text.
  g.st.itemBag(3) = 0;
  seen.clear();
  dialogs.expect(record);
  SpeakEvent(g, 2);
  EXPECT_EQ(seen, QStringList{QStringLiteral("会話:金持ちだ|すごい")});
}

}  // namespace
