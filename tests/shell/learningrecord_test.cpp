/*
 * Tests for the learning record and its report. record::ReadRecordFile reads a slot's CSV of
 * answer lines and counts bad and torn lines, and report::Compute turns the lines into totals,
 * group and day figures and wrong-answer listings, which PageHtml renders. FormatLine and
 * ParseLine must round-trip any field, and AppendLine, RecordPath, StartNewRecord and NoteNewGame
 * decide which file a slot writes and where an old record goes. WriteReportAll merges every slot's
 * files into one CSV. The expected figures come from a hand count of the fixture.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include "shell/game.h"
#include "shell/learningrecord.h"
#include "shell/learningreport.h"
#include "text/cp932.h"

namespace {

const QString kFixture = QStringLiteral(TALORIX_FIXTURES "/learning/RECORD1.CSV");

// Passed through record::WallClock, the same form the tests compare the lines' times against.
QDateTime At(const char* text) {
  return record::WallClock(QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// An empty array on a failed open makes the comparisons fail rather than throw.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture: ten record lines over three days, one line that is no record, and a torn last
// line. The figures below are counted by hand from it.
TEST(LearningRecord, ReadsTheRecordAndSkipsTornAndBadLines) {
  const record::ReadResult r = record::ReadRecordFile(kFixture);
  EXPECT_TRUE(r.found);
  EXPECT_TRUE(r.tornLast);
  // Only the non-record line counts as bad; the torn last line is reported through tornLast
  // instead.
  EXPECT_EQ(r.badLines, 1);
  ASSERT_EQ(r.lines.size(), 10u);
  const record::Line& l = r.lines[8];
  EXPECT_EQ(l.when, At("2026-11-04 09:00:00"));
  EXPECT_EQ(l.answer, QStringLiteral("k3k4k"));
  EXPECT_EQ(l.verdict, record::Verdict::Right);
  // The quotes and the comma inside this field survive parsing.
  EXPECT_EQ(l.monsterLine, QStringLiteral("\"そう, かんたんじゃないぞ\""));
  EXPECT_EQ(r.lines.back().when, At("2026-11-04 09:01:00"));
}

TEST(LearningRecord, ReportFiguresMatchTheHandCount) {
  const report::Figures f = report::Compute(record::ReadRecordFile(kFixture).lines);
  EXPECT_EQ(f.hero, QStringLiteral("ミナ"));
  EXPECT_EQ(f.heroLevel, 4);
  EXPECT_EQ(f.level, 1);
  EXPECT_EQ(f.first, At("2026-11-02 16:00:05"));
  EXPECT_EQ(f.last, At("2026-11-04 09:01:00"));
  EXPECT_EQ(f.turns, 10);
  // The ten turns hold two flights, so right 3, wrong 4 and time-up 1 make the eight answers.
  EXPECT_EQ(f.answers, 8);  // flights are no answers
  EXPECT_EQ(f.problems, 4);  // of the eight answers, four different problems
  EXPECT_EQ(f.right, 3);
  EXPECT_EQ(f.column(QStringLiteral("正解")), 3);
  EXPECT_EQ(f.column(QStringLiteral("まちがい")), 4);
  EXPECT_EQ(f.column(QStringLiteral("時間切れ")), 1);
  EXPECT_EQ(f.column(QStringLiteral("逃げた")), 2);
  EXPECT_EQ(f.hpLost, 21);
  EXPECT_EQ(f.seconds, 125);
  // Accuracy is 3/8 = 0.375 and the average is 125/8 = 15.625 seconds, shown on the page as "38%"
  // and "15.6 秒".
  EXPECT_DOUBLE_EQ(f.accuracy(), 3.0 / 8);
  EXPECT_DOUBLE_EQ(f.averageSeconds(), 125.0 / 8);

  struct GroupCase {
    int group, answers, problems, right, timeUps, flights, hpLost;
    long long seconds;
  };
  // The groups add up to the totals: answers 5+3=8, HP 9+12=21, seconds 55+70=125. Both flights
  // belong to group 2.
  const GroupCase groups[] = {{1, 5, 2, 2, 0, 0, 9, 55}, {2, 3, 2, 1, 1, 2, 12, 70}};
  ASSERT_EQ(f.groups.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const GroupCase& c = groups[i];
    const report::GroupFigures& g = f.groups[i];
    SCOPED_TRACE(c.group);
    EXPECT_EQ(g.level, 1);
    EXPECT_EQ(g.group, c.group);
    EXPECT_EQ(g.answers, c.answers);
    EXPECT_EQ(g.problems, c.problems);
    EXPECT_EQ(g.right, c.right);
    EXPECT_EQ(g.column(QStringLiteral("時間切れ")), c.timeUps);
    EXPECT_EQ(g.column(QStringLiteral("逃げた")), c.flights);
    EXPECT_EQ(g.hpLost, c.hpLost);
    EXPECT_EQ(g.seconds, c.seconds);
  }
  EXPECT_DOUBLE_EQ(f.groups[0].accuracy(), 0.4);
  // Group 1 has 2 right of 5, so 0.4, and 55/5 = 11 seconds. Group 2 has 70/3, shown as "23.3 秒".
  EXPECT_DOUBLE_EQ(f.groups[0].averageSeconds(), 11.0);
  EXPECT_DOUBLE_EQ(f.groups[1].averageSeconds(), 70.0 / 3);

  struct DayCase {
    const char* day;
    int answers, right;
  };
  // The days also add up: answers 4+2+2=8, right 2+0+1=3.
  const DayCase days[] = {{"2026-11-02", 4, 2}, {"2026-11-03", 2, 0}, {"2026-11-04", 2, 1}};
  ASSERT_EQ(f.days.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f.days[i].day, QDate::fromString(QString::fromLatin1(days[i].day), Qt::ISODate));
    EXPECT_EQ(f.days[i].answers, days[i].answers);
    EXPECT_EQ(f.days[i].right, days[i].right);
  }

  // The wrong answers, problem by problem: the one answered wrong three times first.
  // One listing per heading of the verdict table; no answer of another form here.
  ASSERT_EQ(f.listings.size(), 2u);
  EXPECT_TRUE(f.listings[1].problems.empty());
  const report::Listing& wrong = f.listings[0];
  EXPECT_EQ(wrong.heading, QStringLiteral("よくあるまちがい"));
  ASSERT_EQ(wrong.problems.size(), 2u);
  // Problems are ordered by their wrong total, so the one answered wrong three times comes first.
  EXPECT_EQ(wrong.problems[0].group, 1);
  EXPECT_EQ(wrong.problems[0].problem, 2);
  EXPECT_EQ(wrong.problems[0].total, 3);
  ASSERT_EQ(wrong.problems[0].answers.size(), 1u);
  EXPECT_EQ(wrong.problems[0].answers[0].answer, QStringLiteral("54"));
  EXPECT_EQ(wrong.problems[0].answers[0].count, 3);
  EXPECT_EQ(wrong.problems[0].answers[0].verdict, record::Verdict::Wrong);
  EXPECT_EQ(wrong.problems[0].answers[0].monsterLine, QStringLiteral("九九の８のだんをとなえてみな"));
  EXPECT_EQ(wrong.problems[1].group, 2);
  EXPECT_EQ(wrong.problems[1].total, 1);
  EXPECT_EQ(wrong.problems[1].answers[0].answer, QStringLiteral("12"));
  // An answer absent from the problem file is Unlisted, shown on the page as "（問題ファイルにない答え）".
  EXPECT_EQ(wrong.problems[1].answers[0].verdict, record::Verdict::Unlisted);
}

TEST(LearningRecord, PageShowsTheFigures) {
  report::PageInput in;
  in.slotText = QStringLiteral("1");
  in.recordPath = kFixture;
  report::ReadInto(in);
  // The topic callback ignores the level and names only group 1.
  in.topic = [](int, int group) { return group == 1 ? QStringLiteral("かけ算九九") : QString(); };
  const QString page = report::PageHtml(in);
  // "読めなかった行 2 行" counts both the bad line and the torn one.
  for (const char* want : {"ミナ", "初級", "38%", "15.6 秒", "40%", "11.0 秒", "23.3 秒", "かけ算九九", "3 回",
                           "「九九の８のだんをとなえてみな」", "（問題ファイルにない答え）", "2026-11-03",
                           "data:image/png;base64,", "読めなかった行 2 行", ">答えた回数</th>", "8 回", "4 問"})
    EXPECT_TRUE(page.contains(QString::fromUtf8(want))) << want;
  // Nothing to fetch from outside.
  EXPECT_FALSE(page.contains(QStringLiteral("http")));
}

TEST(LearningRecord, LinesRoundTrip) {
  struct Case {
    const char* hero;
    const char* answer;
    const char* line;
    record::Verdict verdict;
  };
  // The cases cover a hero with a comma and a trailing space, a quoted line with a comma, empty
  // fields, and the literal text backslash-r, which must stay apart from a real CR.
  const Case cases[] = {
      {"ミナ", "k3k2k", "逆だよ。", record::Verdict::Wrong},
      {"A,B ", "x=2[y=3", "\"ちがう\", と言った", record::Verdict::Right},
      {"タロウ", "", "", record::Verdict::TimeUp},
      {"ケン", "\\r", "", record::Verdict::Unlisted},
  };
  for (const Case& c : cases) {
    record::Line l;
    l.when = At("2026-12-01 08:30:00");
    l.hero = QString::fromUtf8(c.hero);
    l.heroLevel = 7;
    l.level = 2;
    l.group = 31;
    l.problem = 10;
    l.answer = QString::fromUtf8(c.answer);
    l.verdict = c.verdict;
    l.seconds = 42;
    l.hpLost = 5;
    l.monsterLine = QString::fromUtf8(c.line);
    record::Line back;
    ASSERT_TRUE(record::ParseLine(record::FormatLine(l), &back)) << c.hero;
    EXPECT_EQ(back.hero, l.hero);
    EXPECT_EQ(back.answer, l.answer);
    EXPECT_EQ(back.monsterLine, l.monsterLine);
    EXPECT_EQ(back.verdict, l.verdict);
    EXPECT_EQ(back.when, l.when);
    EXPECT_EQ(back.group, 31);
    EXPECT_EQ(back.seconds, 42);
  }
  // The codes as typed: the line end and backspace are written as text.
  EXPECT_EQ(record::AnswerText(QStringLiteral("x=1") + QChar(13) + QStringLiteral("y\\")), QStringLiteral("x=1\\ry\\\\"));
}

TEST(LearningRecord, AppendingAfterATornLineKeepsTheNewLine) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("RECORD1.CSV"));
  ASSERT_TRUE(QFile::copy(kFixture, path));
  // Makes the copy writable, whatever permissions the fixture had.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  record::Line l;
  l.when = At("2026-11-05 10:00:00");
  l.hero = QStringLiteral("ミナ");
  l.level = 1;
  l.group = 3;
  l.problem = 4;
  l.answer = QStringLiteral("7");
  l.verdict = record::Verdict::Right;
  ASSERT_TRUE(record::AppendLine(path, l));
  const record::ReadResult r = record::ReadRecordFile(path);
  EXPECT_FALSE(r.tornLast);
  // Appending ends the torn line first, so it becomes a bad line: 1+1 bad, 10+1 records.
  EXPECT_EQ(r.badLines, 2);  // the line that is no record, and the old torn one
  ASSERT_EQ(r.lines.size(), 11u);
  EXPECT_EQ(r.lines.back().when, l.when);
  EXPECT_TRUE(ReadAll(path).endsWith("\r\n"));
}

TEST(LearningRecord, NewFileHasHeaderAndNewGameKeepsTheOldRecord) {
  QTemporaryDir dir;
  const QString folder = dir.path() + u'/';
  const QString path = record::RecordPath(folder, QStringLiteral("3"));
  EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("RECORD3.CSV"));
  record::Line l;
  l.when = At("2026-11-05 10:00:00");
  l.level = 3;
  ASSERT_TRUE(record::AppendLine(path, l));
  const QByteArray bytes = ReadAll(path);
  // A new file starts with the UTF-8 byte order mark, then the header and CRLF.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" + record::HeaderLine().toUtf8() + "\r\n"));
  EXPECT_EQ(record::ReadRecordFile(path).lines.size(), 1u);

  // A new game in slot 3: the record moves aside under a dated name; a new game once more on
  // an empty record keeps nothing.
  Game g;
  LearningRecorder rec;
  rec.now = [] { return At("2026-11-06 07:08:09"); };
  g.recorder = &rec;
  // The data folder does not exist, so RecordFolder has to use saveDir.
  g.st.dataDir = QStringLiteral("/nonexistent/DATA3/");  // the template's folder; slots live apart
  g.st.saveDir = folder;
  EXPECT_EQ(record::RecordFolder(g.st), folder);
  NoteNewGame(g, 3);
  EXPECT_FALSE(QFileInfo::exists(path));
  // The kept name is the slot's name plus the recorder's now() as date digits, a dash and time
  // digits.
  const QString kept = folder + QStringLiteral("RECORD3-20261106-070809.CSV");
  EXPECT_EQ(ReadAll(kept), bytes);
  // With no record left, there is nothing to move and the result is empty.
  EXPECT_EQ(record::StartNewRecord(folder, QStringLiteral("3"), At("2026-11-06 07:08:09")), QString());
  // The same second twice does not overwrite the kept one.
  ASSERT_TRUE(record::AppendLine(path, l));
  // The same second again would reuse the kept name, so "-1" is added and the first copy stays
  // unchanged.
  EXPECT_EQ(record::StartNewRecord(folder, QStringLiteral("3"), At("2026-11-06 07:08:09")),
            folder + QStringLiteral("RECORD3-20261106-070809-1.CSV"));
  EXPECT_EQ(ReadAll(kept), bytes);
}

TEST(LearningRecord, ReportAllMergesEverySlot) {
  QTemporaryDir dir;
  const QString data = dir.path() + QStringLiteral("/DATA3/");
  QDir().mkpath(data);
  ASSERT_TRUE(QFile::copy(kFixture, data + QStringLiteral("RECORD2.CSV")));
  record::Line l;
  l.when = At("2026-10-01 12:00:00");
  l.hero = QStringLiteral("ケン");
  l.level = 2;
  ASSERT_TRUE(record::AppendLine(data + QStringLiteral("RECORD2-20261020-100000.CSV"), l));
  ASSERT_TRUE(record::AppendLine(data + QStringLiteral("RECORD1.CSV"), l));
  // The dated RECORD2 file still counts for slot 2, and "RECORDS.CSV" names no slot and is left
  // out.
  ASSERT_TRUE(record::AppendLine(data + QStringLiteral("RECORDS.CSV"), l));  // not a slot's record
  const QString out = dir.filePath(QStringLiteral("class.csv"));
  QString messages;
  QTextStream err(&messages);
  ASSERT_EQ(report::WriteReportAll(data, out, err), 0);
  const QStringList lines = QString::fromUtf8(ReadAll(out)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // The count is the header, the RECORD1 line, the dated RECORD2 line and the ten fixture records;
  // bad and torn lines are not written.
  ASSERT_EQ(lines.size(), 1 + 1 + 1 + 10);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("冒険の書,記録のファイル,") + record::HeaderLine()));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1,RECORD1.CSV,2026-10-01 12:00:00,ケン,")));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2,RECORD2-20261020-100000.CSV,")));
  // Each row starts with the slot and the file name, slot 1 first, with slot 2's dated file before
  // its current one.
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("2,RECORD2.CSV,2026-11-02 16:00:05,ミナ,3,1,1,1,56,正解,12,0,")));
}

// A group's topic is its first comment line after the tool lines, whatever their order.
TEST(LearningRecord, GroupTopicSkipsTheToolLines) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("MON31")));
  const struct {
    const char* text;
    const char* topic;
  } cases[] = {
      {"# 初級 グループ１：整数の計算\r\n#学年 小5\r\nm1\r\n", "整数の計算"},
      {"#学年 小5\r\n# 初級 グループ１：整数の計算\r\nm1\r\n", "整数の計算"},
      {"#解説 ちがう\r\n#式 x = 1\r\n#= 3\r\n# 式の計算\r\n", "式の計算"},
  };
  for (const auto& c : cases) {
    QFile f(dir.filePath(QStringLiteral("MON31/MON1.DAT")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The problem files are CP932, so GroupTopic is tested on CP932 bytes.
    f.write(cp932::encode(QString::fromUtf8(c.text)));
    f.close();
    // The topic is the text after "：" when the comment line has one, otherwise the comment
    // trimmed; tool lines such as "#学年" or "#解説" are passed over.
    EXPECT_EQ(report::GroupTopic(dir.path() + u'/', 1, 1), QString::fromUtf8(c.topic)) << c.text;
  }
}

}  // namespace
