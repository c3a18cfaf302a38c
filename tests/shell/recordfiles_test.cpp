// The files beside the slots as a hostile user, a teacher with a spreadsheet and a full disk
// meet them: links and pipes, formulas, other encodings and line ends, case twins.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/check.h"
#include "shell/game.h"
#include "shell/learningrecord.h"
#include "shell/learningreport.h"
#include "shell/notebook.h"
#include "shell/playtime.h"
#include "shell/savefile.h"
#include "shell/slotchoice.h"
#include "support/answering_dialogs.h"
#include "support/basic_game.h"
#include "text/cp932.h"
#include "text/errors.h"
#include "text/recordfile.h"
#include "text/slotfiles.h"

namespace {

// Parses the record's own date form and passes the result through record::WallClock, so a time
// built here can be compared with the `when` of a line read back from a record (see Same and
// ParseLine below). A text in another form gives an invalid QDateTime before the wrap.
QDateTime At(const char* text) {
  return record::WallClock(QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one read
// alike. The sums below are taken only of files the test wrote itself.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate so that writing again to the same path leaves no tail of the longer old bytes.
// ASSERT_TRUE is allowed here because the helper returns void; a failed open returns from this
// helper only.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The SHA-1 of the whole content, as hex. Taking it before and after an operation shows that a
// file outside the slots' folder kept every byte.
QByteArray Sum(const QString& path) { return QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha1).toHex(); }

// Every line is for level 2, group 7, problem 3, at hero level 4 and 12 seconds; that triple is
// the one problem the report's lookup at the end finds. hpLost is 0 for Right and 3 for any other
// verdict, so lines differ in more than the verdict field.
record::Line Answer(const char* when, const char* hero, const char* answer, record::Verdict v, const char* said = "") {
  record::Line l;
  l.when = At(when);
  l.hero = QString::fromUtf8(hero);
  l.heroLevel = 4;
  l.level = 2;
  l.group = 7;
  l.problem = 3;
  l.answer = QString::fromUtf8(answer);
  l.verdict = v;
  l.seconds = 12;
  l.hpLost = v == record::Verdict::Right ? 0 : 3;
  l.monsterLine = QString::fromUtf8(said);
  return l;
}

// Compares one by one the eleven fields that Answer sets, so a round trip through the file must
// keep each of them.
bool Same(const record::Line& a, const record::Line& b) {
  return a.when == b.when && a.hero == b.hero && a.heroLevel == b.heroLevel && a.level == b.level && a.group == b.group &&
         a.problem == b.problem && a.answer == b.answer && a.verdict == b.verdict && a.seconds == b.seconds &&
         a.hpLost == b.hpLost && a.monsterLine == b.monsterLine;
}

// Help that remembers the page it was asked to show.
struct PageHelp : HelpViewer {
  // Stays empty until page() is called. The REPORT1.HTML case checks that it is still empty, which
  // shows the report was not opened when it could not be written.
  QString shown;
  void contents() override {}
  void context(int) override {}
  void quit() override {}
  void page(const QString& file) override { shown = file; }
};

// A game of slot 1 whose slots (and records) live in `folder`.
struct SlotGame {
  // Points the data, save, app and problem folders all at `folder`, so every slot-side file of
  // slot 1 lands in the one temporary folder under test. dialogs is built from g, which is
  // declared before it and so is already constructed.
  explicit SlotGame(const QString& folder) : dialogs(g) {
    g.st.dataDir = folder;
    g.st.saveDir = folder;
    g.st.appDir = folder;
    g.st.problemDir = folder + QStringLiteral("MON32/");
    g.st.selectedSlot = 1;
    g.st.heroName = QStringLiteral("ミナ");
    g.st.heroLevel = 3;
    g.st.battleProblem = 2;
    // Fixed clocks: every recorded line gets the same time, and play time stays at zero.
    // keepUnwrittenCount only notes each count it is given, in `kept`, so a story can check the
    // counts in order.
    rec.now = [] { return QDateTime(QDate(2026, 12, 14), QTime(3, 32, 0)); };
    rec.clockMs = [] { return qint64(0); };
    rec.keepUnwrittenCount = [this](const QString&, int n) { kept.push_back(n); };
    g.recorder = &rec;
    g.dialogs = &dialogs;
    g.help = &help;
  }
  Game g;
  LearningRecorder rec;
  AnsweringDialogs dialogs;
  PageHelp help;
  // The counts of answers that could not be written, in the order the recorder reported them;
  // FullDiskStory expects 1, 2, 3 and then 0.
  std::vector<int> kept;
};

// What stands in place of a file of the slots' folder.
enum class Stand { LinkOut, Dangling, Fifo, LinkDevZero };
// Text for SCOPED_TRACE. The return after the switch is reached only for a value outside the four
// enumerators.
const char* Name(Stand s) {
  switch (s) {
    case Stand::LinkOut: return "link to a file outside";
    case Stand::Dangling: return "dangling link";
    case Stand::Fifo: return "FIFO";
    case Stand::LinkDevZero: return "link to /dev/zero";
  }
  return "";
}

// Puts `stand` at `native`: a link to `target`, a link to the missing `missing`, a FIFO, or a
// link to /dev/zero.
void PlaceInstead(Stand stand, const QByteArray& native, const QString& target, const QString& missing) {
  // Each case asserts that its system call succeeded, and callers wrap this in
  // ASSERT_NO_FATAL_FAILURE so the test stops if nothing could be placed. A FIFO blocks a plain
  // open for reading until a writer comes, and /dev/zero has no end, so a reader that follows
  // either would hang or grow without limit.
  switch (stand) {
    case Stand::LinkOut: ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), native.constData()), 0); break;
    case Stand::Dangling: ASSERT_EQ(::symlink(QFile::encodeName(missing).constData(), native.constData()), 0); break;
    case Stand::Fifo: ASSERT_EQ(::mkfifo(native.constData(), 0666), 0); break;
    case Stand::LinkDevZero: ASSERT_EQ(::symlink("/dev/zero", native.constData()), 0); break;
  }
}

