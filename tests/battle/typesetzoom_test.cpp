// The battle window shows the engine's picture of the problem and the answer scaled by a whole
// number: every pixel of a box is a pixel of the engine's canvas, nothing is cut off.
#include <gtest/gtest.h>

#include <memory>

#include "battle/typeset.h"
#include "battle/typesetzoom.h"
#include "shell/game.h"

namespace {

const QChar kCR(13);

std::unique_ptr<Game> GameWithShippedGlyphs() {
  auto g = std::make_unique<Game>();
  g->sheets.glyphs = QImage(QStringLiteral(TALORIX_GAME_DIR "/GRA3/glyphs.png"));
  for (int i = 0; i <= 40; ++i) {
    g->st.glyphSheetCol(i) = int16_t(i);
    g->st.glyphSheetRow(i) = 0;
  }
  return g;
}

void ShowTypesetProblem(Game& g, const QString& codes) {
  GameState& st = g.st;
  st.mapMonsterGroups(1) = QStringLiteral("1");
  st.battleGroup = 1;
  st.battleProblem = 1;
  st.problemPart1(2, 1, 1) = QStringLiteral("つぎの計算をしよう。");
  st.problemPart2(1, 1, 1) = codes + kCR;
  st.problemPart2(2, 1, 1) = QStringLiteral("plain");
  ShowProblem(g);
}

bool ink(QRgb px) { return (px & 0xFFFFFFu) != 0; }

// `shown` is `engine` scaled by view.zoom and moved by view.offset, black elsewhere, and every
// ink pixel of `engine` lies inside it.
::testing::AssertionResult ScaledCopy(const QImage& engine, const QImage& shown, const TypesetView& v) {
  if (v.zoom < 1) return ::testing::AssertionFailure() << "zoom " << v.zoom;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const int dx = x - v.offset.x(), dy = y - v.offset.y();
      const bool inside = dx >= 0 && dy >= 0 && dx / v.zoom < engine.width() && dy / v.zoom < engine.height();
      const QRgb want = inside ? engine.pixel(dx / v.zoom, dy / v.zoom) : qRgb(0, 0, 0);
      if ((shown.pixel(x, y) | 0xFF000000u) != (want | 0xFF000000u))
        return ::testing::AssertionFailure() << "box pixel (" << x << ", " << y << ") is not engine pixel ("
                                             << dx / v.zoom << ", " << dy / v.zoom << ")";
    }
  for (int y = 0; y < engine.height(); ++y)
    for (int x = 0; x < engine.width(); ++x) {
      if (!ink(engine.pixel(x, y))) continue;
      const int bx = x * v.zoom + v.offset.x(), by = y * v.zoom + v.offset.y();
      if (bx < 0 || by < 0 || bx + v.zoom > shown.width() || by + v.zoom > shown.height())
        return ::testing::AssertionFailure() << "ink at engine pixel (" << x << ", " << y << ") falls outside the box";
    }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(TypesetZoom, TheProblemIsTheEnginesPictureScaledByAWholeNumber) {
  struct Case {
    const char* codes;
    int zoomAtScale[3];  // window scale 1, 2, 3
  } cases[] = {
      {"(-3)+(-5)=", {2, 4, 6}},
      {"-k10k7k+k5k3k=", {2, 4, 6}},  // fractions use the whole line's rows
      {"r2r+r8r=", {2, 4, 6}},
      {"x2j-5x+6=0", {2, 4, 6}},
      {"k2kx+1k-k3kx-2k", {2, 4, 6}},
      {"x+y=5[x-y=1", {1, 2, 3}},  // a pair of equations takes two lines
      {"2x+3y=12[k3kxk-k2kyk=1", {1, 2, 3}},
      {"12345678901234567890=", {2, 4, 6}},
      {"123456789012345678901234567", {1, 3, 4}},  // a full row: the width decides
  };
  for (const Case& c : cases) {
    auto g = GameWithShippedGlyphs();
    ShowTypesetProblem(*g, QString::fromLatin1(c.codes));
    ASSERT_TRUE(g->battle.pracg2Visible) << c.codes;
    for (int scale = 1; scale <= 3; ++scale) {
      const TypesetView v = BattleTypesetView(*g, 2, scale);
      const QImage shown = BattleTypesetPicture(*g, 2, scale);
      EXPECT_EQ(shown.size(), QSize(369 * scale, 81 * scale));
      EXPECT_EQ(v.zoom, c.zoomAtScale[scale - 1]) << c.codes << " at scale " << scale;
      EXPECT_TRUE(ScaledCopy(g->battle.pracg2.screen, shown, v)) << c.codes << " at scale " << scale;
    }
  }
}

// A minus before a fraction lies level with its bar (row 18, or 19 when the numerator is the
// shorter part), a few engine pixels to its left. Zoomed, both keep their lengths and the black
// gap between them grows with the zoom: they never merge into one line.
TEST(TypesetZoom, MinusAndFractionBarStayApart) {
  for (const char* codes : {"-k10k7k", "-k7k10k"}) {
    auto g = GameWithShippedGlyphs();
    ShowTypesetProblem(*g, QString::fromLatin1(codes));
    const QImage& engine = g->battle.pracg2.screen;
    // Columns with ink on the rows of the bar: the minus, a gap, the bar.
    QString axis;
    for (int x = 0; x < engine.width(); ++x) axis += ink(engine.pixel(x, 18)) || ink(engine.pixel(x, 19)) ? u'#' : u'.';
    const qsizetype minusAt = axis.indexOf(u'#'), minusEnd = axis.indexOf(u'.', minusAt);
    const qsizetype barAt = axis.indexOf(u'#', minusEnd);
    ASSERT_GE(minusAt, 0) << codes;
    ASSERT_GE(barAt - minusEnd, 3) << codes << ": " << axis.toStdString();
    for (int scale = 1; scale <= 3; ++scale) {
      const TypesetView v = BattleTypesetView(*g, 2, scale);
      const QImage shown = BattleTypesetPicture(*g, 2, scale);
      QString zoomed;
      for (int x = 0; x < shown.width(); ++x) {
        bool any = false;
        for (int y = 18 * v.zoom + v.offset.y(); y < 20 * v.zoom + v.offset.y(); ++y) any = any || ink(shown.pixel(x, y));
        zoomed += any ? u'#' : u'.';
      }
      const QString minus(int(minusEnd - minusAt) * v.zoom, u'#');
      const QString gap(int(barAt - minusEnd) * v.zoom, u'.');
      EXPECT_TRUE(zoomed.contains(u'.' + minus + gap + u'#')) << codes << " at scale " << scale << ": " << zoomed.toStdString();
    }
  }
}

TEST(TypesetZoom, TheAnswerGrowsLikeAProblemLineAndShrinksOnlyWhenItMust) {
  struct Case {
    const char* typed;
    int zoomAtScale[3];
  } cases[] = {
      {"", {2, 4, 6}},               // the cursor alone
      {"x=3", {2, 4, 6}},            // the answer box would allow 5 at scale 2: kept to a line's 4
      {"-k10k7k", {2, 4, 6}},        // a fraction does not change the size
      {"x=3[y=-1", {1, 2, 3}},       // a second line does
      {"123456789012345678", {1, 3, 5}},  // too long for the box at the line's zoom
  };
  for (const Case& c : cases) {
    auto g = GameWithShippedGlyphs();
    TypesetCode(*g, kCR, 3);
    TypesetCode(*g, QChar(), 3);  // the cursor, as answer entry opens
    for (QChar code : QString::fromLatin1(c.typed)) TypesetCode(*g, code, 3);
    for (int scale = 1; scale <= 3; ++scale) {
      const TypesetView v = BattleTypesetView(*g, 3, scale);
      const QImage shown = BattleTypesetPicture(*g, 3, scale);
      EXPECT_EQ(shown.size(), QSize(281 * scale, 89 * scale));
      EXPECT_EQ(v.zoom, c.zoomAtScale[scale - 1]) << c.typed << " at scale " << scale;
      EXPECT_TRUE(ScaledCopy(g->battle.kaitouw.screen, shown, v)) << c.typed << " at scale " << scale;
    }
  }
}
