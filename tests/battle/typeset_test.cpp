#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "battle/typeset.h"
#include "battle_support.h"
#include "shell/game.h"

using namespace battletest;

namespace {

constexpr int kCursor = glyph::kCursor;
const QString BS(QChar(8));
const QString CR(QChar(13));

std::unique_ptr<Game> NewGame() { return NewGameWithGlyphs(); }

const QImage& Answer(Game& g) { return TypesetCanvas(g, 3).screen; }

struct LayoutCase {
  QString codes;
  QString kept;
  std::function<void(Picture&)> paint;
};

void CheckLayouts(const std::vector<LayoutCase>& cases) {
  for (const LayoutCase& c : cases) {
    auto g = NewGame();
    const QString kept = Type(*g, c.codes);
    QString shown = c.codes;
    shown.replace(BS, QStringLiteral("\\b"));
    EXPECT_EQ(kept, c.kept) << shown.toStdString();
    Picture p;
    c.paint(p);
    EXPECT_TRUE(SamePicture(Answer(*g), p.image())) << shown.toStdString();
    EXPECT_EQ(TypesetCanvas(*g, 3).backing, TypesetCanvas(*g, 3).screen) << shown.toStdString();
  }
}

}  // namespace

TEST(Typeset, FractionsPutTheDenominatorFirstAndCentreTheShorterPart) {
  CheckLayouts({
      {"k3k2k", "k3k2k", [](Picture& p) { p.glyph(3, 24, 20).glyph(2, 24, 1).bar(26, 36, 18).glyph(kCursor, 32, 10); }},
      // numerator shorter: moved 4 px right, bar on row 19, insertion point after the 12
      {"k12k5k", "k12k5k",
       [](Picture& p) { p.glyph(1, 24, 20).glyph(2, 32, 20).glyph(5, 28, 1).bar(28, 44, 19).glyph(kCursor, 40, 10); }},
      // denominator shorter: moved 4 px right, bar on row 18 starting 4 px in
      {"k5k12k", "k5k12k",
       [](Picture& p) { p.glyph(5, 28, 20).glyph(1, 24, 1).glyph(2, 32, 1).bar(28, 44, 18).glyph(kCursor, 40, 10); }},
      {"k1234k5k", "k1234k5k",
       [](Picture& p) {
         for (int i = 0; i < 4; ++i) p.glyph(1 + i, 24 + 8 * i, 20);
         p.glyph(5, 36, 1).bar(28, 60, 19).glyph(kCursor, 56, 10);
       }},
      {"2k3k1k", "2k3k1k",
       [](Picture& p) { p.glyph(2, 24, 10).glyph(3, 32, 20).glyph(1, 32, 1).bar(34, 44, 18).glyph(kCursor, 40, 10); }},
      {"kk", "k", [](Picture& p) { p.glyph(kCursor, 24, 20); }},
      {"k3kk", "k3k", [](Picture& p) { p.glyph(3, 24, 20).glyph(kCursor, 24, 1); }},
      // a root in a centred part: its bar ends at the radicand's last cell
      {"k12345kr2rk", "k12345kr2rk",
       [](Picture& p) {
         for (int i = 0; i < 5; ++i) p.glyph(1 + i, 24 + 8 * i, 20);
         p.glyph(19, 36, 1).glyph(2, 44, 1).bar(44, 52, 1).bar(28, 68, 19).glyph(kCursor, 64, 10);
       }},
  });
}