// Each case pairs one file of slot 1 with one operation on it. The operation returns what the
// player or the command line was told, and that text must name the file.
TEST(RecordFiles, LinksAndPipesBesideTheSlotsAreRefusedAndNothingOutsideChanges) {
  using Op = std::function<QString(SlotGame&, const QString& folder)>;  // the message the player got
  struct Case {
    const char* file;
    const char* what;
    Op op;
  };
  const Case cases[] = {
      {"RECORD1.CSV", "a battle turn appends",
       [](SlotGame& s, const QString&) {
         RecordTurn(s.g, record::Verdict::Right, QStringLiteral("56"), QString(), 0);
         return s.dialogs.boxes.empty() ? QString() : s.dialogs.boxes.back();
       }},
      {"RECORD1.CSV", "R reads it",
       [](SlotGame& s, const QString&) {
         ShowLearningReport(s.g);
         return s.dialogs.boxes.empty() ? QString() : s.dialogs.boxes.back();
       }},
      {"RECORD1.CSV", "--report reads it",
       [](SlotGame&, const QString& folder) {
         QString err;
         QTextStream stream(&err);
         EXPECT_EQ(report::WriteReport(folder, folder, QStringLiteral("1"), folder + QStringLiteral("out.html"), stream), 1);
         return err;
       }},
      {"RECORD1.CSV", "a new game keeps it aside",
       [](SlotGame& s, const QString& folder) {
         NoteNewGame(s.g, 1);
         // A new game would move the record aside under a name RECORD1-*. With a link or pipe in
         // its place nothing may be moved. NoteNewGame returns no message, so the text checked is
         // the one slotfiles::Refusal gives for the path.
         EXPECT_EQ(QDir(folder).entryList({QStringLiteral("RECORD1-*")}, QDir::AllEntries | QDir::System).size(), 0);
         return slotfiles::Refusal(folder + QStringLiteral("RECORD1.CSV"));
       }},
      {"REPORT1.HTML", "R writes it",
       [](SlotGame& s, const QString&) {
         ShowLearningReport(s.g);
         EXPECT_TRUE(s.help.shown.isEmpty());
         return s.dialogs.boxes.empty() ? QString() : s.dialogs.boxes.back();
       }},
      {"RECORD1-20261101-100000.CSV", "--report-all reads a kept record",
       [](SlotGame&, const QString& folder) {
         QString err;
         QTextStream stream(&err);
         EXPECT_EQ(report::WriteReportAll(folder, folder + QStringLiteral("all.csv"), stream), 1);
         return err;
       }},
      {"TAKARA1.DAT", "game start loads the slot",
       [](SlotGame& s, const QString& folder) {
         // A plain, valid SAVE1.DAT is written first so that loading gets as far as TAKARA1.DAT,
         // the file under test in this case.
         WriteAll(folder + QStringLiteral("SAVE1.DAT"), "\"\",1,30,0,0,0,1\r\n\"301\",10,6,\"301\"\r\n0,0,0,0,0,0,0,0\r\n0,0,0,0,0,0,0,0\r\n0,0,0,0,0,0\r\n");
         try {
           LoadSlot(s.g, QStringLiteral("1"));
         } catch (const DataError& e) {
           return e.toString();
         }
         return QString();
       }},
      {"SAVE1.DAT", "the title reads the slot name",
       [](SlotGame& s, const QString&) {
         try {
           OpenSlotFile(s.g.st, QStringLiteral("1"), QStringLiteral("SAVE1.DAT"));
         } catch (const DataError& e) {
           return e.toString();
         }
         return QString();
       }},
  };
  // Every case meets every kind of thing that can stand in the file's place, each time in fresh
  // folders, so one pass leaves nothing behind for the next.
  for (const Case& c : cases) {
    for (Stand stand : {Stand::LinkOut, Stand::Dangling, Stand::Fifo, Stand::LinkDevZero}) {
      SCOPED_TRACE(QStringLiteral("%1 as %2 when %3").arg(QString::fromLatin1(c.file), QString::fromLatin1(Name(stand)), QString::fromLatin1(c.what)).toStdString());
      QTemporaryDir outside, slotDir;
      const QString folder = slotDir.path() + u'/';
      const QString target = outside.filePath(QStringLiteral("precious.txt"));
      const QString missing = outside.filePath(QStringLiteral("new.txt"));
      // The outside file holds a line shaped like a table row, so following the link would yield
      // something readable rather than failing at once.
      WriteAll(target, "\"先生のメモ\",1,2\r\n");
      const QByteArray before = Sum(target);
      const QString path = folder + QString::fromLatin1(c.file);
      const QByteArray native = QFile::encodeName(path);
      ASSERT_NO_FATAL_FAILURE(PlaceInstead(stand, native, target, missing));
      SlotGame s(folder);
      const QString said = c.op(s, folder);
      // The message must name the file. The outside target must keep its sum, the dangling link's
      // target must still not exist, and the outside folder must hold just the one file.
      EXPECT_TRUE(said.contains(QString::fromLatin1(c.file))) << qPrintable(said);
      EXPECT_EQ(Sum(target), before);
      EXPECT_FALSE(QFileInfo::exists(missing));
      EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files).size(), 1);
    }
  }
}

