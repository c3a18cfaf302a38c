#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "shell/game.h"
#include "shell/notebook.h"
#include "support/fixture.h"

namespace {

QDateTime At(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

record::Line L(const char* when, int group, int problem, record::Verdict v, const char* answer = "") {
  record::Line l;
  l.when = At(when);
  l.level = 1;
  l.group = group;
  l.problem = problem;
  l.verdict = v;
  l.answer = QString::fromUtf8(answer);
  return l;
}

using V = record::Verdict;

// Missed turns gather per problem, newest miss first; a right answer alone is no miss, and
// the last wrong answer typed is kept even when a flight came after it.
TEST(Notebook, CollectsMissedProblemsNewestFirst) {
  const std::vector<record::Line> lines = {
      L("2026-11-02 10:00:00", 4, 1, V::Wrong, "k3k2k"), L("2026-11-02 10:00:10", 4, 1, V::Right, "k2k3k"),
      L("2026-11-02 10:01:00", 4, 2, V::Right, "5"),     L("2026-11-02 10:02:00", 5, 3, V::Unlisted, "9"),
      L("2026-11-02 10:02:30", 5, 3, V::Fled),           L("2026-11-03 09:00:00", 6, 7, V::TimeUp),
      L("2026-11-03 09:01:00", 6, 8, V::Caught),         L("2026-11-03 09:02:00", 6, 9, V::Right, "1"),
  };
  const std::vector<notebook::Entry> e = notebook::Collect(lines, {});
  ASSERT_EQ(e.size(), 4u);
  struct Want {
    int group, problem, misses;
    V last;
    const char* answer;
  };
  const Want want[] = {{6, 8, 1, V::Caught, ""}, {6, 7, 1, V::TimeUp, ""}, {5, 3, 2, V::Fled, "9"}, {4, 1, 1, V::Wrong, "k3k2k"}};
  for (std::size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e[i].group, want[i].group);
    EXPECT_EQ(e[i].problem, want[i].problem);
    EXPECT_EQ(e[i].misses, want[i].misses);
    EXPECT_EQ(e[i].lastVerdict, want[i].last);
    EXPECT_EQ(e[i].lastAnswer, QString::fromUtf8(want[i].answer));
    EXPECT_FALSE(e[i].done());
  }
}

// A review marks a problem until it is missed again; a review of a problem not in the record
// changes nothing.
TEST(Notebook, ReviewHoldsUntilTheNextMiss) {
  const std::vector<record::Line> lines = {L("2026-11-02 10:00:00", 4, 1, V::Wrong, "1"), L("2026-11-02 10:05:00", 4, 2, V::Fled),
                                           L("2026-11-04 10:00:00", 4, 2, V::TimeUp)};
  const std::vector<notebook::Review> reviews = {{1, 4, 1, At("2026-11-03 08:00:00")},
                                                 {1, 4, 2, At("2026-11-03 08:01:00")},
                                                 {1, 9, 9, At("2026-11-03 08:02:00")},
                                                 {2, 4, 1, At("2026-11-03 08:03:00")}};
  const std::vector<notebook::Entry> e = notebook::Collect(lines, reviews);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].problem, 2);
  EXPECT_FALSE(e[0].done());  // missed again after the review
  EXPECT_EQ(e[1].problem, 1);
  EXPECT_TRUE(e[1].done());
  EXPECT_EQ(e[1].reviewed, At("2026-11-03 08:00:00"));
}

TEST(Notebook, NoteFileRoundTripSkipsWhatIsNoReview) {
  QTemporaryDir dir;
  const QString path = notebook::NotePath(dir.path(), QStringLiteral("3"));
  EXPECT_TRUE(path.endsWith(QStringLiteral("/NOTE3.CSV")));
  EXPECT_TRUE(notebook::ReadNotes(path).empty());  // no file yet
  std::vector<notebook::Review> r;
  notebook::AddReview(r, {1, 4, 1, At("2026-11-03 08:00:00")});
  notebook::AddReview(r, {2, 12, 10, At("2026-11-03 08:01:00")});
  notebook::AddReview(r, {1, 4, 1, At("2026-11-05 08:00:00")});  // the later review of the same problem
  ASSERT_EQ(r.size(), 2u);
  ASSERT_TRUE(notebook::WriteNotes(path, r));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("2026-11-06 08:00:00,4,1,1\r\nnot a line\r\n2026-11-06 08:00:00,1,4,11\r\n2026-11-06,1,4,1\r\n2026-11-07 08:00:00,3,5,2");
  }
  const std::vector<notebook::Review> back = notebook::ReadNotes(path);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].when, At("2026-11-05 08:00:00"));
  EXPECT_EQ(back[1].group, 12);
  EXPECT_EQ(back[1].problem, 10);
  EXPECT_EQ(back[2].level, 3);  // the last line without its line end is still whole
  // A folder where the file should be is no note file.
  const QString folderPath = notebook::NotePath(dir.path(), QStringLiteral("4"));
  QDir().mkpath(folderPath);
  EXPECT_TRUE(notebook::ReadNotes(folderPath).empty());
  EXPECT_FALSE(notebook::WriteNotes(folderPath, r));
}

