#include <gtest/gtest.h>

#include "battle/valuejudge.h"

using namespace valuejudge;

namespace {

struct Case {
  const char* right;  // a listed right answer
  const char* typed;  // what the pupil typed
  bool same;
};

QString Codes(const char* s) { return QString::fromUtf8(s); }

// Natural forms of a right answer are the same value; near misses are not.
const Case kCases[] = {
    // numbers: fractions (denominator first), mixed numbers, decimals, unreduced forms
    {"k2k3k", "k4k6k", true},
    {"k2k3k", "6/4", true},
    {"k2k3k", "1.5", true},
    {"k2k3k", "1k2k1k", true},        // 1½ as the engine draws a mixed number
    {"k2k3k", "-k2k3k", false},
    {"-k10k7k", "k10k-7k", true},
    {"-k10k7k", "-0.7", true},
    {"8", "2j3", false},              // j after a lone digit: no power typed
    {"8", "23j", true},               // 2³
    {"9", "(-3)2j", true},
    {"-9", "-32j", true},             // −3² is −9
    // roots
    {"2r3r", "r12r", true},
    {"2r3r", "2r3", true},            // the last root may stay open
    {"k3k4r3rk", "(k3k4k)r3r", true}, // (4/3)√3
    {"k3k4r3rk", "k3k4kr3r", true},
    {"k3k4r3rk", "4/r3r", true},      // 4/√3 = (4/3)√3
    {"r2r+1", "k(r2r-1)k1k", true},   // 1/(√2 − 1) = √2 + 1
    {"r2r", "r3r", false},
    // letters, products, expansion and factorisation
    {"x2j+8x+15", "(x+3)(x+5)", true},
    {"(x+3)(x+5)", "(x+5)(x+3)", true},
    {"(x+3)(x+5)", "x2j+8x+15", true},
    {"(x+3)(x+5)", "(x+3)(x-5)", false},
    {"k6kxk", "(k6k1k)x", true},      // (1/6)χ
    {"k6kxk", "k6k1kx", true},
    {"k6kxk", "x/6", true},
    {"2a-3b", "-3b+2a", true},
    {"2a-3b", "2b-3a", false},
    // lists of values, with or without χ=, in any order, ±
    {"x=5,x=-1", "x=-1,x=5", true},
    {"5,-1", "x=5,x=-1", true},
    {"x=5,x=-1", "-1,5", true},
    {"x=5,x=-1", "x=5", false},
    {"x=5,x=-1", "x=5,x=1", false},
    {"p7", "7,-7", true},
    {"1pr5r", "1+r5r,1-r5r", true},
    {"x=3", "3", true},
    {"x=3", "y=3", false},
    {"x=3", "2x=6", true},
    // pairs of equations and points
    {"x=2[y=-3", "y=-3[x=2", true},
    {"x=2[y=-3", "x=2,y=-3", true},
    {"x=2[y=-3", "(2,-3)", true},
    {"x=2[y=-3", "(-3,2)", false},
    {"x=2[y=-3", "x=-3[y=2", false},
    {"x=2[y=-3", "2,-3", false},
    // equations of lines
    {"y=2x+3", "y=3+2x", true},
    {"y=2x+3", "2x-y+3=0", true},
    {"y=2x+3", "2y=4x+6", true},
    {"y=2x+3", "y=2x-3", false},
    // ranges: chains, unions in either order, mirrored relations
    {"-2<x<3", "3>x>-2", true},
    {"-2<x<3", "-2<x,x<3", false},     // a comma joins ranges: this is every x
    {"-2<x<3", "-2nx<3", false},       // wrong strictness
    {"xn-2,3nx", "x<-2,3nx", false},
    {"xn-2,3nx", "3nx,xn-2", true},
    {"xn-2,3nx", "-2mx,xm3", true},
    {"xm-3", "-3nx", true},
    {"xm-3", "-2x+1n7", true},         // −2χ + 1 ≦ 7 has the same solutions
    {"1nyn7", "7myn1", false},
    {"1nyn7", "7mym1", true},
    // an inequality in several letters: the same relation, either way round
    {"3a+2bn1000", "2b+3an1000", true},
    {"3a+2bn1000", "1000m3a+2b", true},
    {"3a+2bn1000", "3a+2b<1000", false},
    {"3a+2bn1000", "3a+2bm1000", false},
    // malformed codes are no value at all
    {"5", "k", false},
    {"5", "((", false},
    {"5", "r", false},
    {"5", "rr", false},
    {"5", "5=", false},
    {"5", "k0k5k", false},
    {"5", "5/0", false},
    {"5", "r-25r", false},
    {"5", ",5", false},
    {"5", "5[[5", false},
};

}  // namespace

TEST(ValueJudge, NaturalFormsAreTheSameValueAndNearMissesAreNot) {
  for (const Case& c : kCases) {
    const Reading right = Read(Codes(c.right));
    ASSERT_TRUE(right) << c.right;
    EXPECT_EQ(SameValue(Read(Codes(c.typed)), right), c.same) << c.typed << " against " << c.right << ": "
                                                             << Describe(Read(Codes(c.typed))).toStdString();
  }
}

TEST(ValueJudge, CodesThatCannotBeReadAreUnlistedWithoutFault) {
  const QString huge = QString(200, u'9');
  for (const QString& s : {huge, huge + QStringLiteral("x"), QStringLiteral("k1k"), QStringLiteral("x2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j2j"),
                           QStringLiteral("p1p2p3p4p5p6"), QStringLiteral("(2,3,4)"), QStringLiteral(")("), QStringLiteral("1<2"),
                           QStringLiteral("x2j<4"), QStringLiteral("rxr"), QStringLiteral("99999999999*99999999999"), QString(400, u'(')})
    EXPECT_FALSE(SameAsAny(s, {QStringLiteral("5"), QStringLiteral("x=5")})) << s.toStdString();
}

TEST(ValueJudge, TheHintNamesTheFormTheRightAnswersShare) {
  struct Hint {
    const char* typed;
    QStringList rights;
    const char* words;
  } const hints[] = {
      {"k4k6k", {QStringLiteral("k2k3k")}, "約分"},
      {"5,-1", {QStringLiteral("x=5,x=-1"), QStringLiteral("x=-1,x=5")}, "「χ＝…」"},
      {"x=5,x=-1", {QStringLiteral("5,-1"), QStringLiteral("-1,5")}, "つけずに"},
      {"r12r", {QStringLiteral("2r3r")}, "√の中"},
      {"4/r3r", {QStringLiteral("k3k4r3rk")}, "分母"},
      {"0.5", {QStringLiteral("k2k1k")}, "分数"},
      {"-7/10", {QStringLiteral("-k10k7k")}, "k キー"},
      {"(2,-3)", {QStringLiteral("x=2[y=-3")}, "｛"},
      {"7mym1", {QStringLiteral("1nyn7")}, "小さい数を左"},
      {"x2j+8x+15", {QStringLiteral("(x+3)(x+5)")}, "因数分解"},
      {"(x+3)(x+5)", {QStringLiteral("x2j+8x+15")}, "かっこをはずして"},
  };
  for (const Hint& h : hints)
    EXPECT_TRUE(FormHint(Codes(h.typed), h.rights).contains(QString::fromUtf8(h.words)))
        << h.typed << ": " << FormHint(Codes(h.typed), h.rights).toStdString();
}
