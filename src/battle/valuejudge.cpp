/*
 * Reads answer code strings into exact mathematical meanings and tells whether two answers say the
 * same thing. Read splits the codes into items (Pieces), parses each item (ReadItem, Parser) into
 * branches of exact quotients of polynomials in x, y, a, b, c, with coefficients built from
 * rationals and square roots, and lets Interpret sort the items into values, a system, an
 * equation, a range or an inequality. SameValue compares a typed meaning with a right one by kind,
 * Describe prints a meaning, and FormHint picks a message about how an answer is written. Anything
 * too large or not understood throws Unreadable; Read and SameValue turn that into an empty
 * reading or false.
 */
#include "battle/valuejudge.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace valuejudge {
namespace {

// Anything the judge cannot read or compute exactly (a number past 64 bits, a root of a
// negative number or of a letter, a division by zero) ends the reading: the answer is unlisted.
struct Unreadable {};

using i64 = long long;
using i128 = __int128;

// The range is symmetric and leaves out LLONG_MIN, so negating any stored value cannot overflow.
i64 Fit(i128 v) {
  if (v > i128(LLONG_MAX) || v < -i128(LLONG_MAX)) throw Unreadable{};
  return i64(v);
}

// Euclid's algorithm on absolute values: Gcd(n, 0) is |n| and Gcd(0, 0) is 0.
i128 Gcd(i128 a, i128 b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b) {
    const i128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// ------------------------------------------------------------------------- rationals

struct Q {
  // Built through MakeQ, d is positive and shares no factor with n, and zero is 0/1, so equal
  // values have equal fields.
  i64 n = 0, d = 1;
};

// MakeQ(4, -6): the sign moves up to give -4/6, then the common factor 2 comes out, giving -2/3.
// MakeQ(0, 5) reduces by Gcd 5 to 0/1.
Q MakeQ(i128 n, i128 d) {
  if (d == 0) throw Unreadable{};
  if (d < 0) n = -n, d = -d;
  const i128 g = Gcd(n, d);
  if (g > 1) n /= g, d /= g;
  return Q{Fit(n), Fit(d)};
}
// Products are formed in 128 bits and reduced before Fit, so only a reduced result that is too
// large ends the reading.
Q operator+(Q a, Q b) { return MakeQ(i128(a.n) * b.d + i128(b.n) * a.d, i128(a.d) * b.d); }
Q operator-(Q a) { return Q{-a.n, a.d}; }
Q operator*(Q a, Q b) { return MakeQ(i128(a.n) * b.n, i128(a.d) * b.d); }
Q operator/(Q a, Q b) { return MakeQ(i128(a.n) * b.d, i128(a.d) * b.n); }
bool operator==(Q a, Q b) { return a.n == b.n && a.d == b.d; }

// ------------------------------------------------------ numbers with square roots

// Σ c·√s with s square-free, sorted by s, no zero c; s = 1 is the rational part.
struct Surd {
  // Pairs of (radicand, coefficient), kept sorted by radicand and free of zero coefficients, so an
  // empty list is zero.
  std::vector<std::pair<i64, Q>> t;
  bool zero() const { return t.empty(); }
  bool rational() const { return t.empty() || (t.size() == 1 && t[0].first == 1); }
  // A double estimate, used only where a sign or an order of unequal values is needed.
  double approx() const {
    double v = 0;
    for (const auto& [s, c] : t) v += double(c.n) / double(c.d) * std::sqrt(double(s));
    return v;
  }
};

Surd FromQ(Q q) {
  Surd s;
  if (q.n != 0) s.t.push_back({1, q});
  return s;
}

// Both sides are sorted and free of zeros, so equal values match term by term.
bool operator==(const Surd& a, const Surd& b) {
  if (a.t.size() != b.t.size()) return false;
  for (size_t i = 0; i < a.t.size(); ++i)
    if (a.t[i].first != b.t[i].first || !(a.t[i].second == b.t[i].second)) return false;
  return true;
}

// Merges two sorted lists; equal radicands are added and dropped when they cancel: (1 + √2) +
// (−√2) gives 1.
Surd operator+(const Surd& a, const Surd& b) {
  Surd r;
  size_t i = 0, j = 0;
  while (i < a.t.size() || j < b.t.size()) {
    if (j == b.t.size() || (i < a.t.size() && a.t[i].first < b.t[j].first)) {
      r.t.push_back(a.t[i++]);
    } else if (i == a.t.size() || b.t[j].first < a.t[i].first) {
      r.t.push_back(b.t[j++]);
    } else {
      const Q c = a.t[i].second + b.t[j].second;
      if (c.n != 0) r.t.push_back({a.t[i].first, c});
      ++i, ++j;
    }
  }
  return r;
}

Surd operator-(const Surd& a) {
  Surd r = a;
  for (auto& term : r.t) term.second = -term.second;
  return r;
}

// √s·√u = g·√((s/g)(u/g)) with g = gcd(s, u), and the new radicand is again square-free: √6·√10 =
// 2√15. Each product goes through operator+, so order and merging hold.
Surd operator*(const Surd& a, const Surd& b) {
  Surd r;
  for (const auto& [s, c] : a.t)
    for (const auto& [u, e] : b.t) {
      const i64 g = i64(Gcd(s, u));
      Surd one;
      one.t.push_back({Fit(i128(s / g) * (u / g)), c * e * Q{g, 1}});
      r = r + one;
    }
  return r;
}

// The limit of 10^12 keeps trial division to at most 10^6 steps; a prime is returned as itself.
i64 SmallestPrime(i64 n) {
  if (n > 1000000000000LL) throw Unreadable{};
  for (i64 p = 2; p * p <= n; ++p)
    if (n % p == 0) return p;
  return n;
}

// 1/a in the field of the roots a uses: take out one prime's root with its conjugate.
Surd Inverse(const Surd& a) {
  // A single term c√s inverts to √s/(c·s): 1/(2√3) becomes (1/6)√3.
  if (a.zero()) throw Unreadable{};
  if (a.t.size() == 1) {
    const auto& [s, c] = a.t[0];
    Surd r;
    r.t.push_back({s, Q{1, 1} / (c * Q{s, 1})});
    return r;
  }
  // The largest radicand is at least 2 here, so p is a real prime. a is split as u + v√p.
  // Multiplying by the conjugate u − v√p leaves the norm u² − p·v², which no longer holds √p, so
  // each recursion removes one prime until a single term is left. For 1/(1 + √2): u = 1, v = 1,
  // norm = −1, result −1 + √2.
  const i64 p = SmallestPrime(a.t.back().first);
  Surd u, v;
  for (const auto& [s, c] : a.t) {
    if (s % p == 0) v = v + Surd{{{s / p, c}}};
    else u = u + Surd{{{s, c}}};
  }
  const Surd rootP{{{p, Q{1, 1}}}};
  const Surd conj = u + -(v * rootP);
  const Surd norm = u * u + -(v * v * FromQ(Q{p, 1}));
  return conj * Inverse(norm);
}

// √q for q >= 0: the largest square is taken out (√12 = 2√3, √(1/2) = ½√2).
Surd Sqrt(const Surd& a) {
  // Only rational radicands are taken. √(n/d) is written as √(n·d)/d, so the square part of n·d
  // comes out. With q = 12: m = 12, 2² comes out, giving 2√3. With q = 1/2: m = 2, giving (1/2)√2.
  if (!a.rational()) throw Unreadable{};
  if (a.zero()) return a;
  const Q q = a.t[0].second;
  if (q.n < 0) throw Unreadable{};
  i64 m = Fit(i128(q.n) * q.d);
  // Capping m at 10^10 keeps the trial loop to about 10^5 steps; whatever m is left after the loop
  // is 1 or a prime and stays under the root.
  if (m > 10000000000LL) throw Unreadable{};
  i64 outside = 1, inside = 1;
  for (i64 p = 2; p * p <= m; ++p) {
    int e = 0;
    while (m % p == 0) m /= p, ++e;
    for (int k = 0; k < e / 2; ++k) outside *= p;
    if (e % 2) inside *= p;
  }
  inside *= m;
  Surd r;
  r.t.push_back({inside, Q{outside, 1} / Q{q.d, 1}});
  return r;
}

// ------------------------------------------------------------------------ polynomials

constexpr int kLetters = 5;
// Index order of the letters; Mono exponents, kLetterNames and kLetterGlyphs all use it.
const char16_t kLetterCodes[kLetters] = {u'x', u'y', u'a', u'b', u'c'};
const char* const kLetterNames[kLetters] = {"x", "y", "a", "b", "c"};

int LetterIndex(QChar c) {
  for (int i = 0; i < kLetters; ++i)
    if (c == QChar(kLetterCodes[i])) return i;
  return -1;
}

using Mono = std::array<unsigned char, kLetters>;

// Maps an exponent tuple to its coefficient. The map orders tuples lexicographically, so the
// constant term Mono{} comes first.
struct Poly {
  std::map<Mono, Surd> t;  // no zero coefficients
  bool zero() const { return t.empty(); }
  bool constant() const { return t.empty() || (t.size() == 1 && t.begin()->first == Mono{}); }
  Surd constTerm() const {
    auto it = t.find(Mono{});
    return it == t.end() ? Surd{} : it->second;
  }
};

Poly PConst(const Surd& s) {
  Poly p;
  if (!s.zero()) p.t[Mono{}] = s;
  return p;
}

Poly PLetter(int i) {
  Poly p;
  Mono m{};
  m[size_t(i)] = 1;
  p.t[m] = FromQ(Q{1, 1});
  return p;
}

// Both maps are ordered the same way, so equal polynomials match term by term.
bool operator==(const Poly& a, const Poly& b) {
  if (a.t.size() != b.t.size()) return false;
  for (auto i = a.t.begin(), j = b.t.begin(); i != a.t.end(); ++i, ++j)
    if (i->first != j->first || !(i->second == j->second)) return false;
  return true;
}

// Coefficients that cancel are erased, so zero() stays the same as being empty.
Poly operator+(const Poly& a, const Poly& b) {
  Poly r = a;
  for (const auto& [m, c] : b.t) {
    auto it = r.t.find(m);
    if (it == r.t.end()) {
      r.t[m] = c;
    } else {
      it->second = it->second + c;
      if (it->second.zero()) r.t.erase(it);
    }
  }
  return r;
}

Poly operator-(const Poly& a) {
  Poly r = a;
  for (auto& term : r.t) term.second = -term.second;
  return r;
}

Poly operator*(const Poly& a, const Poly& b) {
  Poly r;
  for (const auto& [m, c] : a.t)
    for (const auto& [n, e] : b.t) {
      Mono k{};
      for (size_t i = 0; i < kLetters; ++i) {
        const int d = m[i] + n[i];
        // Exponents are capped at 60 per letter, which also keeps them within unsigned char.
        if (d > 60) throw Unreadable{};
        k[i] = (unsigned char)d;
      }
      Poly one;
      one.t[k] = c * e;
      r = r + one;
    }
  return r;
}

bool Uses(const Poly& p, int letter) {
  for (const auto& term : p.t)
    if (term.first[size_t(letter)]) return true;
  return false;
}

// ------------------------------------------------------------ quotients of polynomials

struct RF {
  // Numerator over denominator, with denominator 1 by default. Common polynomial factors are never
  // cancelled.
  Poly n, d = PConst(FromQ(Q{1, 1}));
};

// A zero numerator becomes 0/1, and a constant denominator is divided into the numerator: (2x)/4
// becomes (1/2)x. Other denominators stay, so one value can have several forms; this is why Equal
// cross-multiplies.
RF Norm(RF r) {
  if (r.d.zero()) throw Unreadable{};
  if (r.n.zero()) return RF{Poly{}, PConst(FromQ(Q{1, 1}))};
  if (r.d.constant()) {
    r.n = r.n * PConst(Inverse(r.d.constTerm()));
    r.d = PConst(FromQ(Q{1, 1}));
  }
  return r;
}

RF operator+(const RF& a, const RF& b) {
  // Equal denominators are added directly, so the denominator does not grow.
  if (a.d == b.d) return Norm(RF{a.n + b.n, a.d});
  return Norm(RF{a.n * b.d + b.n * a.d, a.d * b.d});
}
RF operator-(const RF& a) { return RF{-a.n, a.d}; }
RF operator*(const RF& a, const RF& b) { return Norm(RF{a.n * b.n, a.d * b.d}); }
RF operator/(const RF& a, const RF& b) {
  if (b.n.zero()) throw Unreadable{};
  return Norm(RF{a.n * b.d, a.d * b.n});
}
// Cross-multiplication: x/x and 1 compare equal even though their fields differ.
bool Equal(const RF& a, const RF& b) { return a.n * b.d == b.n * a.d; }
bool IsZero(const RF& a) { return a.n.zero(); }
bool IsConstant(const RF& a) { return a.d.constant() && a.n.constant(); }

RF Num(Q q) { return RF{PConst(FromQ(q))}; }

// ------------------------------------------------------------------------ reading codes

// One expression may stand for several values: ± splits it in two.
using Vals = std::vector<RF>;
// Each ± doubles the branches, so this caps the doublings at four.
constexpr size_t kMaxBranches = 16;

// Every branch of a is paired with every branch of b, and duplicates are kept: {1, −1} + {2, −2}
// gives four values.
Vals Combine(const Vals& a, const Vals& b, RF (*op)(const RF&, const RF&)) {
  if (a.size() * b.size() > kMaxBranches) throw Unreadable{};
  Vals r;
  for (const RF& x : a)
    for (const RF& y : b) r.push_back(op(x, y));
  return r;
}
RF Add(const RF& a, const RF& b) { return a + b; }
RF Sub(const RF& a, const RF& b) { return a + -b; }
RF Mul(const RF& a, const RF& b) { return a * b; }
RF Div(const RF& a, const RF& b) { return a / b; }

// n and m act as the non-strict forms of < and >; Relation mirrors them into each other and gives
// them closed bounds.
bool IsRelation(QChar c) { return c == u'=' || c == u'<' || c == u'>' || c == u'n' || c == u'm'; }

// The codes of one item (no comma outside brackets, no [): a chain of expressions joined by
// relations. Products are written side by side, fractions denominator first (k den k num k),
// a whole number right before a fraction of whole numbers is a mixed number, the digit before
// j is an exponent, a root opens and closes with r (the last one may stay open).
class Parser {
 public:
  // Keeps a reference, so the string must outlive the parser.
  explicit Parser(const QString& s) : s_(s) {}

  // Relation codes are appended to *rels in order; "1<xn3" gives rels "<n" and three expressions.
  // Codes left over after the chain make the item unreadable.
  std::vector<Vals> chain(QString* rels) {
    std::vector<Vals> exprs{expr()};
    while (IsRelation(peek())) {
      *rels += take();
      exprs.push_back(expr());
    }
    if (i_ < s_.size()) throw Unreadable{};
    return exprs;
  }

 private:
  // At the end a null QChar comes back, and it matches no code, so every loop stops there.
  QChar peek() const { return i_ < s_.size() ? s_[i_] : QChar(); }
  QChar peekAt(int k) const { return i_ + k < s_.size() ? s_[i_ + k] : QChar(); }
  QChar take() { return i_ < s_.size() ? s_[i_++] : QChar(); }
  static bool Sign(QChar c) { return c == u'+' || c == u'-' || c == u'p'; }

  Vals expr() {
    Vals values;
    const QChar c = peek();
    // A leading sign applies to the first term only; a leading p gives the term and its negation:
    // "p2" gives {2, −2}.
    if (Sign(c)) {
      take();
      const Vals first = term();
      if (c == u'-') {
        for (const RF& v : first) values.push_back(-v);
      } else if (c == u'p') {
        values = first;
        for (const RF& v : first) values.push_back(-v);
      } else {
        values = first;
      }
    } else {
      values = term();
    }
    while (Sign(peek())) {
      const QChar op = take();
      const Vals right = term();
      if (op == u'+') {
        values = Combine(values, right, Add);
      } else if (op == u'-') {
        values = Combine(values, right, Sub);
      } else {
        // A binary p lists all sums and then all differences: "3p1" gives {4, 2}.
        Vals both = Combine(values, right, Add);
        const Vals minus = Combine(values, right, Sub);
        both.insert(both.end(), minus.begin(), minus.end());
        values = both;
      }
      if (values.size() > kMaxBranches) throw Unreadable{};
    }
    return values;
  }

  // Inside a root the next r closes it; inside a fraction a k ends the part.
  bool startsFactor(QChar c) const {
    // Factors side by side multiply: "2x" is 2·x and "2r3r" is 2·√3. Inside a root an r closes it,
    // and inside a fraction a k ends the part, so neither starts a factor there.
    if (c == u'r') return rootDepth_ == 0;
    if (c == u'k') return fracDepth_ == 0;
    return c.isNull() ? false : (c.isDigit() || LetterIndex(c) >= 0 || c == u'(' || c == u'.');
  }

  Vals term() {
    Vals values = power();
    for (;;) {
      const QChar c = peek();
      if (c == u'*') {
        take();
        values = Combine(values, power(), Mul);
      } else if (c == u'/') {
        take();
        values = Combine(values, power(), Div);
      } else if (startsFactor(c)) {
        values = Combine(values, power(), Mul);
      } else {
        return values;
      }
    }
  }

  Vals power() {
    bool integer = false;
    Vals values = factor(&integer);
    // A whole number followed by a fraction of plain digits is a mixed number: "2k3k1k" is 2 + 1/3
    // = 7/3. With letters in the fraction it is a product: "2kxk1k" is 2·(1/x). There are no mixed
    // numbers inside a fraction.
    if (integer && fracDepth_ == 0 && peek() == u'k') {
      bool simple = false;
      const Vals frac = fraction(&simple);
      return Combine(values, frac, simple ? Add : Mul);
    }
    return values;
  }

  // Digits and points up to a j, whose digit is the exponent and not part of the number.
  bool numberToken(QString* text) {
    const int start = i_;
    while (peek().isDigit() || peek() == u'.') ++i_;
    *text = s_.mid(start, i_ - start);
    // "32j" reads as the number 3 with exponent 2. A lone digit before j has no base, so false is
    // returned and the caller rejects it.
    if (peek() == u'j') {
      if (text->size() < 2 || !text->back().isDigit()) return false;
      // The exponent digit is put back for factor's exponent loop.
      --i_;
      text->chop(1);
    }
    if (text->count(u'.') > 1 || text->startsWith(u'.') || text->endsWith(u'.')) throw Unreadable{};
    return true;
  }

  // Digits go into n and each decimal place multiplies d by 10: "1.25" is 125/100 = 5/4. Overflow
  // ends the reading through Fit.
  static Q Number(const QString& text) {
    i128 n = 0, d = 1;
    bool decimals = false;
    for (QChar c : text) {
      if (c == u'.') {
        decimals = true;
        continue;
      }
      n = Fit(n * 10 + (c.unicode() - u'0'));
      if (decimals) d = Fit(d * 10);
    }
    return MakeQ(n, d);
  }

  Vals factor(bool* integer) {
    const QChar c = peek();
    Vals base;
    *integer = false;
    // *integer is set only for a number without a point; a later exponent clears it again.
    if (c.isDigit() || c == u'.') {
      QString text;
      if (!numberToken(&text)) throw Unreadable{};
      base = {Num(Number(text))};
      *integer = !text.contains(u'.');
    } else if (LetterIndex(c) >= 0) {
      take();
      base = {RF{PLetter(LetterIndex(c))}};
    } else if (c == u'(') {
      take();
      base = expr();
      if (take() != u')') throw Unreadable{};
    } else if (c == u'r') {
      take();
      if (rootDepth_) throw Unreadable{};
      ++rootDepth_;
      const Vals inner = expr();
      --rootDepth_;
      // A root's closing r may be left out only at the end of the item.
      if (peek() == u'r') take();
      else if (!peek().isNull()) throw Unreadable{};
      // Every branch under the root must be a constant; Sqrt also refuses irrational or negative
      // radicands.
      for (const RF& v : inner) {
        if (!IsConstant(v)) throw Unreadable{};
        base.push_back(RF{PConst(Sqrt(v.n.constTerm()))});
      }
    } else if (c == u'k') {
      bool simple = false;
      base = fraction(&simple);
    } else {
      throw Unreadable{};
    }
    // Exponents are digits 2 to 4 before j, and they may repeat: "x2j" is x·x.
    while (peek().isDigit() && peekAt(1) == u'j') {
      const int e = take().unicode() - u'0';
      take();
      if (e < 2 || e > 4) throw Unreadable{};
      for (RF& b : base) {
        const RF one = b;
        for (int k = 1; k < e; ++k) b = b * one;
      }
      *integer = false;
    }
    if (peek() == u'j') throw Unreadable{};
    return base;
  }

  // Denominator first: "k4k3k" is 3/4. *simple is set only when both raw part texts are all
  // digits.
  Vals fraction(bool* simple) {
    if (take() != u'k') throw Unreadable{};
    ++fracDepth_;
    const int d0 = i_;
    const Vals den = expr();
    const QString dText = s_.mid(d0, i_ - d0);
    if (take() != u'k') throw Unreadable{};
    const int n0 = i_;
    const Vals num = expr();
    const QString nText = s_.mid(n0, i_ - n0);
    if (take() != u'k') throw Unreadable{};
    --fracDepth_;
    const auto digits = [](const QString& t) {
      return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
    };
    *simple = digits(dText) && digits(nText);
    return Combine(num, den, Div);
  }

  const QString& s_;
  int i_ = 0;
  int rootDepth_ = 0;
  int fracDepth_ = 0;
};

// -------------------------------------------------------------------------- meanings

struct Bound {
  // Bounds start infinite; v is the exact value and x the estimate used to order unequal values.
  bool inf = true;  // −∞ as a lower bound, +∞ as an upper one
  Surd v;
  double x = 0;
  bool closed = false;
};

struct Interval {
  Bound lo, hi;
};

// <0, 0, >0: exact when equal, else by value.
int Compare(const Surd& a, double ax, const Surd& b, double bx) {
  if (a == b) return 0;
  return ax < bx ? -1 : 1;
}

}  // namespace

// kind says which of the following fields hold the meaning.
class Meaning {
 public:
  enum Kind { Values, System, Equation, Range, Inequality } kind = Values;
  int letter = -1;                   // Values: the letter of "χ＝", if any; Range: its letter
  std::vector<RF> values;            // Values: distinct values
  std::map<int, RF> system;          // System: letter → value
  std::optional<RF> equation;        // Equation, or a single "letter = value": lhs − rhs
  std::vector<Interval> range;       // Range: disjoint, sorted
  bool strict = false;               // Inequality: *equation < 0 (strict) or <= 0
};

namespace {

// A chain has one more expression than relation codes; a point fills only px and py.
struct Item {
  QString rels;
  std::vector<Vals> exprs;
  bool point = false;
  Vals px, py;
};

// A single-valued expression that is one letter alone.
int LoneLetter(const Vals& v) {
  // Only a single branch with one monomial, coefficient exactly 1 and degree 1 in one letter
  // counts: "x" gives 0, "2x" and "x2j" give −1.
  if (v.size() != 1 || !v[0].d.constant() || v[0].n.t.size() != 1) return -1;
  const auto& [m, c] = *v[0].n.t.begin();
  if (!(c == FromQ(Q{1, 1}))) return -1;
  int found = -1;
  for (int i = 0; i < kLetters; ++i) {
    if (m[size_t(i)] > 1) return -1;
    if (m[size_t(i)] == 1) {
      if (found >= 0) return -1;
      found = i;
    }
  }
  return found;
}

bool UsesLetter(const Vals& v, int letter) {
  for (const RF& r : v)
    if (Uses(r.n, letter) || Uses(r.d, letter)) return true;
  return false;
}

// "letter = value" (or "value = letter") with the value free of that letter.
bool Assignment(const Item& it, int* letter, Vals* value) {
  // Either side may hold the letter: "x=2" and "2=x" both give x and {2}, while "x=x+1" is no
  // assignment.
  if (it.point || it.rels != QStringLiteral("=")) return false;
  for (int side = 0; side < 2; ++side) {
    const int l = LoneLetter(it.exprs[size_t(side)]);
    const Vals& other = it.exprs[size_t(1 - side)];
    if (l >= 0 && !UsesLetter(other, l)) {
      *letter = l;
      *value = other;
      return true;
    }
  }
  return false;
}

// Splits at commas outside brackets and at the one [.
std::optional<std::vector<QString>> Pieces(const QString& codes) {
  // Only round brackets set the depth. A second [, a ) with no opener or an empty piece rejects
  // the codes. "x=1[y=2" gives "x=1" and "y=2".
  std::vector<QString> out;
  QString cur;
  int depth = 0, brackets = 0;
  for (QChar c : codes) {
    if (c == u'(') ++depth;
    if (c == u')') --depth;
    if (depth < 0) return std::nullopt;
    if ((c == u',' && depth == 0) || c == u'[') {
      if (c == u'[' && ++brackets > 1) return std::nullopt;
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  out.push_back(cur);
  for (const QString& p : out)
    if (p.isEmpty()) return std::nullopt;
  return out;
}

Item ReadItem(const QString& text) {
  Item it;
  // A point (p, q): the whole piece in one pair of brackets with a comma inside.
  if (text.startsWith(u'(') && text.endsWith(u')')) {
    int depth = 0, comma = -1;
    bool wholeSpan = true;
    for (int i = 0; i < text.size(); ++i) {
      if (text[i] == u'(') ++depth;
      // In "(1)(2,3)" the first bracket closes before the end, so the item is not a point.
      if (text[i] == u')' && --depth == 0 && i != text.size() - 1) wholeSpan = false;
      if (text[i] == u',' && depth == 1) {
        if (comma >= 0) throw Unreadable{};
        comma = i;
      }
    }
    if (wholeSpan && comma > 0) {
      // The text inside the brackets is split at the one comma of depth 1. Both halves must be
      // free of relations, and each keeps all of its ± branches.
      const QString p = text.mid(1, comma - 1), q = text.mid(comma + 1, text.size() - comma - 2);
      if (p.isEmpty() || q.isEmpty()) throw Unreadable{};
      QString r1, r2;
      Parser a(p), b(q);
      const auto e1 = a.chain(&r1), e2 = b.chain(&r2);
      if (!r1.isEmpty() || !r2.isEmpty()) throw Unreadable{};
      it.point = true;
      it.px = e1[0];
      it.py = e2[0];
      return it;
    }
  }
  // A comma left over outside a point, as in "(1,2)x", makes the item unreadable.
  if (text.contains(u',')) throw Unreadable{};
  Parser parser(text);
  it.exprs = parser.chain(&it.rels);
  return it;
}

void AddDistinct(std::vector<RF>& set, const RF& v) {
  for (const RF& w : set)
    if (Equal(w, v)) return;
  set.push_back(v);
}

// a·L + b with a constant a ≠ 0 and b constant: the letter L, −b/a and the sign of a.
bool Linear(const RF& d, int* letter, Surd* point, bool* positive) {
  if (!d.d.constant()) return false;
  int found = -1;
  Surd a, b;
  for (const auto& [m, c] : d.n.t) {
    int deg = 0, which = -1;
    for (int i = 0; i < kLetters; ++i)
      if (m[size_t(i)]) deg += m[size_t(i)], which = i;
    if (deg == 0) {
      b = c;
    } else if (deg == 1) {
      if (found >= 0 && found != which) return false;
      found = which;
      a = c;
    } else {
      return false;
    }
  }
  if (found < 0) return false;
  *letter = found;
  *point = -(b * Inverse(a));
  *positive = a.approx() > 0;
  return true;
}

Interval Everything() { return Interval{}; }

// Takes the larger lower bound and the smaller upper bound; at equal values a bound stays closed
// only if both were: [1, ∞) ∩ (1, 5] is (1, 5].
Interval Intersect(const Interval& p, const Interval& q) {
  Interval r;
  if (p.lo.inf) r.lo = q.lo;
  else if (q.lo.inf) r.lo = p.lo;
  else {
    const int c = Compare(p.lo.v, p.lo.x, q.lo.v, q.lo.x);
    r.lo = c > 0 ? p.lo : q.lo;
    if (c == 0) r.lo.closed = p.lo.closed && q.lo.closed;
  }
  if (p.hi.inf) r.hi = q.hi;
  else if (q.hi.inf) r.hi = p.hi;
  else {
    const int c = Compare(p.hi.v, p.hi.x, q.hi.v, q.hi.x);
    r.hi = c < 0 ? p.hi : q.hi;
    if (c == 0) r.hi.closed = p.hi.closed && q.hi.closed;
  }
  return r;
}

// A bound at infinity never makes an interval empty; equal finite ends are empty unless both are
// closed.
bool Empty(const Interval& i) {
  if (i.lo.inf || i.hi.inf) return false;
  const int c = Compare(i.lo.v, i.lo.x, i.hi.v, i.hi.x);
  return c > 0 || (c == 0 && !(i.lo.closed && i.hi.closed));
}

// One relation "left rel right" as the set of the letter's values.
Interval Relation(const RF& left, QChar rel, const RF& right, int* letter) {
  int l = -1;
  Surd p;
  bool positive = true;
  // left − right must be linear in one letter, and *letter carries that letter across every
  // relation of the answer. "x+1<3" gives x − 2, so x < 2; "−x<3" gives a negative a, so it reads
  // x > −3.
  if (!Linear(left + -right, &l, &p, &positive)) throw Unreadable{};
  if (*letter >= 0 && *letter != l) throw Unreadable{};
  *letter = l;
  // a·L + b rel 0 is L rel p, or its mirror when a < 0.
  QChar r = rel;
  if (!positive) r = rel == u'<' ? u'>' : rel == u'>' ? u'<' : rel == u'n' ? u'm' : rel == u'm' ? u'n' : rel;
  Bound b;
  b.inf = false;
  b.v = p;
  b.x = p.approx();
  Interval i;
  // = sets both bounds closed, which leaves a single point.
  if (r == u'<' || r == u'n' || r == u'=') {
    i.hi = b;
    i.hi.closed = r != u'<';
  }
  if (r == u'>' || r == u'm' || r == u'=') {
    i.lo = b;
    i.lo.closed = r != u'>';
  }
  return i;
}

std::vector<Interval> Union(std::vector<Interval> parts) {
  parts.erase(std::remove_if(parts.begin(), parts.end(), Empty), parts.end());
  // −∞ lower bounds come first; at the same value a closed lower bound comes before an open one.
  std::sort(parts.begin(), parts.end(), [](const Interval& a, const Interval& b) {
    if (a.lo.inf != b.lo.inf) return a.lo.inf;
    if (a.lo.inf) return false;
    const int c = Compare(a.lo.v, a.lo.x, b.lo.v, b.lo.x);
    return c != 0 ? c < 0 : a.lo.closed && !b.lo.closed;
  });
  std::vector<Interval> out;
  for (const Interval& i : parts) {
    if (!out.empty()) {
      Interval& last = out.back();
      bool joins = last.hi.inf;
      if (!joins && !i.lo.inf) {
        const int c = Compare(i.lo.v, i.lo.x, last.hi.v, last.hi.x);
        // Overlapping intervals join, and so do touching ones where at least one end is closed:
        // (−∞, 1) and [1, 3] give (−∞, 3], but (−∞, 1) and (1, 3] stay apart.
        joins = c < 0 || (c == 0 && (i.lo.closed || last.hi.closed));
      } else if (i.lo.inf) {
        // A −∞ lower bound after sorting means last starts at −∞ too, so the two overlap.
        joins = true;
      }
      if (joins) {
        if (!last.hi.inf) {
          if (i.hi.inf) last.hi = i.hi;
          else {
            const int c = Compare(i.hi.v, i.hi.x, last.hi.v, last.hi.x);
            if (c > 0) last.hi = i.hi;
            else if (c == 0) last.hi.closed = last.hi.closed || i.hi.closed;
          }
        }
        continue;
      }
    }
    out.push_back(i);
  }
  return out;
}

bool SameBound(const Bound& a, const Bound& b) {
  // Infinite bounds match each other; finite ones need the exact value and the same closedness.
  return a.inf == b.inf && (a.inf || (a.v == b.v && a.closed == b.closed));
}

// Tried in order: a lone point, one inequality, chains with order relations, values or
// assignments, and last one general equation. rangeOnly makes the inner call skip the inequality
// branch, so it cannot call itself again.
std::shared_ptr<Meaning> Interpret(const std::vector<Item>& items, bool rangeOnly = false) {
  auto m = std::make_shared<Meaning>();
  // A point (p, q): the pair χ = p, ｙ = q.
  if (items.size() == 1 && items[0].point) {
    if (items[0].px.size() != 1 || items[0].py.size() != 1) throw Unreadable{};
    m->kind = Meaning::System;
    // Letter indices 0 and 1 are x and y.
    m->system[0] = items[0].px[0];
    m->system[1] = items[0].py[0];
    return m;
  }
  for (const Item& it : items)
    if (it.point) throw Unreadable{};

  bool anyOrder = false, allPlainOrAssign = true;
  for (const Item& it : items) {
    int l;
    Vals v;
    const bool assign = Assignment(it, &l, &v);
    if (!it.rels.isEmpty() && !assign) allPlainOrAssign = false;
    for (QChar r : it.rels)
      if (r != u'=') anyOrder = true;
  }

  if (anyOrder && !rangeOnly && items.size() == 1 && items[0].rels.size() == 1) {
    // One inequality: a range when it is linear in one letter, else a relation in several.
    try {
      return Interpret(items, true);
    } catch (const Unreadable&) {
      const Vals& l = items[0].exprs[0];
      const Vals& r = items[0].exprs[1];
      // A bare throw passes on the same Unreadable.
      if (l.size() != 1 || r.size() != 1) throw;
      const QChar rel = items[0].rels[0];
      m->kind = Meaning::Inequality;
      m->strict = rel == u'<' || rel == u'>';
      // Stored as an expression below zero: for < and n it is l − r, for > and m it is r − l.
      // "xy>1" gives 1 − xy, strict.
      m->equation = rel == u'<' || rel == u'n' ? l[0] + -r[0] : r[0] + -l[0];
      // A constant or a letter in the denominator still ends the reading.
      if (IsConstant(*m->equation) || !m->equation->d.constant()) throw;
      return m;
    }
  }
  if (anyOrder) {
    // A relation chain, or several read as a union of ranges, all in one letter.
    int letter = -1;
    std::vector<Interval> parts;
    for (const Item& it : items) {
      // Every item of a range needs a relation; a plain value among them ends the reading.
      if (it.rels.isEmpty()) throw Unreadable{};
      Interval i = Everything();
      for (int k = 0; k < it.rels.size(); ++k) {
        const Vals& a = it.exprs[size_t(k)];
        const Vals& b = it.exprs[size_t(k + 1)];
        if (a.size() != 1 || b.size() != 1) throw Unreadable{};
        // "1<x<3" intersects x > 1 with x < 3, giving (1, 3).
        i = Intersect(i, Relation(a[0], it.rels[k], b[0], &letter));
      }
      parts.push_back(i);
    }
    m->kind = Meaning::Range;
    m->letter = letter;
    m->range = Union(parts);
    return m;
  }

  if (allPlainOrAssign) {
    // Several "letter = value" with different letters: a pair (or more) of values.
    std::map<int, Vals> byLetter;
    int plain = 0;
    for (const Item& it : items) {
      int l;
      Vals v;
      if (Assignment(it, &l, &v)) byLetter[l].insert(byLetter[l].end(), v.begin(), v.end());
      else ++plain;
    }
    // Two or more letters make a system: "x=1[y=2" gives {x: 1, y: 2}. Plain values mixed in, a
    // letter given twice or a ± value end the reading.
    if (byLetter.size() >= 2) {
      if (plain) throw Unreadable{};
      for (const Item& it : items) {
        int l;
        Vals v;
        Assignment(it, &l, &v);
        if (v.size() != 1 || m->system.count(l)) throw Unreadable{};
        m->system[l] = v[0];
      }
      m->kind = Meaning::System;
      return m;
    }
    m->kind = Meaning::Values;
    // The letter is the lowest-indexed one assigned. Plain values are gathered too: "x=1,2" gives
    // x in {1, 2}, and "x=p2" gives x in {2, −2}.
    if (!byLetter.empty()) m->letter = byLetter.begin()->first;
    for (const Item& it : items) {
      int l;
      Vals v;
      if (!Assignment(it, &l, &v)) v = it.exprs[0];
      for (const RF& r : v) AddDistinct(m->values, r);
    }
    // A single "letter = value" also keeps letter − value, so it can match an Equation answer.
    if (items.size() == 1 && m->letter >= 0 && m->values.size() == 1)
      m->equation = RF{PLetter(m->letter)} + -m->values[0];
    return m;
  }

  // An equation that is not "letter = value": the set of its solutions.
  if (items.size() != 1 || items[0].rels != QStringLiteral("=")) throw Unreadable{};
  const Vals& l = items[0].exprs[0];
  const Vals& r = items[0].exprs[1];
  if (l.size() != 1 || r.size() != 1) throw Unreadable{};
  m->kind = Meaning::Equation;
  m->equation = l[0] + -r[0];
  // Identities and contradictions, such as "1=1" and "1=2", are not accepted as equations.
  if (IsZero(*m->equation) || IsConstant(*m->equation)) throw Unreadable{};
  return m;
}

// e and f have the same solutions when one is a constant multiple of the other.
bool Proportional(const RF& e, const RF& f) {
  // Cross-multiplied numerators are compared. The factor k comes from b's first monomial, and then
  // a must equal k·b: x + y − 3 and 2x + 2y − 6 give k = 2.
  const Poly a = e.n * f.d, b = f.n * e.d;
  if (a.zero() || b.zero()) return false;
  const auto& [mono, cb] = *b.t.begin();
  auto it = a.t.find(mono);
  if (it == a.t.end()) return false;
  const Surd k = it->second * Inverse(cb);
  return a == b * PConst(k);
}

// Values are kept distinct by AddDistinct, so equal sizes and every x found in b mean the same
// set.
bool SameSet(const std::vector<RF>& a, const std::vector<RF>& b) {
  if (a.size() != b.size()) return false;
  for (const RF& x : a) {
    bool found = false;
    for (const RF& y : b) found = found || Equal(x, y);
    if (!found) return false;
  }
  return true;
}

// r is the right answer and decides the case; t is the typed one.
bool Same(const Meaning& t, const Meaning& r) {
  switch (r.kind) {
    case Meaning::Values:
      if (t.kind == Meaning::Values) {
        // Letters count only when both answers name one, so "2" matches "x=2".
        if (t.letter >= 0 && r.letter >= 0 && t.letter != r.letter) return false;
        return SameSet(t.values, r.values);
      }
      // A typed "2x=4" is no assignment, since its coefficient is 2, so it becomes the Equation 2x
      // − 4, which is proportional to the x − 2 kept for a right "x=2".
      if (t.kind == Meaning::Equation && r.equation) return Proportional(*t.equation, *r.equation);
      return false;
    case Meaning::System:
      if (t.kind != Meaning::System || t.system.size() != r.system.size()) return false;
      for (const auto& [l, v] : r.system) {
        auto it = t.system.find(l);
        if (it == t.system.end() || !Equal(it->second, v)) return false;
      }
      return true;
    case Meaning::Equation:
      return t.equation && (t.kind == Meaning::Equation || t.kind == Meaning::Values) &&
             Proportional(*t.equation, *r.equation);
    case Meaning::Inequality: {
      if (t.kind != Meaning::Inequality || t.strict != r.strict) return false;
      // e < 0 and f < 0 agree when e is a positive multiple of f.
      if (!Proportional(*t.equation, *r.equation)) return false;
      const Poly a = t.equation->n, b = r.equation->n;
      const auto& [mono, cb] = *b.t.begin();
      // Proportional allows any sign, so the ratio must also be positive: 1 − x < 0 does not match
      // x − 1 < 0. at() finds the monomial because Proportional already matched all terms.
      return (a.t.at(mono) * Inverse(cb)).approx() > 0;
    }
    case Meaning::Range:
      // Ranges are built by Union in sorted order, so they match interval by interval.
      if (t.kind != Meaning::Range || t.letter != r.letter || t.range.size() != r.range.size()) return false;
      for (size_t i = 0; i < t.range.size(); ++i)
        if (!SameBound(t.range[i].lo, r.range[i].lo) || !SameBound(t.range[i].hi, r.range[i].hi)) return false;
      return true;
  }
  return false;
}

// ------------------------------------------------------------------------ as text

QString QText(Q q) { return q.d == 1 ? QString::number(q.n) : QStringLiteral("%1/%2").arg(q.n).arg(q.d); }

// (1, 1) and (2, 3) print as "1+2*sqrt(3)"; a negative term brings its own minus.
QString SurdText(const Surd& s) {
  if (s.zero()) return QStringLiteral("0");
  QString out;
  for (const auto& [rad, c] : s.t) {
    QString term;
    if (rad == 1) term = QText(c);
    else if (c == Q{1, 1}) term = QStringLiteral("sqrt(%1)").arg(rad);
    else if (c == Q{-1, 1}) term = QStringLiteral("-sqrt(%1)").arg(rad);
    else term = QStringLiteral("%1*sqrt(%2)").arg(QText(c)).arg(rad);
    if (!out.isEmpty() && !term.startsWith(u'-')) out += u'+';
    out += term;
  }
  return out;
}

QString PolyText(const Poly& p) {
  if (p.zero()) return QStringLiteral("0");
  QString out;
  // Highest degree first reads as a textbook writes it.
  std::vector<std::pair<Mono, Surd>> terms(p.t.rbegin(), p.t.rend());
  for (const auto& [m, c] : terms) {
    QString mono;
    for (int i = 0; i < kLetters; ++i) {
      if (!m[size_t(i)]) continue;
      if (!mono.isEmpty()) mono += u'*';
      mono += QLatin1String(kLetterNames[i]);
      if (m[size_t(i)] > 1) mono += QStringLiteral("^%1").arg(m[size_t(i)]);
    }
    QString coef = SurdText(c);
    const bool compound = c.t.size() > 1;
    QString term;
    // Coefficients of several terms are put in brackets, so "(1+sqrt(2))*x" keeps its meaning.
    if (compound) coef = QStringLiteral("(") + coef + QStringLiteral(")");
    if (mono.isEmpty()) term = coef;
    else if (coef == QStringLiteral("1")) term = mono;
    else if (coef == QStringLiteral("-1")) term = QStringLiteral("-") + mono;
    else term = coef + QStringLiteral("*") + mono;
    if (!out.isEmpty() && !term.startsWith(u'-')) out += u'+';
    out += term;
  }
  return out;
}

QString RFText(const RF& r) {
  if (r.d.constant()) return PolyText(r.n);
  return QStringLiteral("(") + PolyText(r.n) + QStringLiteral(")/(") + PolyText(r.d) + QStringLiteral(")");
}

QString BoundText(const Bound& b) { return SurdText(b.v); }

}  // namespace

Reading Read(const QString& codes) {
  // Empty codes and codes longer than 200 give an empty reading, and so does anything Unreadable
  // thrown on the way.
  if (codes.isEmpty() || codes.size() > 200) return {};
  try {
    const auto pieces = Pieces(codes);
    if (!pieces) return {};
    std::vector<Item> items;
    for (const QString& p : *pieces) items.push_back(ReadItem(p));
    return Reading{Interpret(items)};
  } catch (const Unreadable&) {
    return {};
  }
}

bool SameValue(const Reading& typed, const Reading& right) {
  if (!typed || !right) return false;
  try {
    // Comparing can itself throw, for example when Inverse meets zero; that counts as different.
    return Same(*typed.meaning, *right.meaning);
  } catch (const Unreadable&) {
    return false;
  }
}

QString Describe(const Reading& r) {
  if (!r) return QString();
  const Meaning& m = *r.meaning;
  QStringList parts;
  switch (m.kind) {
    case Meaning::Values:
      for (const RF& v : m.values) parts << RFText(v);
      return (m.letter >= 0 ? QLatin1String(kLetterNames[m.letter]) + QStringLiteral(" in ") : QString()) +
             QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
    case Meaning::System:
      for (const auto& [l, v] : m.system) parts << QLatin1String(kLetterNames[l]) + QStringLiteral(": ") + RFText(v);
      return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
    case Meaning::Equation:
      return RFText(*m.equation) + QStringLiteral(" = 0");
    case Meaning::Inequality:
      return RFText(*m.equation) + (m.strict ? QStringLiteral(" < 0") : QStringLiteral(" <= 0"));
    case Meaning::Range: {
      const QString l = m.letter >= 0 ? QLatin1String(kLetterNames[m.letter]) : QStringLiteral("?");
      for (const Interval& i : m.range) {
        QString s;
        // An interval with equal ends prints as "x = value".
        if (!i.lo.inf && !i.hi.inf && i.lo.v == i.hi.v) s = l + QStringLiteral(" = ") + BoundText(i.lo);
        else {
          if (!i.lo.inf) s += BoundText(i.lo) + (i.lo.closed ? QStringLiteral(" <= ") : QStringLiteral(" < "));
          s += l;
          if (!i.hi.inf) s += (i.hi.closed ? QStringLiteral(" <= ") : QStringLiteral(" < ")) + BoundText(i.hi);
          if (i.lo.inf && i.hi.inf) s = QStringLiteral("all ") + l;
        }
        parts << s;
      }
      // No intervals at all prints as "no " and the letter.
      return parts.isEmpty() ? QStringLiteral("no ") + l : parts.join(QStringLiteral(" or "));
    }
  }
  return QString();
}

bool SameAsAny(const QString& typed, const QStringList& rights) {
  // The typed answer is read once, but each right answer is read on every call; the first match
  // returns.
  const Reading t = Read(typed);
  if (!t) return false;
  for (const QString& r : rights)
    if (SameValue(t, Read(r))) return true;
  return false;
}

namespace {

// Shown in the hints, indexed like kLetterCodes.
const char16_t* const kLetterGlyphs[kLetters] = {u"χ", u"ｙ", u"ａ", u"ｂ", u"ｃ"};

bool AllDigits(const QString& t) {
  return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

// Fractions typed k den k num k whose parts are whole numbers with a common factor.
bool UnreducedFraction(const QString& codes) {
  // Splitting "k4k2kk6k3k" at k gives "", "4", "2", "", "6", "3", "", so the pairs at 1, 2 and at
  // 4, 5 are the parts; both pairs have a common factor here.
  const QStringList parts = codes.split(u'k');
  // k den k num k: the pieces between the first and second, second and third k of each fraction.
  for (int i = 1; i + 1 < parts.size(); i += 3) {
    if (!AllDigits(parts[i]) || !AllDigits(parts[i + 1])) continue;
    bool okD = false, okN = false;
    const qlonglong d = parts[i].toLongLong(&okD), n = parts[i + 1].toLongLong(&okN);
    if (okD && okN && d > 0 && n > 0 && Gcd(d, n) > 1) return true;
  }
  return false;
}

// A root of a whole number that holds a square (√12, √8).
bool RootToSimplify(const QString& codes) {
  // When roots open and close in pairs, the odd pieces are the insides: "r12r" gives "12", which
  // holds 4.
  const QStringList parts = codes.split(u'r');
  for (int i = 1; i < parts.size(); i += 2) {
    if (!AllDigits(parts[i])) continue;
    bool ok = false;
    const qlonglong n = parts[i].toLongLong(&ok);
    if (!ok) continue;
    for (qlonglong f = 2; f * f <= n; ++f)
      if (n % (f * f) == 0) return true;
  }
  return false;
}

// A root in the denominator of a fraction, or divided by.
bool RootBelow(const QString& codes) {
  // "/r" is a division by a root; pieces 1, 4, 7… after splitting at k are denominators.
  if (codes.contains(QStringLiteral("/r"))) return true;
  const QStringList parts = codes.split(u'k');
  for (int i = 1; i < parts.size(); i += 3)
    if (parts[i].contains(u'r')) return true;
  return false;
}

bool AnyRight(const QStringList& rights, bool (*test)(const QString&)) {
  for (const QString& r : rights)
    if (test(r)) return true;
  return false;
}

bool AllRights(const QStringList& rights, bool (*test)(const QString&)) {
  // With no right answers this is false, so hints that need every right answer to agree stay
  // silent.
  if (rights.isEmpty()) return false;
  for (const QString& r : rights)
    if (!test(r)) return false;
  return true;
}

bool HasPoint(const QString& c) { return c.contains(QStringLiteral(",")) && c.startsWith(u'('); }
bool HasDecimal(const QString& c) { return c.contains(u'.'); }
bool HasBracket(const QString& c) { return c.contains(u'('); }
bool HasBrace(const QString& c) { return c.contains(u'['); }
bool HasDescending(const QString& c) { return c.contains(u'>') || c.contains(u'm'); }

}  // namespace

// Returns the first hint whose test fires, in a fixed order: a missing or extra "letter =", a root
// below, a typed /, an unreduced fraction, a root to simplify, decimals, the form of a system or
// range, the order of values and brackets, and last a general message. Most tests fire when the
// typed codes show a form that no right answer shows.
QString FormHint(const QString& typed, const QStringList& rights) {
  const Reading t = Read(typed);
  std::vector<Reading> rs;
  for (const QString& r : rights) rs.push_back(Read(r));
  // Also false when any right answer is unreadable or there are none.
  const auto allRights = [&](auto test) {
    if (rs.empty()) return false;
    for (const Reading& r : rs)
      if (!r || !test(*r.meaning)) return false;
    return true;
  };
  if (t && t.meaning->kind == Meaning::Values && t.meaning->letter < 0) {
    int letter = -1;
    // Every right answer must name the same letter, and that letter goes into the message.
    if (allRights([&](const Meaning& m) {
          if (m.kind != Meaning::Values || m.letter < 0 || (letter >= 0 && m.letter != letter)) return false;
          letter = m.letter;
          return true;
        }))
      return QStringLiteral("「%1＝…」の形で答えよう。").arg(QString::fromUtf16(kLetterGlyphs[letter]));
  }
  if (RootBelow(typed) && !AnyRight(rights, RootBelow)) return QStringLiteral("分母に√がない形にしよう。");
  if (typed.contains(u'/') && !AnyRight(rights, [](const QString& c) { return c.contains(u'/'); }))
    return QStringLiteral("／は÷になるよ。分数は k キーで。");
  if (t && t.meaning->kind == Meaning::Values && t.meaning->letter >= 0 &&
      allRights([](const Meaning& m) { return m.kind == Meaning::Values && m.letter < 0; }))
    return QStringLiteral("「%1＝」をつけずに答えよう。").arg(QString::fromUtf16(kLetterGlyphs[t.meaning->letter]));
  if (UnreducedFraction(typed) && !AnyRight(rights, UnreducedFraction)) return QStringLiteral("分数は約分して答えよう。");
  if (RootToSimplify(typed) && !AnyRight(rights, RootToSimplify)) return QStringLiteral("√の中はできるだけ小さくしよう。");
  if (HasDecimal(typed) && !AnyRight(rights, HasDecimal)) return QStringLiteral("小数ではなく分数で答えよう。");
  // Fires when every right answer holds a point and the typed one holds none.
  if (!HasDecimal(typed) && AllRights(rights, HasDecimal)) return QStringLiteral("小数で答えよう。");
  if (t && t.meaning->kind == Meaning::System) {
    // A system typed as a point, or without [, gets the layout hint if all right answers use [;
    // otherwise the order is named.
    if (HasPoint(typed) || !HasBrace(typed)) {
      if (AllRights(rights, HasBrace)) return QStringLiteral("「χ＝…」と「ｙ＝…」を ｛ で分けて書こう。");
    }
    return QStringLiteral("書く順番を問題に合わせよう。");
  }
  if (t && t.meaning->kind == Meaning::Range) {
    if (HasDescending(typed) && !AnyRight(rights, HasDescending)) return QStringLiteral("小さい数を左に書こう。");
    return QStringLiteral("範囲の書き方を問題に合わせよう。");
  }
  if (t && t.meaning->kind == Meaning::Values && t.meaning->values.size() > 1) return QStringLiteral("答えを並べる順番を見直そう。");
  // Brackets are checked both ways: missing when all right answers have them, extra when none have
  // them.
  if (!HasBracket(typed) && AllRights(rights, HasBracket)) return QStringLiteral("因数分解した形で答えよう。");
  if (HasBracket(typed) && !AnyRight(rights, HasBracket)) return QStringLiteral("かっこをはずして整理しよう。");
  return QStringLiteral("問題が求める形で答えよう。");
}

}  // namespace valuejudge