// A file beside the slots is read whole whatever its size against the reader's buffer, and
// refused above the limit; a missing one is told apart.
TEST(RecordFiles, FilesAreReadWholeUpToTheirLimit) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("NOTE1.CSV"));
  // Sizes from empty through both sides of 65536 up to the 200000 limit used just below, so a file
  // is read whole whether it ends before, at, or after any chunk boundary near there.
  for (const qint64 size : {0, 1, 82, 65535, 65536, 65537, 200000}) {
    SCOPED_TRACE(size);
    QByteArray bytes(size, 'a');
    // A repeating alphabet rather than one letter, so a chunk read twice or skipped changes the
    // bytes and the comparison fails.
    for (qint64 i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // Both outputs start at the opposite of what success gives, to show that ReadWhole sets them
    // itself.
    QString why = QStringLiteral("x");
    bool missing = true;
    EXPECT_EQ(slotfiles::ReadWhole(path, 200000, &why, &missing), bytes);
    EXPECT_TRUE(why.isEmpty() && !missing);
    if (size > 0) {
      // A limit one byte under the size refuses the file: the result is empty and the reason names
      // the size.
      EXPECT_TRUE(slotfiles::ReadWhole(path, size - 1, &why).isEmpty());
      EXPECT_TRUE(why.contains(QStringLiteral("大きすぎます"))) << why.toStdString();
    }
  }
  QString why;
  bool missing = false;
  // A file that is not there yields nothing, sets `missing`, and still gives a reason, so a caller
  // can tell "not yet written" apart from "refused".
  EXPECT_TRUE(slotfiles::ReadWhole(dir.filePath(QStringLiteral("NOTE2.CSV")), 100, &why, &missing).isEmpty());
  EXPECT_TRUE(missing);
  EXPECT_FALSE(why.isEmpty());
}

// The slot's smaller files (review notes, play time, the levels of the slots) as the records:
// what stands in their place is neither read nor written over, and nothing outside changes.
TEST(RecordFiles, NotesPlayTimeAndSlotLevelsAreOnlyRegularFilesOfTheFolder) {
  using Op = std::function<bool(SlotGame&, const QString& folder)>;  // true: the file was used
  // `read` and `write` each return true only when the real file was used. The `text` is a valid
  // content, so a link that was followed would make `read` succeed.
  struct Case {
    const char* file;
    const char* text;  // what the file would hold, so that following the link would show
    Op read, write;
  };
  const Case cases[] = {
      {"NOTE1.CSV", "\xEF\xBB\xBF日時,問題のレベル,グループ,問題\r\n2026-12-14 03:32:00,2,7,3\r\n",
       [](SlotGame&, const QString& folder) { return !notebook::ReadNotes(notebook::NotePath(folder, QStringLiteral("1"))).empty(); },
       [](SlotGame&, const QString& folder) {
         notebook::Review r;
         r.level = 2, r.group = 7, r.problem = 3, r.when = At("2026-12-15 08:00:00");
         return notebook::WriteNotes(notebook::NotePath(folder, QStringLiteral("1")), {r});
       }},
      {"PLAYTIME1.DAT", "3600\r\n",
       [](SlotGame& s, const QString&) {
         StartPlayClock(s.g, 1, false);
         // A nonzero time carried from before is the sign that PLAYTIME1.DAT was read.
         return s.g.playedBeforeMs != 0;
       },
       [](SlotGame& s, const QString&) { return SavePlayTime(s.g, 1); }},
      {"SLOTLEVELS.DAT", "2,5\r\n2,5\r\n2,5\r\n2,5\r\n2,5\r\n2,5\r\n2,5\r\n2,5\r\n",
       [](SlotGame& s, const QString&) { return ReadSlotChoices(s.g.st)[1].known(); },
       [](SlotGame& s, const QString&) {
         s.g.playedLevel = 3, s.g.playedFrequency = 4;
         return RememberSlotChoice(s.g);
       }},
  };
  for (const Case& c : cases) {
    {
      // The file itself is read and written.
      QTemporaryDir slotDir;
      const QString folder = slotDir.path() + u'/';
      WriteAll(folder + QString::fromLatin1(c.file), c.text);
      SlotGame s(folder);
      EXPECT_TRUE(c.read(s, folder)) << c.file;
      EXPECT_TRUE(c.write(s, folder)) << c.file;
    }
    for (Stand stand : {Stand::LinkOut, Stand::Dangling, Stand::Fifo, Stand::LinkDevZero}) {
      SCOPED_TRACE(QStringLiteral("%1 as %2").arg(QString::fromLatin1(c.file), QString::fromLatin1(Name(stand))).toStdString());
      QTemporaryDir outside, slotDir;
      const QString folder = slotDir.path() + u'/';
      const QString target = outside.filePath(QStringLiteral("precious.txt"));
      const QString missing = outside.filePath(QStringLiteral("new.txt"));
      WriteAll(target, c.text);
      const QByteArray before = Sum(target);
      const QByteArray native = QFile::encodeName(folder + QString::fromLatin1(c.file));
      ASSERT_NO_FATAL_FAILURE(PlaceInstead(stand, native, target, missing));
      SlotGame s(folder);
      EXPECT_FALSE(c.read(s, folder));
      EXPECT_FALSE(c.write(s, folder));
      struct stat st;
      // lstat does not follow a link, so this sees what stands at the path itself: a writer that
      // replaced it with a regular file would fail here.
      ASSERT_EQ(::lstat(native.constData(), &st), 0);
      EXPECT_FALSE(S_ISREG(st.st_mode));  // still what stood there
      EXPECT_EQ(Sum(target), before);
      EXPECT_FALSE(QFileInfo::exists(missing));
      EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files).size(), 1);
    }
  }
}

