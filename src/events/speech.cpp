/*
 * Fills the message lines from an event entry's two texts and shows them, choosing among three
 * forms by the first character of text 1. A "/" starts a condition on held crests, items or gold,
 * a "?" starts a yes/no question, and anything else gives two plain lines. Both texts have the
 * hero mark replaced before they are parsed. SpeakEnding does the same with the ending texts under
 * a fixed caption.
 */
#include "events/speech.h"

#include "events/message.h"
#include "shell/game.h"
#include "text/textutil.h"

namespace {

// "a+b" as (a, b); without "+" all of it is the first part.
void splitAtPlus(const QString& text, QString& first, QString& second) {
  const int plus = text.indexOf(u'+');
  // Only the first "+" divides, so "a+b+c" gives "a" and "b+c".
  first = plus < 0 ? text : text.left(plus);
  second = plus < 0 ? QString() : text.mid(plus + 1);
}

bool holdsCrest(const GameState& st, long long id) {
  // Looks through crest slots 1 to 6 for the id.
  for (int i = 1; i <= 6; ++i)
    if (st.crests(i) == id) return true;
  return false;
}

// Every slot of the bag is compared, empty ones included.
bool holdsItem(const GameState& st, long long id) {
  for (int j = 1; j <= 8; ++j)
    if (st.itemBag(j) == id) return true;
  return false;
}

}  // namespace

void SpeakEvent(Game& g, int k) {
  GameState& st = g.st;
  if (!st.eventCodes.inRange(k)) return;
  const QString caption =
      NumericValue(st.eventCodes(k)) == 6 ? QStringLiteral("看板") : QStringLiteral("会話");
  const QString t1 = ReplaceHeroMark(g, st.eventTexts(1, k));
  const QString t2 = ReplaceHeroMark(g, st.eventTexts(2, k));

  if (t1.startsWith(u'/')) {
    // "/A/B/line1+line2": B held wins; otherwise condition A chooses text 2 or the rest.
    const QStringList parts = t1.mid(1).split(u'/');
    // A missing part comes back from value() as an empty string, which is then read by
    // NumericValue.
    const long long a = NumericValue(parts.value(0));
    const long long b = NumericValue(parts.value(1));
    // Parts after the second "/" are joined back, so "/3/5/a/b" keeps "a/b" as the rest.
    const QString rest = parts.size() > 2 ? QStringList(parts.mid(2)).join(u'/') : QString();
    // Numbers 21 to 26 are crests and are looked for in the crest slots; any other number is
    // looked for in the item bag.
    const bool holdsB = (b > 20 && b < 27) ? holdsCrest(st, b) : holdsItem(st, b);
    if (holdsB) {
      const QString name = st.itemNames.inRange(b) ? st.itemNames(b) : QString();
      st.MessageLines(1) = PadRight(CutLeft(name, 8), 8) + QStringLiteral("をてにいれたのなら、先を急いで！");
      ShowMessage(g, 1, caption);
      return;
    }
    bool holdsA;
    // Above 30, A is a gold amount and the comparison is strict: "/50/…" holds only with 51 gold
    // or more.
    if (a > 30) holdsA = st.heroGold > a;
    else if (a > 20 && a < 27) holdsA = holdsCrest(st, a);
    else holdsA = holdsItem(st, a);
    splitAtPlus(holdsA ? t2 : rest, st.MessageLines(1), st.MessageLines(2));
    ShowMessage(g, 2, caption);
  } else if (t1.startsWith(u'?')) {
    st.MessageLines(1) = t1.mid(1);
    splitAtPlus(t2, st.MessageLines(9), st.MessageLines(10));
    AskYesNo(g, 1, caption);
  } else {
    st.MessageLines(1) = t1;
    st.MessageLines(2) = t2;
    ShowMessage(g, 2, caption);
  }
}

void SpeakEnding(Game& g, int k) {
  GameState& st = g.st;
  // Any k outside 1..4, such as 0 or 7, falls back to entry 4.
  if (k > 4 || k < 1) k = 4;
  st.MessageLines(1) = ReplaceHeroMark(g, st.endingTexts(1, k));
  st.MessageLines(2) = ReplaceHeroMark(g, st.endingTexts(2, k));
  ShowMessage(g, 2, QStringLiteral("会話"));
}
