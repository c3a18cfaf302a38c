// A problem file from the fuzzed bytes: parsed as the battle reads it and as the checker does,
// then every problem it holds shown through the typesetting engine.
#include "battle/problembank.h"
#include "battle/typeset.h"
#include "fuzz/fuzz.h"
#include "shell/game.h"
#include "text/cp932.h"

TALORIX_FUZZ_TARGET(mon) {
  const QString path = QStringLiteral("MON31/MON1.DAT");
  const QString text = cp932::decode(FuzzBytes(data, size));
  std::vector<DataError> faults;
  CheckProblemText(path, text, faults);
  for (const DataError& e : faults) FUZZ_CHECK(e.toString().size() < 400 && !e.toString().contains(QChar(0)));
  ProblemFile pf;
  try {
    pf = ParseProblemText(path, text);
  } catch (const DataError& e) {
    FUZZ_CHECK(e.toString().size() < 400);
    return 0;
  }
  FUZZ_CHECK(pf.records.size() <= 10);
  static Game* g = [] {
    auto* game = new Game;
    for (int k = 0; k <= 40; ++k) game->st.glyphSheetCol(k) = k % 37;
    game->sheets.glyphs = QImage(303, 19, QImage::Format_RGB32);
    game->sheets.glyphs.fill(0xFFFFFFFFu);
    return game;
  }();
  int p = 0;
  for (const ProblemRecord& r : pf.records) {
    StoreProblemRecord(g->st, 1, ++p, r);
    FUZZ_CHECK(r.answerCount >= 0 && r.answerCount <= 10);
  }
  g->st.mapMonsterGroups(1) = QStringLiteral("1");
  g->st.battleGroup = 1;
  for (int q = 1; q <= p; ++q) {
    g->st.battleProblem = int16(q);
    ShowProblem(*g);
    for (int k = 1; k <= 10; ++k)
      for (QChar c : g->st.answerTexts(k, q, 1)) TypesetCode(*g, c, 3);
    TypesetCode(*g, glyph::kLineEnd, 3);
  }
  return 0;
}