TEST(RecordFiles, AJournalThroughALinkIsNotFollowed) {
  QTemporaryDir outside, slotDir;
  const QString folder = slotDir.path() + u'/';
  const QString target = outside.filePath(QStringLiteral("journal"));
  // The very text of a complete journal, outside: followed, it would finish a pair.
  WriteAll(target, "SAVE1.DAT.new>SAVE1.DAT\r\nTAKARA1.DAT.new>TAKARA1.DAT\r\nend\r\n");
  WriteAll(folder + QStringLiteral("SAVE1.DAT"), "old");
  WriteAll(folder + QStringLiteral("SAVE1.DAT.new"), "new");
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(folder + QStringLiteral("SAVE1.PAIR")).constData()), 0);
  const QByteArray before = Sum(target);
  // After recovery the old save is kept, the unfinished SAVE1.DAT.new is gone, SAVE1.PAIR is no
  // longer a link, and the outside journal is unchanged.
  RecoverSaves(folder);
  EXPECT_EQ(ReadAll(folder + QStringLiteral("SAVE1.DAT")), QByteArray("old"));
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("SAVE1.DAT.new")));
  EXPECT_FALSE(QFileInfo(folder + QStringLiteral("SAVE1.PAIR")).isSymLink());
  EXPECT_EQ(Sum(target), before);
}

TEST(RecordFiles, FormulaShapedFieldsAreTextInSpreadsheetsAndReadBackAsTyped) {
  struct Case {
    const char* hero;
    const char* answer;
    const char* said;
    const char* heroField;  // how the file writes the hero
  };
  // Half-width and full-width formula signs in the hero, the answer and the monster's line. A
  // leading apostrophe is doubled ("'ミナ" becomes "''ミナ"), so reading back strips exactly one. A
  // sign in the middle ("-7/10" after no sign) is left alone.
  const Case cases[] = {
      {"=1+1", "56", "", "'=1+1"},
      {"+cmd", "-2+3", "", "'+cmd"},
      {"-2", "@SUM(A1)", "+そのとおり", "'-2"},
      {"@SUM(A1)", "=2", "", "'@SUM(A1)"},
      {"'ミナ", "'7", "'", "''ミナ"},
      {"＝１", "－３", "＋", "'＝１"},
      {"ミナ", "-7/10", "-2 だよ", "ミナ"},
  };
  QTemporaryDir dir;
  const QString data = dir.path() + QStringLiteral("/DATA3/");
  QDir().mkpath(data);
  std::vector<record::Line> written;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hero);
    const record::Line l = Answer("2026-12-14 03:32:00", c.hero, c.answer, record::Verdict::Wrong, c.said);
    const QString text = record::FormatLine(l);
    const QStringList fields = text.split(u',');
    EXPECT_EQ(fields[1], QString::fromUtf8(c.heroField));
    // No text field of the line starts as a formula would.
    for (int i : {1, 6, 10}) {
      const QString f = fields.value(i);
      EXPECT_FALSE(!f.isEmpty() && QStringLiteral("=+-@＝＋－＠").contains(f[0])) << qPrintable(text);
    }
    record::Line back;
    ASSERT_TRUE(record::ParseLine(text, &back));
    EXPECT_TRUE(Same(back, l)) << qPrintable(text);
    ASSERT_TRUE(record::AppendLine(data + QStringLiteral("RECORD1.CSV"), l));
    written.push_back(l);
  }
  // The merged table is written the same way and reads back to the same answers.
  const QString merged = dir.filePath(QStringLiteral("class.csv"));
  QString messages;
  QTextStream err(&messages);
  // WriteReportAll returns 0 when it succeeds. Each merged row is the record line prefixed with
  // the slot number and the file name.
  ASSERT_EQ(report::WriteReportAll(data, merged, err), 0) << qPrintable(messages);
  const QStringList rows = QString::fromUtf8(ReadAll(merged)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // One header row plus one row per case; SkipEmptyParts drops the empty piece after the final
  // CRLF.
  ASSERT_EQ(rows.size(), int(std::size(cases)) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(rows[int(i) + 1].startsWith(QStringLiteral("1,RECORD1.CSV,2026-12-14 03:32:00,") + QString::fromUtf8(cases[i].heroField) + u','))
        << qPrintable(rows[int(i) + 1]);
    record::Line back;
    // section(u',', 2) drops the slot and file-name columns, leaving the record line as ParseLine
    // takes it.
    ASSERT_TRUE(record::ParseLine(rows[int(i) + 1].section(u',', 2), &back));
    EXPECT_TRUE(Same(back, written[i]));
  }
  // The report shows the hero as typed.
  report::PageInput in;
  in.slotText = QStringLiteral("1");
  in.recordPath = data + QStringLiteral("RECORD1.CSV");
  report::ReadInto(in);
  // The report shows the hero without the apostrophe the file added. All seven Wrong lines count
  // as answers.
  EXPECT_TRUE(report::PageHtml(in).contains(QStringLiteral("<td>ミナ</td>")));
  EXPECT_EQ(in.figures.answers, int(std::size(cases)));
}