// Rows of 24 columns: full-width characters take one column, half-width ones half; closing
// punctuation hangs at the end of a row instead of beginning the next.
TEST(Notebook, RowsHangClosingPunctuation) {
  struct Case {
    const char* text;
    int columns;
    std::vector<const char*> rows;
  };
  const Case cases[] = {
      {"", 24, {""}},
      {"あいうえお", 5, {"あいうえお"}},
      {"あいうえおか", 5, {"あいうえお", "か"}},
      {"あいうえお。か", 5, {"あいうえお。", "か"}},
      {"あいうえ」。か", 5, {"あいうえ」。", "か"}},
      {"x=2 and y=3", 5, {"x=2 and y=", "3"}},
      {"両辺に３をかけるとx=6", 8, {"両辺に３をかける", "とx=6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QStringList want;
    for (const char* r : c.rows) want << QString::fromUtf8(r);
    EXPECT_EQ(notebook::Rows(QString::fromUtf8(c.text), c.columns), want);
  }
}

// The explanation of a problem is the #解説 line between its m line and the next; a problem
// without one has none, and other comments do not count.
TEST(Notebook, ExplanationsBelongToTheirProblem) {
  const QString text = QStringLiteral(
      "# group\nm1 一\ntA\np\ntB\na\n10,1,1,1\n1,-1,ok\n\n#= 1\n#解説 一の解説。\n"
      "m2 二\ntA\np\ntB\na\n10,1,1,1\n2,-1,ok\n\n#= 2\n# ただのコメント\n"
      "m3 三\ntA\np\ntB\na\n10,1,1,1\n3,-1,ok\n\n#=3\n  #解説   三の解説  \n#解説 二つ目は読まない\n");
  std::vector<DataError> faults;
  const ProblemFile pf = ParseProblemText(QStringLiteral("MON1.DAT"), text, &faults);
  ASSERT_EQ(pf.records.size(), 3u);
  const std::map<int, QString> ex = notebook::Explanations(text, pf.records);
  EXPECT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex.at(1), QStringLiteral("一の解説。"));
  EXPECT_EQ(ex.count(2), 0u);
  EXPECT_EQ(ex.at(3), QStringLiteral("三の解説"));
}

// The shipped banks are read with their titles, right answers and explanations; a missing
// file or problem is named instead.
TEST(Notebook, ProblemFilesOfTheGameFolder) {
  GameFolder game;
  game.put(QStringLiteral("MON31/MON2.DAT"), QStringLiteral("m1 たし算\ntA\np\ntB\na\n10,1,1,1\n3,5,ちがう\n2,-1,正解\n\n#= 2\n#解説 １＋１＝２。\n"));
  notebook::ProblemFiles files(game.path());
  const notebook::Problem& p = files.get(1, 2, 1);
  ASSERT_TRUE(p.found) << p.error.toStdString();
  EXPECT_EQ(p.title, QStringLiteral("たし算"));
  EXPECT_EQ(p.rightAnswer, QStringLiteral("2"));
  EXPECT_EQ(p.explanation, QStringLiteral("１＋１＝２。"));
  EXPECT_FALSE(files.get(1, 2, 2).found);
  const notebook::Problem& gone = files.get(2, 99, 1);
  EXPECT_FALSE(gone.found);
  EXPECT_FALSE(gone.error.isEmpty());
}

// The report's list of a pupil who missed many problems: every problem once, in tables of a few
// dozen rows each with its header (the help window lays a table out whole before drawing it).
TEST(Notebook, ALongReportListComesInTablesWithTheirHeadersAndStopsAtTheNewestHundred) {
  std::vector<notebook::Entry> entries(120);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].level = 1, entries[i].group = int(i / 10) + 1, entries[i].problem = int(i % 10) + 1;
    entries[i].lastMiss = At("2026-11-02 10:00:00");
    entries[i].misses = 1;
  }
  QTemporaryDir empty;
  notebook::ProblemFiles files(empty.path());
  const QString h = notebook::ReportSection(entries, files, nullptr);
  const int tables = int(h.count(QStringLiteral("<table")));
  EXPECT_EQ(tables, int(h.count(QStringLiteral("</table>"))));
  EXPECT_EQ(tables, int(h.count(QStringLiteral("<th>問題</th>"))));
  EXPECT_GE(tables, 2);
  EXPECT_LE(entries.size() / size_t(tables), 60u);
  // The newest hundred are listed (entries come newest first), the rest are named by count.
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(h.count(QStringLiteral("MON%1 の %2 問目<").arg(entries[i].group).arg(entries[i].problem)), i < 100 ? 1 : 0) << i;
  EXPECT_TRUE(h.contains(QStringLiteral("ほかの 20 問")));
}

}  // namespace
