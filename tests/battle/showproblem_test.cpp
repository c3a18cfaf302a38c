#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

#include "battle/authoring.h"
#include "battle/problembank.h"
#include "battle/typeset.h"
#include "battle_support.h"
#include "shell/game.h"

using namespace battletest;

namespace {

const QString CR(QChar(13));

// A monster sheet whose cell (c, r) is filled with a colour of its own.
QImage MonsterSheet() {
  QImage im(512, 128, QImage::Format_RGB32);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 16; ++c)
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) im.setPixel(32 * c + x, 32 * r + y, qRgb(10 * c, 50 * r, 7));
  return im;
}

}  // namespace

TEST(ShowProblem, PortraitPlainAndTypesetParts) {
  auto g = NewGameWithGlyphs();
  GameState& st = g->st;
  g->sheets.monsters = MonsterSheet();
  st.monsterSheetCol(12) = 5;
  st.monsterSheetRow(12) = 2;
  st.mapMonsterGroups(3) = "12";
  st.battleGroup = 3;
  st.battleProblem = 4;
  st.problemPart1(2, 4, 3) = QStringLiteral("計算しよう");
  st.problemPart2(1, 4, 3) = "3+4=" + CR;
  st.problemPart2(2, 4, 3) = QStringLiteral("typeset wins");
  // Left over from an entry that was never ended (a time-out during entry, then a flight).
  TypesetCode(*g, "9", 3);
  TypesetCode(*g, "k", 3);
  TypesetCode(*g, "9", 1);
  g->battle.pract2 = "old";

  ShowProblem(*g);
  const BattleCanvases& b = g->battle;
  EXPECT_EQ(b.mp.backing.pixel(0, 0), qRgb(50, 100, 7));
  EXPECT_EQ(b.mp.screen.pixel(31, 31), qRgb(50, 100, 7));
  EXPECT_FALSE(b.pracg1Visible);
  EXPECT_TRUE(b.pract1Visible);
  EXPECT_EQ(b.pract1, QStringLiteral("計算しよう"));
  EXPECT_TRUE(b.pracg2Visible);
  EXPECT_FALSE(b.pract2Visible);
  EXPECT_EQ(b.pract2, "");
  EXPECT_TRUE(SamePicture(b.pracg1.backing, Picture(369, 49).image()));
  // glyphs from column 0, no cursor left behind
  EXPECT_TRUE(SamePicture(b.pracg2.backing,
                          Picture(369, 81).glyph(3, 24, 10).glyph(10, 32, 10).glyph(4, 40, 10).glyph(25, 48, 10).image()));
  EXPECT_EQ(g->typeset.codeText, "");

  // A problem with an empty part changes nothing.
  st.battleProblem = 5;
  st.problemPart1(2, 5, 3) = "only the upper part";
  g->battle.pract1 = "kept";
  ShowProblem(*g);
  EXPECT_EQ(g->battle.pract1, "kept");
  EXPECT_TRUE(g->battle.pracg2Visible);
}

// While the last master poses his problems, the portrait is his, not his group's monster.
TEST(ShowProblem, TheLastMasterShowsHimself) {
  auto g = NewGameWithGlyphs();
  GameState& st = g->st;
  g->sheets.monsters = MonsterSheet();
  g->sheets.master = QImage(32, 32, QImage::Format_ARGB32);
  g->sheets.master.fill(Qt::transparent);
  g->sheets.master.setPixel(16, 16, qRgb(200, 100, 50));
  st.monsterSheetCol(41) = 8;
  st.monsterSheetRow(41) = 2;
  st.mapMonsterGroups(4) = "41";
  st.battleGroup = 4;
  st.battleProblem = 6;
  st.problemPart1(2, 6, 4) = QStringLiteral("最後の問題");
  st.problemPart2(1, 6, 4) = "1+1=" + CR;
  ShowProblem(*g);
  EXPECT_EQ(g->battle.mp.backing.pixel(16, 16), qRgb(80, 100, 7));  // a monster of the sheet
  g->finalProblem = 1;
  ShowProblem(*g);
  for (const QImage* im : {&g->battle.mp.screen, &g->battle.mp.backing}) {
    EXPECT_EQ(im->pixel(16, 16), qRgb(200, 100, 50));
    EXPECT_EQ(im->pixel(0, 0), qRgb(0, 0, 0));  // on black
  }
}

TEST(Authoring, TypesetToPngShowsWhatTheEngineKeeps) {
  QTemporaryDir dir;
  QString text;
  QTextStream out(&text);
  ASSERT_EQ(TypesetToPng(TALORIX_GAME_DIR, QStringLiteral("x2j+12\\b3"), dir.filePath("a.png"), out), 0) << text.toStdString();
  EXPECT_EQ(QImage(dir.filePath("a.png")).size(), QSize(281, 89));
  ASSERT_EQ(TypesetToPng(TALORIX_GAME_DIR, QStringLiteral("k3k2k\\r"), dir.filePath("b.png"), out), 0);
  ASSERT_EQ(TypesetToPng(TALORIX_GAME_DIR, QStringLiteral("\\r"), dir.filePath("c.png"), out), 0);
  out.flush();
  EXPECT_EQ(text, "x2j+13\nk3k2k\n\\r\n");
  EXPECT_EQ(TypesetToPng(dir.path(), QStringLiteral("1"), dir.filePath("d.png"), out), 1);  // no glyph sheet there
}

TEST(Authoring, RenderBankWritesOnePicturePerProblem) {
  QTemporaryDir dir;
  QString bank;
  for (int i = 0; i < 10; ++i) bank += QStringLiteral("m\ntたしざん\np\ng3+4=\na\n30,5,10,8\n7,-1,正解\n8,2,おしい\n\n");
  WriteGameFile(dir.filePath("MON7.DAT"), bank);
  QString text;
  QTextStream out(&text);
  ASSERT_EQ(RenderBank(TALORIX_GAME_DIR, dir.filePath("MON7.DAT"), dir.filePath("out"), out), 0) << text.toStdString();
  EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files).size(), 10);
  const QImage pic(dir.filePath("out/MON7_01.png"));
  EXPECT_EQ(pic.width(), 640);
  EXPECT_GT(pic.height(), 89 * 2);

  // A bank with faults is still drawn, and the faults are named.
  WriteGameFile(dir.filePath("MON8.DAT"), QStringLiteral("m\ntたしざん\np\ng3+4=\na\n30,5,10,8\nkk,-1,x\n\n"));
  QString text8;
  QTextStream out8(&text8);
  EXPECT_EQ(RenderBank(TALORIX_GAME_DIR, dir.filePath("MON8.DAT"), dir.filePath("out8"), out8), 1);
  out8.flush();
  EXPECT_TRUE(text8.contains(QStringLiteral("MON8.DAT:7:"))) << text8.toStdString();
  EXPECT_TRUE(QFile::exists(dir.filePath("out8/MON8_01.png")));
}