TEST(Typeset, PowersRootsAndTheSystemBracket) {
  CheckLayouts({
      {"x2j", "x2j", [](Picture& p) { p.glyph(20, 24, 10).glyph(26, 32, 10).glyph(kCursor, 40, 10); }},
      {"y4j", "y4j", [](Picture& p) { p.glyph(21, 24, 10).glyph(28, 32, 10).glyph(kCursor, 40, 10); }},
      {"1j", "1", [](Picture& p) { p.glyph(1, 24, 10).glyph(kCursor, 32, 10); }},
      {"5j", "5", [](Picture& p) { p.glyph(5, 24, 10).glyph(kCursor, 32, 10); }},
      {"xj", "x", [](Picture& p) { p.glyph(20, 24, 10).glyph(kCursor, 32, 10); }},
      {"x2jj", "x2j", [](Picture& p) { p.glyph(20, 24, 10).glyph(26, 32, 10).glyph(kCursor, 40, 10); }},
      // the bar runs from the 2's cell to 4 px into the next, where the cursor then stands
      {"r2r", "r2r", [](Picture& p) { p.glyph(19, 24, 10).glyph(2, 32, 10).bar(32, 44, 10).glyph(kCursor, 40, 10); }},
      {"rr", "r", [](Picture& p) { p.glyph(19, 24, 10).glyph(kCursor, 32, 10); }},
      {"x=1[y=2", "x=1[y=2",
       [](Picture& p) {
         p.glyph(20, 24, 10).glyph(25, 32, 10).glyph(1, 40, 10);
         p.glyph(17, 8, 21).glyph(18, 8, 38);
         p.glyph(21, 24, 46).glyph(25, 32, 46).glyph(2, 40, 46).glyph(kCursor, 48, 46);
       }},
      {"x[k1k2k", "x[k1k2k",
       [](Picture& p) {
         p.glyph(20, 24, 10).glyph(17, 8, 21).glyph(18, 8, 38);
         p.glyph(1, 24, 56).glyph(2, 24, 37).bar(26, 36, 54).glyph(kCursor, 32, 46);
       }},
      // one bracket only, none inside a root or a fraction
      {"x[y[", "x[y", [](Picture& p) {
         p.glyph(20, 24, 10).glyph(17, 8, 21).glyph(18, 8, 38).glyph(21, 24, 46).glyph(kCursor, 32, 46);
       }},
      {"r1[", "r1", [](Picture& p) { p.glyph(19, 24, 10).glyph(1, 32, 10).glyph(kCursor, 40, 10); }},
      {"k1[", "k1", [](Picture& p) { p.glyph(1, 24, 20).glyph(kCursor, 32, 20); }},
      // no fraction under a root: its bar would run through the numerator
      {"r1k", "r1", [](Picture& p) { p.glyph(19, 24, 10).glyph(1, 32, 10).glyph(kCursor, 40, 10); }},
      {"kr1k", "kr1", [](Picture& p) { p.glyph(19, 24, 20).glyph(1, 32, 20).glyph(kCursor, 40, 20); }},
      // outside the alphabet: nothing drawn, nothing kept
      {"Xq 7", "7", [](Picture& p) { p.glyph(7, 24, 10).glyph(kCursor, 32, 10); }},
  });
}

TEST(Typeset, ColumnLimitKeepsTwentySevenGlyphs) {
  const QString digits = QStringLiteral("1234567890123456789012345678");
  CheckLayouts({
      {digits, digits.left(27),
       [](Picture& p) {
         for (int i = 0; i < 27; ++i) p.glyph((i + 1) % 10, 24 + 8 * i, 10);
         p.glyph(kCursor, 240, 10);  // covers the refused 28th
       }},
      // a radical in the last column would leave nothing for the limit to take back
      {digits.left(27) + "r", digits.left(27),
       [](Picture& p) {
         for (int i = 0; i < 27; ++i) p.glyph((i + 1) % 10, 24 + 8 * i, 10);
         p.glyph(kCursor, 240, 10);
       }},
  });
}