// The record as a teacher's spreadsheet saves it back, in each encoding, line end, separator
// and date form: every line is read; the next append rewrites the file in the game's form.
TEST(RecordFiles, ASpreadsheetsSavedRecordIsReadAndRewrittenOnAppend) {
  // The second monster line holds both quotes and a comma, so every form must quote and unquote it
  // correctly.
  const std::vector<record::Line> lines = {
      Answer("2026-12-14 03:32:00", "ミナ", "56", record::Verdict::Right, "なにっ、正解だと！？"),
      Answer("2026-12-14 03:33:00", "ミナ", "-2+3", record::Verdict::Wrong, "\"そう, かんたんじゃないぞ\""),
      Answer("2026-12-15 16:05:00", "ミナ", "", record::Verdict::TimeUp),
  };
  enum class Enc { Utf8Bom, Utf8, Cp932, Utf16LE, Utf16BE };
  struct Form {
    const char* name;
    Enc enc;
    const char* lineEnd;
    QChar sep;
    const char* dateFormat;
    bool apostrophes;  // the game's own apostrophes kept (some spreadsheets keep them)
    bool quoteTexts;   // every text in quotes, the header's too
  };
  const Form forms[] = {
      {"Excel CSV (code page 932)", Enc::Cp932, "\r\n", u',', "yyyy/M/d H:mm", false, false},
      {"Excel CSV UTF-8", Enc::Utf8Bom, "\r\n", u',', "yyyy/M/d H:mm", false, false},
      {"Excel Unicode text", Enc::Utf16LE, "\r\n", u'\t', "yyyy/M/d H:mm", false, false},
      {"UTF-16 big-endian", Enc::Utf16BE, "\n", u',', "yyyy/MM/dd HH:mm:ss", true, false},
      {"old Mac line ends", Enc::Utf8Bom, "\r", u',', "yyyy-MM-dd HH:mm:ss", true, false},
      {"LibreOffice UTF-8 without a mark", Enc::Utf8, "\n", u',', "yyyy/M/d H:mm:ss", true, false},
      {"LibreOffice code page 932, texts quoted", Enc::Cp932, "\r\n", u',', "yyyy-MM-dd HH:mm:ss", true, true},
      {"code page 932, CR only, seconds", Enc::Cp932, "\r", u',', "yyyy/M/d H:mm:ss", false, false},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    // The header is built from the game's own header so that only the encoding, separator, quoting
    // and line end differ from what the game writes.
    QStringList header = record::HeaderLine().split(u',');
    if (form.quoteTexts)
      for (QString& h : header) h = u'"' + h + u'"';
    QString text = header.join(form.sep) + QString::fromLatin1(form.lineEnd);
    for (const record::Line& l : lines) {
      QStringList fields = record::FormatLine(l).split(u',');
      // Split again by hand: the monster line holds a quoted comma.
      if (fields.size() > 11) fields = fields.mid(0, 10) << fields.mid(10).join(u',');
      fields[0] = l.when.toString(QString::fromLatin1(form.dateFormat));
      for (QString& f : fields) {
        // Undo the game's quoting: strip the outer quotes and turn doubled quotes back into single
        // ones, as a spreadsheet shows the cell.
        if (f.startsWith(u'"')) f = f.mid(1, f.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        if (!form.apostrophes && f.startsWith(u'\'')) f.remove(0, 1);
        // Quote a field again as a spreadsheet would: when it holds the separator or a quote, or,
        // in the quote-every-text form, when it is not an integer and not the date in field 0.
        bool number = false;
        f.toInt(&number);
        if (f.contains(form.sep) || f.contains(u'"') || (form.quoteTexts && !number && &f != &fields[0]))
          f = u'"' + QString(f).replace(u'"', QStringLiteral("\"\"")) + u'"';
      }
      text += fields.join(form.sep) + QString::fromLatin1(form.lineEnd);
    }
    QByteArray bytes;
    switch (form.enc) {
      case Enc::Utf8Bom: bytes = "\xEF\xBB\xBF" + text.toUtf8(); break;
      case Enc::Utf8: bytes = text.toUtf8(); break;
      case Enc::Cp932: bytes = cp932::encode(text); break;
      case Enc::Utf16LE:
      case Enc::Utf16BE:
        // The byte-order mark comes first, then each UTF-16 unit in the form's byte order. QChar
        // is already one UTF-16 unit, so nothing outside the BMP needs extra handling.
        bytes = form.enc == Enc::Utf16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar c : text) {
          const char lo = char(c.unicode() & 0xff), hi = char(c.unicode() >> 8);
          if (form.enc == Enc::Utf16LE) bytes.append(lo).append(hi);
          else bytes.append(hi).append(lo);
        }
        break;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RECORD1.CSV"));
    WriteAll(path, bytes);
    // Every form must read back to the same three lines, with no bad line and no cut last line.
    const record::ReadResult r = record::ReadRecordFile(path);
    EXPECT_EQ(r.badLines, 0);
    EXPECT_FALSE(r.tornLast);
    ASSERT_EQ(r.lines.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(Same(r.lines[i], lines[i])) << i;

    // The next answer: the whole file in the game's form first, in one replacement.
    const record::Line next = Answer("2026-12-16 08:00:00", "ミナ", "7", record::Verdict::Right);
    ASSERT_TRUE(record::AppendLine(path, next));
    // The game's own form: a UTF-8 mark, comma-separated fields, CRLF line ends. The first append
    // rewrites the whole file in this form and must leave no .new file behind.
    QByteArray own = "\xEF\xBB\xBF" + record::HeaderLine().toUtf8() + "\r\n";
    for (const record::Line& l : lines) own += record::FormatLine(l).toUtf8() + "\r\n";
    own += record::FormatLine(next).toUtf8() + "\r\n";
    EXPECT_EQ(ReadAll(path), own);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".new")));
    // From then on lines are only appended.
    struct stat a, b;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &a), 0);
    ASSERT_TRUE(record::AppendLine(path, next));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &b), 0);
    // The same inode before and after the second append shows that the file was extended in place,
    // not replaced.
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(record::ReadRecordFile(path).lines.size(), lines.size() + 2);
  }
}

