// Saving a slot as a pair: a failed or cut-off save leaves both old files or both new ones.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/check.h"
#include "shell/savefile.h"
#include "shell/startup.h"
#include "support/basic_game.h"

namespace {

struct SlotFiles {
  QByteArray save, chests;
  bool operator==(const SlotFiles& o) const { return save == o.save && chests == o.chests; }
};

void PrintTo(const SlotFiles& f, std::ostream* os) {
  *os << cp932::decode(f.save).toStdString() << "|" << f.chests.toStdString();
}

SlotFiles slotFiles(const GameFolder& f, int slot) {
  return {f.read(QStringLiteral("DATA3/SAVE%1.DAT").arg(slot)), f.read(QStringLiteral("DATA3/TAKARA%1.DAT").arg(slot))};
}

// Everything in DATA3 that is not one of the slot and table files the game ships.
QStringList strays(const GameFolder& f) {
  QStringList out;
  for (const QString& e : QDir(f.path() + QStringLiteral("DATA3")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
    if (!e.endsWith(QLatin1String(".DAT"))) out << e;
  return out;
}

// A game loaded from slot 3 with a changed hero and chest, ready to be saved over slot 3.
struct SaveFixture : Fixture {
  SaveFixture() {
    RunStartup(g, folder.path());
    g.st.heroName = LoadSlot(g, "3");
    g.st.heroGold = 4321;
    g.st.treasureState(1) = 2;
  }
  ~SaveFixture() { saveStepHook = nullptr; }
};

const SlotFiles kNewSlot3 = {
    "\"ゆうしゃ\",7,40,500,4321,1,2\r\n\"250\",3,4,\"305\"\r\n2,0,0,0,0,0,0,0\r\n2,1,0,0,0,0,0,0\r\n21,0,23,0,0,0\r\n",
    "1,100,2\r\n"};

SlotFiles encoded(const SlotFiles& f) { return {cp932::encode(QString::fromUtf8(f.save)), f.chests}; }

}  // namespace

TEST(SavePair, AFailedStepKeepsTheOldPairAndSaysWhyInJapanese) {
  struct Case {
    SaveStep step;
    int err;
    const char* says;
  } cases[] = {
      {SaveStep::WriteSave, ENOSPC, "ディスクがいっぱいです"},
      {SaveStep::WriteChests, ENOSPC, "ディスクがいっぱいです"},
      {SaveStep::WriteChests, EDQUOT, "ディスクがいっぱいです"},
      {SaveStep::SyncFolder, EIO, "ディスクに書きこめませんでした"},
      {SaveStep::WriteJournal, EACCES, "に書きこむことが許されていません"},
      {SaveStep::WriteJournal, EROFS, "書きこめない場所にあります"},
      {SaveStep::RenameSave, EISDIR, "SAVE3.DAT がファイルではなく、フォルダーになっています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.step));
    SaveFixture fx;
    const SlotFiles old = slotFiles(fx.folder, 3);
    saveStepHook = [&](SaveStep s) { return s == c.step ? c.err : 0; };
    QString why;
    EXPECT_FALSE(SaveGame(fx.g, "3", &why));
    EXPECT_TRUE(why.contains(QString::fromUtf8(c.says))) << qPrintable(why);
    EXPECT_TRUE(why.contains(QStringLiteral("前の記録はそのまま残っています"))) << qPrintable(why);
    EXPECT_EQ(slotFiles(fx.folder, 3), old);
    EXPECT_EQ(strays(fx.folder), QStringList());
    // The game goes on and a later save succeeds.
    saveStepHook = nullptr;
    EXPECT_TRUE(SaveGame(fx.g, "3"));
    EXPECT_EQ(slotFiles(fx.folder, 3), encoded(kNewSlot3));
  }
}

TEST(SavePair, AFolderInThePlaceOfEitherFileChangesNothing) {
  for (const char* inTheWay : {"DATA3/TAKARA3.DAT", "DATA3/SAVE3.DAT", "DATA3/SAVE3.PAIR"}) {
    SCOPED_TRACE(inTheWay);
    SaveFixture fx;
    const SlotFiles old = slotFiles(fx.folder, 3);
    QFile::remove(fx.folder.path() + QString::fromLatin1(inTheWay));
    ASSERT_TRUE(QDir().mkpath(fx.folder.path() + QString::fromLatin1(inTheWay)));
    QString why;
    EXPECT_FALSE(SaveGame(fx.g, "3", &why));
    EXPECT_TRUE(why.contains(QStringLiteral("フォルダ"))) << qPrintable(why);
    EXPECT_FALSE(why.contains(QStringLiteral("directory"), Qt::CaseInsensitive)) << qPrintable(why);
    if (QString::fromLatin1(inTheWay).endsWith(QLatin1String("TAKARA3.DAT"))) EXPECT_EQ(fx.folder.read("DATA3/SAVE3.DAT"), old.save);
    if (QString::fromLatin1(inTheWay).endsWith(QLatin1String("SAVE3.DAT"))) EXPECT_EQ(fx.folder.read("DATA3/TAKARA3.DAT"), old.chests);
  }
}

// A real kill (SIGKILL in a child process) before each step of a save; the next start sees
// either the old pair or the new one, never a mix, and no leftover files.
TEST(SavePair, AKillAtAnyStepLeavesOnePairAfterTheNextStart) {
  const SaveStep steps[] = {SaveStep::WriteSave,  SaveStep::WriteChests,  SaveStep::SyncFolder, SaveStep::WriteJournal,
                            SaveStep::RenameSave, SaveStep::RenameChests, SaveStep::DropJournal};
  for (SaveStep killAt : steps) {
    SCOPED_TRACE(int(killAt));
    SaveFixture fx;
    const SlotFiles old = slotFiles(fx.folder, 3);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      saveStepHook = [&](SaveStep s) {
        if (s == killAt) ::kill(::getpid(), SIGKILL);
        return 0;
      };
      SaveGame(fx.g, "3");
      ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const bool committed = killAt >= SaveStep::RenameSave;
    if (killAt == SaveStep::RenameChests) {
      // The state the first build left as a loadable mix: new hero, old chests.
      EXPECT_EQ(fx.folder.read("DATA3/SAVE3.DAT"), encoded(kNewSlot3).save);
      EXPECT_EQ(fx.folder.read("DATA3/TAKARA3.DAT"), old.chests);
    }
    Game next;
    next.random = &fx.random;
    RunStartup(next, fx.folder.path());
    EXPECT_EQ(slotFiles(fx.folder, 3), committed ? encoded(kNewSlot3) : old);
    EXPECT_EQ(strays(fx.folder), QStringList());
    EXPECT_EQ(next.st.slotNames(3), QStringLiteral("ゆうしゃ"));
  }
}

TEST(SavePair, TheNextStartRemovesLeftoversOnly) {
  Fixture fx;
  const char* gone[] = {"DATA3/SAVE1.DAT.EDKThr", "DATA3/TAKARA1.DAT.x9Qa2Z", "DATA3/TAKARA2.DAT.new", "DATA3/SAVE5.PAIR"};
  const char* kept[] = {"DATA3/SAVE1.DAT.backup", "DATA3/SAVE1.DAT.Backup", "DATA3/SAVE2.DAT.202401", "DATA3/SAVE1.DAT.old",
                        "DATA3/notes.txt"};
  for (const char* f : gone) fx.folder.put(QString::fromLatin1(f), "x\n");
  for (const char* f : kept) fx.folder.put(QString::fromLatin1(f), "x\n");
  const SlotFiles before = slotFiles(fx.folder, 5);
  RunStartup(fx.g, fx.folder.path());
  for (const char* f : gone) EXPECT_FALSE(QFile::exists(fx.folder.path() + QString::fromLatin1(f))) << f;
  for (const char* f : kept) EXPECT_TRUE(QFile::exists(fx.folder.path() + QString::fromLatin1(f))) << f;
  // A journal that does not name the pair whole is one cut off while being written.
  EXPECT_EQ(slotFiles(fx.folder, 5), before);
}

TEST(SavePair, APairThatCannotBeFinishedStopsTheStartWithItsPath) {
  Fixture fx;
  fx.folder.put("DATA3/SAVE4.PAIR", "SAVE4.DAT.new>SAVE4.DAT\nTAKARA4.DAT.new>TAKARA4.DAT\nend\n");
  fx.folder.put("DATA3/SAVE4.DAT.new", "\"ミナ\",1,30,0,0,0,1\n\"301\",10,6,\"301\"\n0,0,0,0,0,0,0,0\n0,0,0,0,0,0,0,0\n0,0,0,0,0,0\n");
  QFile::remove(fx.folder.path() + QStringLiteral("DATA3/TAKARA4.DAT"));
  ASSERT_TRUE(QDir().mkpath(fx.folder.path() + QStringLiteral("DATA3/TAKARA4.DAT")));
  fx.folder.put("DATA3/TAKARA4.DAT.new", "");
  CheckReport report;
  SetDirectories(fx.g, fx.folder.path());
  RecoverSaves(fx.g.st.dataDir, &report);
  ASSERT_EQ(report.faults.size(), 1u);
  EXPECT_TRUE(report.faults[0].file().endsWith(QStringLiteral("TAKARA4.DAT")));
  // The journal stays, so that the pair is finished once the folder is out of the way.
  EXPECT_TRUE(QFile::exists(fx.folder.path() + QStringLiteral("DATA3/SAVE4.PAIR")));
  QDir(fx.folder.path() + QStringLiteral("DATA3/TAKARA4.DAT")).removeRecursively();
  RunStartup(fx.g, fx.folder.path());
  EXPECT_EQ(fx.g.st.slotNames(4), QStringLiteral("ミナ"));
  EXPECT_EQ(strays(fx.folder), QStringList());
}

// A real full disk: DATA3 on a tiny tmpfs, filled up but for a few bytes. Needs the right to
// mount (root); skipped otherwise.
TEST(SavePair, AFullDiskKeepsTheOldPair) {
  SaveFixture fx;
  const QString data = fx.folder.path() + QStringLiteral("DATA3");
  QTemporaryDir keep;
  for (const QString& e : QDir(data).entryList(QDir::Files)) QFile::copy(data + u'/' + e, keep.path() + u'/' + e);
  if (::mount("tmpfs", QFile::encodeName(data).constData(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Unmount {
    QByteArray dir;
    ~Unmount() { ::umount2(dir.constData(), MNT_DETACH); }
  } unmount{QFile::encodeName(data)};
  for (const QString& e : QDir(keep.path()).entryList(QDir::Files)) ASSERT_TRUE(QFile::copy(keep.path() + u'/' + e, data + u'/' + e));
  const SlotFiles old = slotFiles(fx.folder, 3);
  {
    // Fill the disk; what is left is less than a save needs.
    QFile filler(data + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(512, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    QFile more(data + QStringLiteral("/filler2"));
    ASSERT_TRUE(more.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (more.write("x", 1) == 1) {
    }
  }
  QString why;
  EXPECT_FALSE(SaveGame(fx.g, "3", &why));
  EXPECT_TRUE(why.contains(QStringLiteral("ディスクがいっぱいです"))) << qPrintable(why);
  EXPECT_EQ(slotFiles(fx.folder, 3), old);
  QFile::remove(data + QStringLiteral("/filler"));
  QFile::remove(data + QStringLiteral("/filler2"));
  QStringList left = strays(fx.folder);
  EXPECT_EQ(left, QStringList());
  EXPECT_TRUE(SaveGame(fx.g, "3", &why)) << qPrintable(why);
  EXPECT_EQ(slotFiles(fx.folder, 3), encoded(kNewSlot3));
}

// A pipe or a device in the place of a data file would block or never end: refused with its path.
TEST(DataFiles, OnlyRegularFilesAreRead) {
  const char* files[] = {"DATA3/SAVE2.DAT", "DATA3/TAKARA5.DAT", "DATA3/FOOD.DAT", "GRA3/mapxy.dat", "MAP3/MAP301.DAT"};
  for (const char* rel : files) {
    for (bool pipe : {true, false}) {
      SCOPED_TRACE(std::string(rel) + (pipe ? " pipe" : " link to /dev/zero"));
      Fixture fx;
      const QString path = fx.folder.path() + QString::fromLatin1(rel);
      QFile::remove(path);
      if (pipe) ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
      else ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
      CheckReport report;
      CheckGameFolder(fx.folder.path(), report);
      bool named = false;
      for (const DataError& e : report.faults)
        named = named || (e.file() == path && e.message().contains(QStringLiteral("ふつうのファイルではありません")));
      EXPECT_TRUE(named);
      if (!QString::fromLatin1(rel).startsWith(QLatin1String("MAP3"))) {
        try {
          RunStartup(fx.g, fx.folder.path());
          LoadSlot(fx.g, "5");  // the chests of a slot are read when its game starts
          ADD_FAILURE() << "start-up went on";
        } catch (const DataError& e) {
          EXPECT_EQ(e.file(), path);
        }
      }
    }
  }
}

// The slots of an installed game live in a folder of their own: a save cut off there is
// finished there.
TEST(SavePair, TheSlotsOwnFolderIsRecoveredToo) {
  Fixture fx;
  QTemporaryDir slotFolder;
  const QString dir = slotFolder.path() + u'/';
  for (int i = 1; i <= 8; ++i)
    for (const char* f : {"SAVE%1.DAT", "TAKARA%1.DAT"}) {
      const QString name = QString::fromLatin1(f).arg(i);
      ASSERT_TRUE(QFile::copy(fx.folder.path() + QStringLiteral("DATA3/") + name, dir + name));
    }
  auto put = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  put(QStringLiteral("SAVE6.PAIR"), "SAVE6.DAT.new>SAVE6.DAT\r\nTAKARA6.DAT.new>TAKARA6.DAT\r\nend\r\n");
  put(QStringLiteral("TAKARA6.DAT.new"), "1,100,-1\r\n");
  // The hero's file was renamed before the cut-off.
  put(QStringLiteral("SAVE6.DAT"), cp932::encode(QStringLiteral(
      "\"ミナ\",1,30,0,0,0,1\r\n\"301\",10,6,\"301\"\r\n0,0,0,0,0,0,0,0\r\n0,0,0,0,0,0,0,0\r\n0,0,0,0,0,0\r\n")));
  RunStartup(fx.g, fx.folder.path(), dir);
  EXPECT_EQ(fx.g.st.slotNames(6), QStringLiteral("ミナ"));
  QFile chests(dir + QStringLiteral("TAKARA6.DAT"));
  ASSERT_TRUE(chests.open(QIODevice::ReadOnly));
  EXPECT_EQ(chests.readAll(), QByteArray("1,100,-1\r\n"));
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("SAVE6.PAIR")));
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("TAKARA6.DAT.new")));
}