TEST(Typeset, BackspaceUndoesEachStructure) {
  CheckLayouts({
      {"x2j" + BS, "x", [](Picture& p) { p.glyph(20, 24, 10).glyph(kCursor, 32, 10); }},
      {"x=1[y=2" + BS + BS + BS, "x=1[",
       [](Picture& p) {
         p.glyph(20, 24, 10).glyph(25, 32, 10).glyph(1, 40, 10);
         p.glyph(17, 8, 21).glyph(18, 8, 38).glyph(kCursor, 24, 46);
       }},
      {"x=1[y=2" + BS + BS + BS + BS, "x=1",
       [](Picture& p) { p.glyph(20, 24, 10).glyph(25, 32, 10).glyph(1, 40, 10).glyph(kCursor, 48, 10); }},
      {BS + BS, "", [](Picture& p) { p.glyph(kCursor, 24, 10); }},
  });

  // Typing more and backspacing it again gives the picture of the shorter entry.
  const std::pair<QString, QString> cases[] = {
      {"", "k3k2k"}, {"", "k12k5k"}, {"k12", "k"}, {"k12k", "5k"}, {"k5k12", "k"}, {"k5k1", "2k"},
      {"x", "2j"}, {"x=", "r2r"}, {"r2", "r"}, {"r", "2r+3"}, {"x=1", "[y=2"}, {"x=1[y", "=k3k2k"},
      {"k123k", "45k"}, {"x", "k1k2k+kr3rk4k"}, {"12345678901234567890123456", "r"}, {"", "r5rk1k2kn3j"},
      {"k2r5r", "kxk"}, {"2", "3j4j"}, {"", "1234567890123456789012345678"}, {"k1k2k+k3k4k", "+k5k6k"},
  };
  for (const auto& [prefix, more] : cases) {
    auto typed = NewGame();
    Type(*typed, prefix + more);
    for (int guard = 0; guard < 100 && typed->typeset.codeText != prefix; ++guard) TypesetCode(*typed, BS, 3);
    TypesetCode(*typed, QString(), 3);
    auto fresh = NewGame();
    Type(*fresh, prefix);
    TypesetCode(*fresh, QString(), 3);
    EXPECT_EQ(typed->typeset.codeText, prefix);
    EXPECT_TRUE(SamePicture(Answer(*typed), Answer(*fresh))) << (prefix + "|" + more).toStdString();
    EXPECT_EQ(typed->typeset.column, fresh->typeset.column) << prefix.toStdString();
    EXPECT_EQ(typed->typeset.rootSlot, fresh->typeset.rootSlot) << prefix.toStdString();
    EXPECT_EQ(typed->typeset.fractionSlot, fresh->typeset.fractionSlot) << prefix.toStdString();
  }
}

TEST(Typeset, CentredNumeratorIsWalkedBackCellByCell) {
  auto g = NewGame();
  Type(*g, "k123k45k");
  const auto denominator = [](Picture& p) { p.glyph(1, 24, 20).glyph(2, 32, 20).glyph(3, 40, 20); };

  // Reopened: the numerator stays centred, the cursor stands on its last glyph, and the
  // denominator is untouched.
  EXPECT_EQ(TypesetCode(*g, BS, 3), "k123k45");
  Picture p1;
  denominator(p1);
  p1.glyph(4, 28, 1).glyph(kCursor, 36, 1);
  EXPECT_TRUE(SamePicture(Answer(*g), p1.image()));

  EXPECT_EQ(TypesetCode(*g, BS, 3), "k123k4");
  Picture p2;
  denominator(p2);
  p2.glyph(kCursor, 28, 1);
  EXPECT_TRUE(SamePicture(Answer(*g), p2.image()));

  // The numerator is empty: back at its left-aligned start.
  EXPECT_EQ(TypesetCode(*g, BS, 3), "k123k");
  EXPECT_FALSE(g->typeset.centredCursor);
  Picture p3;
  denominator(p3);
  p3.glyph(kCursor, 24, 1);
  EXPECT_TRUE(SamePicture(Answer(*g), p3.image()));
}

TEST(Typeset, TypingDuringTheWalkLaysTheNumeratorOutAgain) {
  const std::pair<QString, QString> cases[] = {
      {"k123k45k" + BS + "6", "k123k456"},
      {"k123k45k" + BS + "6k", "k123k456k"},
      {"k123k45k" + BS + BS + "7", "k123k47"},
      {"k123k45k" + BS + BS + "7k", "k123k47k"},
      {"k123k45k" + BS + "2j", "k123k452j"},
      {"k1234kr5rk" + BS + BS, "k1234kr5"},
      {"k12k5k" + BS + QString(QChar(0)), "k12k5"},
  };
  for (const auto& [typedCodes, same] : cases) {
    auto typed = NewGame();
    Type(*typed, typedCodes);
    auto fresh = NewGame();
    Type(*fresh, same);
    EXPECT_EQ(typed->typeset.codeText, same);
    if (!typed->typeset.centredCursor)
      EXPECT_TRUE(SamePicture(Answer(*typed), Answer(*fresh))) << same.toStdString();
  }
}