// The last line without its line end: a record an editor saved is taken, a cut line is not.
TEST(RecordFiles, ALastLineWithoutItsEnd) {
  const record::Line l = Answer("2026-12-14 03:32:00", "ミナ", "56", record::Verdict::Right, "やるな");
  const QByteArray head = "\xEF\xBB\xBF" + record::HeaderLine().toUtf8() + "\r\n" + record::FormatLine(l).toUtf8() + "\r\n";
  struct Case {
    QByteArray last;
    size_t records;
    bool torn;
  };
  // A whole last line without its end counts as a record, a line cut inside its fields is marked
  // torn and not counted, and nothing after the final CRLF is no line at all.
  const Case cases[] = {
      {record::FormatLine(l).toUtf8(), 2, false},
      {"2026-12-14 03:33:00,ミナ,4,2,7", 1, true},
      {"", 1, false},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RECORD1.CSV"));
    WriteAll(path, head + c.last);
    const record::ReadResult r = record::ReadRecordFile(path);
    EXPECT_EQ(r.lines.size(), c.records) << c.last.constData();
    EXPECT_EQ(r.tornLast, c.torn) << c.last.constData();
    // The next line closes it off and follows it.
    ASSERT_TRUE(record::AppendLine(path, l));
    EXPECT_EQ(record::ReadRecordFile(path).lines.size(), c.records + 1);
  }
}

