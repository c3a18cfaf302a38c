/*
 * These tests cover the problem-bank reader and checker. ParseProblemText turns a MON text into
 * ProblemRecords, or throws a DataError that names the file and line. CheckProblemText and
 * CheckProblemBanks collect every fault instead of stopping at the first. LoadProblemBank fills
 * one monster slot of the GameState from the file named by the map's group number. The helpers
 * below parse and check under one fixed file name and build clean records, so each test only
 * states its text and the values or faults it expects.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "battle/problembank.h"
#include "battle_support.h"
#include "shell/game.h"

using namespace battletest;

namespace {

// Each typeset g line keeps a trailing carriage return in the parsed parts, so expectations append
// this one-character string, as in "2+2" + CR.
const QString CR(QChar(13));

// All parsing here uses the name MON1.DAT, which is what the error tests compare e.file() against.
ProblemFile Parse(const char* text) { return ParseProblemText(QStringLiteral("MON1.DAT"), QString::fromUtf8(text)); }

// The faults of a text, as "line: message".
std::vector<DataError> Faults(const char* text) {
  std::vector<DataError> faults;
  CheckProblemText(QStringLiteral("MON1.DAT"), QString::fromUtf8(text), faults);
  return faults;
}

bool HasFault(const std::vector<DataError>& faults, int line, const char* words) {
  for (const DataError& e : faults)
    if (e.line() == line && e.message().contains(QString::fromUtf8(words))) return true;
  return false;
}

QString Dump(const std::vector<DataError>& faults) {
  QString s;
  for (const DataError& e : faults) s += e.toString() + u'\n';
  return s;
}

// A complete, clean record.
QString Record(const QString& lower, const QString& answers) {
  return QStringLiteral("m\ntたしざん\np\ng") + lower + QStringLiteral("\na\n30,5,10,8\n") + answers + QStringLiteral("\n\n");
}

}  // namespace

TEST(ProblemBank, ReadsRecordsAsTheFormatSays) {
  // Markers work in either case, text outside records is skipped, and q in g and answer lines
  // becomes a comma (gq3 gives ",3"). Values are read as numbers rounded to the nearest integer
  // with halves to the even neighbour (2.5 gives 2, -1.5 gives -2, 3e1 gives 30), and unreadable
  // or empty values give 0.
  const ProblemFile pf = Parse(
      "comment before the first record\n"
      "m first\n"
      "t計算しよう\n"
      "m inside a record is ignored\n"
      "a in section 1 is ignored\n"
      "g1+1\n"
      "G2+2\n"                       // a later typeset line replaces the earlier one
      "P\n"
      "p in section 2 is ignored\n"
      "gq3\n"
      "tplain\n"
      "A\n"
      "\n"
      "30 5, 10 ,8\n"
      "1q2,-1,よくできた, まったく\n"
      "kq,  -1.0,\n"
      "xxx,2.5,\n"
      "yyy,-0.5,\n"
      "zzz,-1.5,\n"
      "www,abc,\n"
      "vvv,,\n"
      "uuu,3e1,\n"
      "\n"
      "text between records\n"
      "M\n"
      "p\n"
      "gqq3\n"
      "a\n"
      "1,2,3,4\n"
      "1,-1,\n"
      "2,-1,\n"
      "3,-1,\n"
      "4,-1,\n"
      "5,-1,\n"
      "6,-1,\n"
      "7,-1,\n"
      "8,-1,\n"
      "9,-1,\n"
      "10,-1,\n"
      "m\n"
      "p\n"
      "a\n"
      "9,9,9,9\n"
      "7,-1,end of file ends the list");
  ASSERT_EQ(pf.records.size(), 3u);
  const ProblemRecord& a = pf.records[0];
  EXPECT_EQ(a.startLine, 2);
  EXPECT_EQ(a.part1[1], "2+2" + CR);
  EXPECT_EQ(a.part1[2], QStringLiteral("計算しよう"));
  EXPECT_EQ(a.part2[1], ",3" + CR);
  EXPECT_EQ(a.part2[2], "plain");
  // The line "30 5, 10 ,8" shows that blanks separate the four numbers as well as commas.
  EXPECT_EQ(a.time, 30);
  EXPECT_EQ(a.damage, 5);
  EXPECT_EQ(a.exp, 10);
  EXPECT_EQ(a.gold, 8);
  EXPECT_EQ(a.answerTexts[1], "1,2");
  EXPECT_EQ(a.answerMessages[1], QStringLiteral("よくできた, まったく"));
  EXPECT_EQ(a.answerTexts[2], "k,");
  const int16_t values[] = {-1, -1, 2, 0, -2, 0, 0, 30};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.answerValues[i + 1], values[i]) << i + 1;
  EXPECT_EQ(a.answersRead, 8);
  EXPECT_EQ(a.answerCount, 9);  // the empty line is the ninth place

  const ProblemRecord& b = pf.records[1];
  EXPECT_EQ(b.part2[1], ",q3" + CR);
  EXPECT_EQ(b.answerCount, 10);
  EXPECT_EQ(b.answerTexts[10], "10");

  const ProblemRecord& c = pf.records[2];  // found after ten answers without an empty line
  EXPECT_EQ(c.startLine, 40);
  EXPECT_EQ(c.answerMessages[1], "end of file ends the list");
  EXPECT_EQ(c.answerCount, 2);
}

TEST(ProblemBank, MalformedFilesNameTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* words;
  } cases[] = {
      {"m\ng1\n", 1, "p の行"},
      {"m\np\ng1\n", 1, "a の行"},
      {"m\np\na\n\n", 3, "数の行"},
      {"m\np\na\n30,5,10\n7,-1,x\n", 4, "4 つの数"},
      {"m\np\na\n30,x,10,8\n", 4, "数ではありません"},
      {"m\np\na\n30,5,10,8,9\n", 4, "5 つ目"},
      {"m\np\na\n99999,5,10,8\n", 4, "大きすぎます"},
      {"m\np\na\n30,5,10,8\n7,-1 right\n", 5, ", が 2 つ"},
      {"m\np\na\n30,5,10,8\n7,40000,x\n", 5, "大きすぎます"},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.text);
      ADD_FAILURE() << c.text;
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "MON1.DAT");
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.words))) << e.toString().toStdString();
    }
  }
  QString eleven = QStringLiteral("m\np\na\n1,1,1,1\n\n").repeated(11);
  try {
    ParseProblemText(QStringLiteral("MON1.DAT"), eleven);
    ADD_FAILURE();
  } catch (const DataError& e) {
    EXPECT_EQ(e.line(), 51);
  }
}

TEST(ProblemBank, LoadFillsTheSlotFromTheMapsNumber) {
  QTemporaryDir dir;
  // The group "12" finds mon12.dat even though the name is written in lower case.
  WriteGameFile(dir.filePath("MON31/mon12.dat"),  // names are matched without regard to case
                Record("3+4=", "7,-1,正解だ\n8,3,おしい") + Record("k3k2k", "k3k2k,-1,そうだ"));
  auto g = std::make_unique<Game>();
  GameState& st = g->st;
  st.problemDir = dir.filePath("MON31") + u'/';
  st.mapMonsterGroups(2) = "12";
  // The indexes run (line, problem, slot), so this problem 5 in slot 2 is left over from an
  // earlier load.
  st.answerCount(5, 2) = 7;
  st.problemPart1(1, 5, 2) = "old";
  LoadProblemBank(*g, 2);
  EXPECT_EQ(st.problemCount(2), 2);
  EXPECT_EQ(st.loadedGroups(2), "12");
  EXPECT_EQ(st.problemPart1(2, 1, 2), QStringLiteral("たしざん"));
  EXPECT_EQ(st.problemPart2(1, 1, 2), "3+4=" + CR);
  EXPECT_EQ(st.problemTime(1, 2), 30);
  EXPECT_EQ(st.answerTexts(2, 1, 2), "8");
  EXPECT_EQ(st.answerValues(2, 1, 2), 3);
  EXPECT_EQ(st.answerMessages(2, 1, 2), QStringLiteral("おしい"));
  // Problem 1 has two answers plus the blank line, giving a count of 3, as the blank place is
  // counted.
  EXPECT_EQ(st.answerCount(1, 2), 3);
  EXPECT_EQ(st.answerTexts(1, 2, 2), "k3k2k");
  EXPECT_EQ(st.problemPart1(1, 5, 2), "");  // cleared
  EXPECT_EQ(st.answerCount(5, 2), 7);       // answer counts are not cleared

  // A missing file empties the slot and forgets the number, so the next encounter retries.
  st.mapMonsterGroups(2) = "13";
  try {
    LoadProblemBank(*g, 2);
    ADD_FAILURE();
  } catch (const DataError& e) {
    EXPECT_TRUE(e.file().endsWith("MON13.DAT")) << e.toString().toStdString();
  }
  EXPECT_EQ(st.loadedGroups(2), "");
  EXPECT_EQ(st.problemCount(2), 0);
  EXPECT_EQ(st.problemPart2(1, 1, 2), "");
}

TEST(ProblemBank, OnlyNumbersOneToSixtyFourFormFileNames) {
  // Only plain ASCII digits with a value from 1 to 64 pass; per these cases "012" is accepted but
  // "0000001" is not.
  for (const char* ok : {"1", "12", "64", "012"}) EXPECT_TRUE(IsMonNumber(ok)) << ok;
  for (const char* bad : {"", "0", "65", "1a", " 1", "../1", "-1", "1.0", "１", "0000001"})
    EXPECT_FALSE(IsMonNumber(QString::fromUtf8(bad))) << bad;

  QTemporaryDir dir;
  WriteGameFile(dir.filePath("MON31/MON.DAT"), Record("1", "1,-1,x"));
  auto g = std::make_unique<Game>();
  g->st.problemDir = dir.filePath("MON31") + u'/';
  g->st.mapDir = dir.filePath("MAP3") + u'/';
  g->st.mapId = "7";
  for (const char* bad : {"", "../MON31/MON1", "99"}) {
    g->st.mapMonsterGroups(1) = QString::fromUtf8(bad);
    try {
      LoadProblemBank(*g, 1);
      ADD_FAILURE() << bad;
    } catch (const DataError& e) {
      // A bad group name is blamed on the map file, mapDir plus MAP and mapId, not on a bank.
      EXPECT_TRUE(e.file().endsWith("MAP7.DAT")) << e.toString().toStdString();
      EXPECT_TRUE(e.message().contains(QStringLiteral("1 から 64"))) << e.toString().toStdString();
    }
  }
}

TEST(ProblemBankCheck, FindsEveryFaultOfAFile) {
  QString text;
  for (int i = 0; i < 3; ++i) text += Record("3+4=", "7,-1,ok");
  text += QStringLiteral(
      "m\n"             // 25: no upper part, no right answer that can be typed
      "p\n"
      "gX+1\n"          // 27: not a code
      "a\n"
      "0,5,10,8\n"      // 29: no time
      "kk,-1,x\n"       // 30: cannot be typed
      ",-1,empty\n"     // 31: empty answer
      "12,3,x\n"
      "12,4,again\n"    // 33: duplicate
      "m\n"             // 34: ends the list, so the next record is lost
      "tlost\n"
      "p\n"
      "a\n"
      "1,1,1,1\n"
      "\n"
      "m\n"             // 40: no right answer
      "tupper\n"
      "g[1\n"           // 42: bracket on the upper canvas
      "p\n"
      "g1j\n"           // 44: j after 1 is dropped
      "a\n"
      "1,1,1,1\n"
      "2,3,no right answer\n"
      "3,-1\n"          // 48: too short to be an answer
      "\n");
  const std::vector<DataError> faults = Faults(text.toUtf8().constData());
  const QString all = Dump(faults);
  const std::pair<int, const char*> expected[] = {
      {0, "5 問しか"}, {25, "上段"}, {25, "正解"}, {27, "'X'"}, {29, "制限時間"}, {30, "入力できません"},
      {31, "空"}, {33, "2 度目"}, {34, "読み飛ばされます"}, {40, "正解"}, {42, "["}, {44, "組めません"}, {48, "5 文字"},
  };
  for (const auto& [line, words] : expected) EXPECT_TRUE(HasFault(faults, line, words)) << line << " " << all.toStdString();
  // The exact count makes sure no fault beyond the listed ones is reported.
  EXPECT_EQ(faults.size(), std::size(expected)) << all.toStdString();
}

TEST(ProblemBankCheck, EveryNamedFileInEveryLevel) {
  QTemporaryDir dir;
  QString clean;
  for (int i = 0; i < 10; ++i) clean += Record("k3k2k", "k3k2k,-1,ok\nk2k3k,2,逆だ");
  WriteGameFile(dir.filePath("MON31/MON5.DAT"), clean);
  WriteGameFile(dir.filePath("MON33/Mon5.dat"), clean + "m\ng1\n");
  std::vector<DataError> faults;
  // "x" is no MON number: the map checker names it with its map file and line, so it is not
  // reported a second time here.
  CheckProblemBanks(dir.path(), {"5", "5", "x"}, faults);
  const QString all = Dump(faults);
  // MON31 is clean, MON32 lacks the file and MON33 has one extra record; the group "5" given twice
  // still yields only these two faults.
  ASSERT_EQ(faults.size(), 2u) << all.toStdString();
  EXPECT_TRUE(faults[0].file().endsWith("MON32/MON5.DAT")) << all.toStdString();
  EXPECT_TRUE(faults[1].file().endsWith("MON33/Mon5.dat")) << all.toStdString();
  EXPECT_TRUE(HasFault(faults, 91, "11 問目")) << all.toStdString();
}

// The sample banks of the test fixtures read cleanly in all three levels.
TEST(ProblemBankCheck, SampleBanksAreClean) {
  QTemporaryDir dir;
  for (const char* level : {"MON31", "MON32", "MON33"}) {
    // The sample banks are copied into a level folder of the temporary directory, the layout that
    // CheckProblemBanks searches.
    QFile f(QStringLiteral(TALORIX_FIXTURES "/banks/%1/MON1.DAT").arg(level));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << level;
    WriteGameFile(dir.filePath(QStringLiteral("%1/MON1.DAT").arg(level)), QString::fromUtf8(f.readAll()));
  }
  std::vector<DataError> faults;
  CheckProblemBanks(dir.path(), {"1"}, faults);
  EXPECT_TRUE(faults.empty()) << Dump(faults).toStdString();
}
