// The shipped texts of the last master and of the ending, as the message window shows them with
// a hero name of the full eight characters: every message fits the window.
#include <gtest/gtest.h>

#include "battle/finale.h"
#include "events/message.h"

namespace {

const QString kData = QStringLiteral(TALORIX_GAME_DIR "/DATA3/");
const QString kName = QStringLiteral("ながいなまえのこ");

// Rows of a message whose lines are printed one below the other. Eight rows are wholly visible
// in the window's text area.
int rowsOf(const QStringList& lines) {
  int rows = 0;
  for (QString line : lines) {
    const int star = line.indexOf(u'*');
    if (star >= 0) line.replace(star, 1, kName);
    rows += int(MessageWindow::wrap(line).size());
  }
  return rows;
}

constexpr int kVisibleRows = 8;

}  // namespace

TEST(ChallengeTexts, EveryMessageFitsTheWindow) {
  const QStringList t = ReadChallengeTexts(kData);
  ASSERT_EQ(t.size(), 14);  // a closing speech of six pages
  for (int i = 0; i <= 6; ++i) EXPECT_LE(rowsOf({t[i]}), kVisibleRows) << "field " << i;
  EXPECT_LE(rowsOf(t.mid(7, 6)), kVisibleRows) << "the closing speech";
  EXPECT_LE(rowsOf({t[13]}), kVisibleRows) << "the final line";
  for (const QString& f : t) EXPECT_LE(f.count(u'*'), 1) << f.toStdString();
  // Each row of the layout is filled with blanks to its end; a page starts on a new row.
  for (int i = 0; i < t.size(); ++i) EXPECT_FALSE(t[i].startsWith(u' ')) << "field " << i;

  const std::vector<EndingText> e = ReadEndingTexts(kData);
  ASSERT_EQ(e.size(), 4u);
  for (size_t k = 0; k < e.size(); ++k) EXPECT_LE(rowsOf({e[k].first, e[k].second}), kVisibleRows) << "record " << k + 1;
}