// Runs `body` in a child process and returns its exit status (77: skipped).
int InChild(const std::function<int()>& body) {
  // Flush stdio before fork so that buffered output is not written a second time by the child.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  // _exit skips destructors and atexit handlers in the child, so the parent's test state is not
  // torn down twice.
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal reports 100 plus the signal, which cannot clash with the story's
  // codes 0 and 9–17 or with 77.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A battle turn on a disk that is full: nothing torn, the player told once, the answers kept
// for later and counted for the next start; with room again they are all written, in order.
// `wholePage`: the record fills a 4096-byte page exactly, so that its next line needs a new one.
int FullDiskStory(const QString& folder, bool wholePage, const std::function<void()>& fill, const std::function<void()>& makeRoom) {
  SlotGame s(folder);
  const QString path = folder + QStringLiteral("RECORD1.CSV");
  RecordTurn(s.g, record::Verdict::Right, QStringLiteral("56"), QString(), 0);
  if (wholePage) {
    // The record is written again with the monster line padded by 4096 minus the first size. For
    // example, a 150-byte file is rewritten with 3946 more 'a's and comes to exactly 4096, if each
    // 'a' adds one byte.
    const qint64 size = QFileInfo(path).size();
    QFile::remove(path);
    RecordTurn(s.g, record::Verdict::Right, QStringLiteral("56"), QString(int(4096 - size), u'a'), 0);
    if (QFileInfo(path).size() != 4096) return 9;
  }
  if (record::ReadRecordFile(path).lines.size() != 1) return 10;
  fill();
  const QByteArray before = ReadAll(path);
  // Three wrong answers, "50" to "52", while the disk is full. The file must keep its bytes, the
  // player is told once, and the kept count climbs 1, 2, 3.
  for (int i = 0; i < 3; ++i) RecordTurn(s.g, record::Verdict::Wrong, QStringLiteral("5%1").arg(i), QString(), 3);
  if (ReadAll(path) != before) return 11;           // no half line
  if (s.dialogs.boxes.size() != 1) return 12;       // told once
  if (!s.dialogs.boxes[0].contains(QStringLiteral("RECORD1.CSV")) || !s.dialogs.boxes[0].contains(QStringLiteral("ディスクがいっぱい")))
    return 13;
  if (s.kept != std::vector<int>({1, 2, 3})) return 14;
  makeRoom();
  // With room again, one more turn writes the three kept answers and then itself, in order: five
  // lines in all, with "50" second and "52" fourth, and the kept count falls back to 0.
  RecordTurn(s.g, record::Verdict::Right, QStringLiteral("56"), QString(), 0);
  const record::ReadResult r = record::ReadRecordFile(path);
  if (r.lines.size() != 5 || r.badLines || r.tornLast) return 15;
  if (r.lines[1].answer != QStringLiteral("50") || r.lines[3].answer != QStringLiteral("52")) return 16;
  if (s.kept.back() != 0 || !s.rec.unwritten.empty()) return 17;
  return 0;
}

TEST(RecordFiles, AFullDiskLosesNoLineAndTellsThePlayerOnce) {
  // A file size limit: the write stops in the middle of the line, as on a full disk.
  QTemporaryDir dir;
  const QString folder = dir.path() + u'/';
  rlimit old{};
  const int limited = InChild([&] {
    // Ignoring SIGXFSZ makes a write past the limit fail instead of killing the child.
    std::signal(SIGXFSZ, SIG_IGN);
    return FullDiskStory(
        folder, false,
        [&] {
          ::getrlimit(RLIMIT_FSIZE, &old);
          rlimit r = old;
          r.rlim_cur = rlim_t(QFileInfo(folder + QStringLiteral("RECORD1.CSV")).size() + 40);
          ::setrlimit(RLIMIT_FSIZE, &r);
        },
        [&] { ::setrlimit(RLIMIT_FSIZE, &old); });
  });
  EXPECT_EQ(limited, 0) << "file size limit";

  // A real full disk: a small tmpfs (where this system lets a test mount one).
  QTemporaryDir mountPoint;
  const QString mounted = mountPoint.path() + u'/';
  const int full = InChild([&] {
    // A private mount namespace, falling back to a user namespace where plain unshare is not
    // allowed; 77 means this system does not let the test mount.
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
    // Marking every mount private keeps the tmpfs from showing up in the parent's mount table.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, "size=64k") != 0) return 77;
    const QString filler = mounted + QStringLiteral("filler");
    return FullDiskStory(
        mounted, true,
        [&] {
          // Filling 512-byte blocks first and then single bytes until write fails leaves no free
          // byte on the 64k tmpfs.
          const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT, 0644);
          char block[512] = {};
          while (::write(fd, block, sizeof block) > 0) {
          }
          while (::write(fd, block, 1) > 0) {
          }
          ::close(fd);
        },
        [&] { ::unlink(QFile::encodeName(filler).constData()); });
  });
  // Status 77 is the child's "cannot mount" answer, so the tmpfs half is skipped rather than
  // failed.
  if (full == 77) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(full, 0) << "full tmpfs";
}

TEST(RecordFiles, UnwrittenAnswersAreCountedForTheNextStart) {
  QTemporaryDir dir;
  QSettings settings(dir.filePath(QStringLiteral("talorix.conf")), QSettings::IniFormat);
  // Keeping a count again for a path replaces its earlier count and moves it after the others: /a
  // ends up second, with 3.
  record::KeepUnwrittenCount(settings, QStringLiteral("/a/RECORD1.CSV"), 2);
  record::KeepUnwrittenCount(settings, QStringLiteral("/b/RECORD2.CSV"), 1);
  record::KeepUnwrittenCount(settings, QStringLiteral("/a/RECORD1.CSV"), 3);
  const auto counts = record::TakeUnwrittenCounts(settings);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0], std::make_pair(QStringLiteral("/b/RECORD2.CSV"), 1));
  EXPECT_EQ(counts[1], std::make_pair(QStringLiteral("/a/RECORD1.CSV"), 3));
  // TakeUnwrittenCounts removes the counts it returns, so the next start has nothing to report.
  EXPECT_TRUE(record::TakeUnwrittenCounts(settings).empty());
  EXPECT_TRUE(record::UnwrittenNotice(QStringLiteral("/a/RECORD1.CSV"), 3).contains(QStringLiteral("書きこめなかった分が 3 回")));
}