TEST(Typeset, LineEndHandsOverAndResets) {
  auto g = NewGame();
  EXPECT_EQ(TypesetCode(*g, CR, 3), CR);
  TypesetCode(*g, QString(), 3);
  EXPECT_TRUE(SamePicture(Answer(*g), Picture().glyph(kCursor, 24, 10).image()));

  Type(*g, "x=1[yk1k2");
  EXPECT_EQ(TypesetCode(*g, CR, 3), "x=1[yk1k2");
  const TypesetState& t = g->typeset;
  EXPECT_EQ(t.codeText, "");
  EXPECT_EQ(t.column + t.lineOffset + t.partOffset + t.fractionStep + t.fractionSlot + t.rootSlot + t.rootOpen, 0);
  // the cursor is gone; the entry stays on the canvas until it is cleared
  Picture p;
  p.glyph(20, 24, 10).glyph(25, 32, 10).glyph(1, 40, 10).glyph(17, 8, 21).glyph(18, 8, 38);
  p.glyph(21, 24, 46).glyph(1, 32, 56).glyph(2, 32, 37);
  EXPECT_TRUE(SamePicture(Answer(*g), p.image()));
}

TEST(Typeset, SlotTablesRefuseASeventhFractionAndASixthRoot) {
  auto g = NewGame();
  const QString six = QStringLiteral("k1k2k").repeated(6);
  EXPECT_EQ(Type(*g, six + "k3k4k"), six + "34");
  auto h = NewGame();
  const QString five = QStringLiteral("r1r").repeated(5);
  EXPECT_EQ(Type(*h, five + "r2r"), five + "2");
  // a root taken back frees its slot
  auto i = NewGame();
  EXPECT_EQ(Type(*i, "r" + BS + five), five);
}

TEST(Typeset, TargetsDrawOnTheirOwnCanvases) {
  auto g = NewGame();
  Type(*g, "1", 1);
  Type(*g, CR, 1);
  Type(*g, "2", 2);
  Type(*g, CR, 2);
  Type(*g, "3", 9);
  EXPECT_EQ(TypesetCanvas(*g, 1).screen.size(), QSize(369, 49));
  EXPECT_EQ(TypesetCanvas(*g, 2).screen.size(), QSize(369, 81));
  EXPECT_TRUE(SamePicture(TypesetCanvas(*g, 1).backing, Picture(369, 49).glyph(1, 24, 10).image()));
  EXPECT_TRUE(SamePicture(TypesetCanvas(*g, 2).backing, Picture(369, 81).glyph(2, 24, 10).image()));
  EXPECT_TRUE(SamePicture(Answer(*g), Picture().glyph(3, 24, 10).glyph(kCursor, 32, 10).image()));
}

// Any sequence of codes keeps the layout state inside its tables; backspacing what was typed
// after a point gives the picture of typing up to that point afresh.
TEST(Typeset, RandomTypingAndBackspacing) {
  const QString alphabet = QStringLiteral("0123456789+-p*/()xyabc=<>nm,.rjk[rjkkkk");
  std::mt19937 rng(20240601);
  int compared = 0;
  for (int round = 0; round < 600; ++round) {
    auto g = NewGame();
    const int target = 1 + round % 3;
    const auto typeRandom = [&](int n) {
      for (int i = 0; i < n; ++i) {
        const QChar c = rng() % 6 == 0 ? QChar(8) : alphabet[int(rng() % alphabet.size())];
        TypesetCode(*g, c, target);
        const TypesetState& t = g->typeset;
        ASSERT_GE(t.column, 0);
        ASSERT_LE(t.column, 27);
        ASSERT_LE(t.codeText.size(), 256);
      }
    };
    typeRandom(int(rng() % 30));
    if (g->typeset.centredCursor) continue;
    const QString prefix = g->typeset.codeText;
    for (int i = 1 + int(rng() % 12); i > 0; --i) TypesetCode(*g, alphabet[int(rng() % alphabet.size())], target);
    for (int i = 0; i < 100 && g->typeset.codeText.size() > prefix.size(); ++i) TypesetCode(*g, BS, target);
    if (g->typeset.codeText != prefix || g->typeset.centredCursor) continue;  // a power took its digit along
    TypesetCode(*g, QString(), target);
    auto fresh = NewGame();
    Type(*fresh, prefix, target);
    TypesetCode(*fresh, QString(), target);
    ++compared;
    ASSERT_TRUE(SamePicture(TypesetCanvas(*g, target).screen, TypesetCanvas(*fresh, target).screen))
        << prefix.toStdString() << " round " << round;
    ASSERT_EQ(g->typeset.column, fresh->typeset.column) << prefix.toStdString();
  }
  EXPECT_GT(compared, 200);
}