// RECORD3.CSV beside record3.csv: the game keeps to its own spelling for moving and appending,
// and says so at the start; --check names both.
TEST(RecordFiles, FilesOfASlotThatDifferOnlyInCase) {
  GameFolder folder;
  writeBasicFolder(folder);
  const QString data = folder.path() + QStringLiteral("DATA3/");
  const record::Line old = Answer("2026-11-01 10:00:00", "ケン", "5", record::Verdict::Right);
  // Two records of slot 3 whose names differ only in case, each holding one line for another hero.
  ASSERT_TRUE(record::AppendLine(data + QStringLiteral("RECORD3.CSV"), old));
  ASSERT_TRUE(record::AppendLine(data + QStringLiteral("record3.csv"), old));
  const QByteArray other = Sum(data + QStringLiteral("record3.csv"));
  WriteAll(data + QStringLiteral("save1.dat"), ReadAll(data + QStringLiteral("SAVE1.DAT")));
  WriteAll(data + QStringLiteral("SLOTLEVELS.DAT"), "2,5\r\n");
  WriteAll(data + QStringLiteral("SlotLevels.dat"), "3,1\r\n");

  SlotGame s(data);
  s.g.st.selectedSlot = 3;
  // The new game moves only RECORD3.CSV aside, leaving one RECORD3-*.CSV. The next turn writes a
  // fresh RECORD3.CSV, while record3.csv keeps its sum.
  NoteNewGame(s.g, 3);
  RecordTurn(s.g, record::Verdict::Right, QStringLiteral("56"), QString(), 0);
  EXPECT_EQ(Sum(data + QStringLiteral("record3.csv")), other);
  EXPECT_EQ(QDir(data).entryList({QStringLiteral("RECORD3-*.CSV")}).size(), 1);
  const record::ReadResult now = record::ReadRecordFile(data + QStringLiteral("RECORD3.CSV"));
  ASSERT_EQ(now.lines.size(), 1u);
  EXPECT_EQ(now.lines[0].hero, QStringLiteral("ミナ"));

  const std::vector<QStringList> clashes = CaseClashes(data);
  // One clash per pair that differs only in case, with the game's own spelling first: the save,
  // the record, and the slot levels.
  ASSERT_EQ(clashes.size(), 3u);
  EXPECT_EQ(clashes[0], QStringList({QStringLiteral("SAVE1.DAT"), QStringLiteral("save1.dat")}));
  EXPECT_EQ(clashes[1], QStringList({QStringLiteral("RECORD3.CSV"), QStringLiteral("record3.csv")}));
  EXPECT_EQ(clashes[2], QStringList({QStringLiteral("SLOTLEVELS.DAT"), QStringLiteral("SlotLevels.dat")}));
  const QString notice = CaseClashNotice(data, clashes);
  for (const char* want : {"SAVE1.DAT と save1.dat", "RECORD3.CSV を使い、record3.csv にはさわりません"})
    EXPECT_TRUE(notice.contains(QString::fromUtf8(want))) << qPrintable(notice);

  CheckReport check;
  CheckShell(folder.path(), check);
  // --check must name each of the three other spellings.
  int named = 0;
  for (const DataError& e : check.faults)
    if (e.message().contains(QStringLiteral("save1.dat")) || e.message().contains(QStringLiteral("record3.csv")) ||
        e.message().contains(QStringLiteral("SlotLevels.dat")))
      ++named;
  EXPECT_EQ(named, 3);
}

// The report names what it counts, shows each problem by its text and typeset line, and
// draws an answer once.
TEST(RecordFiles, TheReportShowsProblemsAndAnswersOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("RECORD1.CSV"));
  // Two wrong answers "7" with the same monster line, one answer "16/2" of the same value in
  // another form, and the right "8".
  ASSERT_TRUE(record::AppendLines(path, {Answer("2026-12-14 03:32:00", "ミナ", "7", record::Verdict::Wrong, "おしい！"),
                                         Answer("2026-12-14 03:33:00", "ミナ", "7", record::Verdict::Wrong, "おしい！"),
                                         Answer("2026-12-14 03:34:00", "ミナ", "16/2", record::Verdict::SameValue),
                                         Answer("2026-12-14 03:35:00", "ミナ", "8", record::Verdict::Right)}));
  report::PageInput in;
  in.slotText = QStringLiteral("1");
  in.recordPath = path;
  report::ReadInto(in);
  QStringList drawn;
  // Notes each text it draws and returns a small white PNG, so the page can be checked for how
  // many times an answer is drawn.
  in.typeset = [&](const QString& a) {
    drawn << a;
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
  };
  // Found only for level 2, group 7, problem 3, the triple Answer writes. The second part of the
  // problem comes with a picture, and its text "3+5" is expected as the picture's alt text.
  in.problem = [](int level, int group, int number) {
    report::ProblemShown p;
    p.found = level == 2 && group == 7 && number == 3;
    p.texts[0] = QStringLiteral("つぎの計算をしなさい。");
    p.pictures[1] = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4//8/AAX+Av4N70a4AAAAAElFTkSuQmCC");
    p.texts[1] = QStringLiteral("3+5");
    p.rightAnswers << QStringLiteral("8");
    return p;
  };
  const QString page = report::PageHtml(in);
  // An answer of another form stands apart from the answers counted, and is listed.
  EXPECT_EQ(in.figures.answers, 3);
  EXPECT_EQ(in.figures.column(QStringLiteral("形ちがい")), 1);
  EXPECT_DOUBLE_EQ(in.figures.accuracy(), 1.0 / 3);
  for (const char* want : {">形ちがい</th><td class=\"num\">1 回</td><td class=\"small\">答えた回数には入りません", "alt=\"16/2\"",
                           "（正しい答えと同じ値）", "形ちがい 1 回"})
    EXPECT_TRUE(page.contains(QString::fromUtf8(want))) << want;
  for (const char* want : {"つぎの計算をしなさい。", "alt=\"3+5\"", "正しい答え", "alt=\"7\"", "2 回", "「おしい！」",
                           ">答えた回数</th>", ">取り組んだ問題</th>", "1 問", "まちがい 2 回"})
    EXPECT_TRUE(page.contains(QString::fromUtf8(want))) << want;
  EXPECT_FALSE(page.contains(QStringLiteral("問目</td>")));
  // "7" is drawn once, as a picture, and not written beside it.
  EXPECT_EQ(drawn.count(QStringLiteral("7")), 1);
  EXPECT_FALSE(page.contains(QStringLiteral(">7<")));
  // Without pictures the codes stand alone.
  in.typeset = nullptr;
  EXPECT_EQ(report::PageHtml(in).count(QStringLiteral("<span class=\"code\">7</span>")), 1);
}

}  // namespace
