// savekill: a child process saves slot 1 in an endless loop, alternating two states that differ
// in both files, and is killed with SIGKILL after a random delay. After each kill the start-up
// runs on the folder as the game's would, and the slot must be one whole pair (both files of
// state A or both of state B, byte for byte), loadable, with nothing left over in the folder.
//
//   savekill --game-dir build/game [--kills 1000] [--seed 1] [--window-us N] [--keep DIR]
//
// Exit status 0 when every check held, 1 on a failed check, 2 on a usage or set-up fault.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/game.h"
#include "shell/ports.h"
#include "shell/savefile.h"
#include "shell/startup.h"
#include "text/errors.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Pair {
  QByteArray save, chests;
};

// The two states a save alternates between; they differ in both files.
struct State {
  int gold;
  int chest;
};
const State kStates[2] = {{1111, 0}, {2222, -1}};

void apply(Game& g, int which) {
  g.st.heroGold = kStates[which].gold;
  for (int i = 1; i <= g.st.treasureCount && i <= 100; ++i) g.st.treasureState(i) = kStates[which].chest;
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool copyTree(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString src = it.next();
    const QString dst = to + src.mid(from.size());
    if (it.fileInfo().isDir()) {
      if (!QDir().mkpath(dst)) return false;
    } else if (!QDir().mkpath(QFileInfo(dst).path()) || !QFile::copy(src, dst)) {
      return false;
    }
  }
  return true;
}

QStringList entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

// A usage or set-up fault: unwinds to main (so the temporary folder goes) and ends with status 2.
struct Stop {};
[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr, "savekill: %s\nUsage: savekill --game-dir DIR [--kills N] [--seed N] [--window-us N] [--keep DIR]\n", why);
  throw Stop{};
}

// What a kill left in the folder, from the files of slot 1: the step it landed in.
enum Seen { Clean, SaveTemp, BothTemps, PartJournal, JournalAll, JournalSaveDone, JournalBothDone, Odd, kSeen };
const char* const kSeenNames[kSeen] = {
    "clean (between saves)",
    "SAVE1.DAT.new only (step 1)",
    "both .new, no journal (steps 2-4)",
    "partial journal (step 4)",
    "journal, nothing renamed (step 5)",
    "journal, SAVE renamed (step 6)",
    "journal, both renamed (step 7)",
    "other",
};

}  // namespace

int run(const QCoreApplication& app) {
  QString gameDir, keep;
  long kills = 1000, windowUs = 0;
  unsigned long seed = 1;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    auto value = [&]() -> QString {
      if (i + 1 >= args.size()) usage("missing value");
      return args[++i];
    };
    bool ok = true;
    if (a == QLatin1String("--game-dir")) gameDir = value();
    else if (a == QLatin1String("--keep")) keep = value();
    else if (a == QLatin1String("--kills")) kills = value().toLong(&ok);
    else if (a == QLatin1String("--seed")) seed = value().toULong(&ok);
    else if (a == QLatin1String("--window-us")) windowUs = value().toLong(&ok);
    else usage("unknown argument");
    if (!ok || kills < 1 || windowUs < 0) usage("bad number");
  }
  if (gameDir.isEmpty()) usage("--game-dir is required");

  // A copy of the game folder's data (pictures and sounds are not needed by a save).
  QTemporaryDir tmp;
  const QString folder = keep.isEmpty() ? tmp.path() + QStringLiteral("/game/") : QDir(keep).absolutePath() + u'/';
  if (!keep.isEmpty() && QDir(folder).exists()) usage("--keep folder exists already");
  for (const char* sub : {"DATA3", "GRA3", "MAP3"}) {
    const QString s = QString::fromLatin1(sub);
    if (!copyTree(QDir(gameDir).absoluteFilePath(s), folder + s)) usage("cannot copy the game folder");
  }
  SeededRandom gameRandom(seed);
  Game g;
  g.random = &gameRandom;
  Pair states[2];
  double saveUs = 0;
  try {
    RunStartup(g, folder);
    // A new game from the template, as the title screen starts one, saved into slot 1.
    LoadSlot(g, QStringLiteral("0"));
    g.st.heroName = QStringLiteral("ためし");
    if (g.st.treasureCount < 1) usage("the game has no chests");
    // The bytes of each state, and how long a save takes here.
    const int timed = 20;
    const auto t0 = Clock::now();
    for (int k = 0; k < timed; ++k) {
      apply(g, k % 2);
      QString why;
      if (!SaveGame(g, QStringLiteral("1"), &why)) usage(qPrintable(QStringLiteral("a save failed: ") + why));
    }
    saveUs = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / timed;
    for (int k = 0; k < 2; ++k) {
      apply(g, k);
      SaveGame(g, QStringLiteral("1"));
      states[k] = {readAll(folder + QStringLiteral("DATA3/SAVE1.DAT")), readAll(folder + QStringLiteral("DATA3/TAKARA1.DAT"))};
    }
  } catch (const DataError& e) {
    usage(qPrintable(QStringLiteral("the game folder does not load: %1:%2: %3").arg(e.file()).arg(e.line()).arg(e.message())));
  }
  if (states[0].save == states[1].save || states[0].chests == states[1].chests) usage("the two states do not differ in both files");

  const QString data = folder + QStringLiteral("DATA3/");
  const QString saveFile = data + QStringLiteral("SAVE1.DAT"), chestFile = data + QStringLiteral("TAKARA1.DAT");
  const QString saveNew = saveFile + QStringLiteral(".new"), chestNew = chestFile + QStringLiteral(".new");
  const QString journal = data + QStringLiteral("SAVE1.PAIR");
  const QByteArray journalText = "SAVE1.DAT.new>SAVE1.DAT\r\nTAKARA1.DAT.new>TAKARA1.DAT\r\nend\r\n";
  const QStringList shipped = entries(data);
  // Kills spread over about three saves, so that each step gets its share.
  if (windowUs == 0) windowUs = std::max<long>(500, long(3 * saveUs));

  auto stateOf = [&](const QByteArray& save, const QByteArray& chests) {
    for (int k = 0; k < 2; ++k)
      if (save == states[k].save && chests == states[k].chests) return k;
    return -1;
  };
  auto stateOfSave = [&](const QByteArray& save) {
    for (int k = 0; k < 2; ++k)
      if (save == states[k].save) return k;
    return -1;
  };

  std::mt19937_64 rng(seed);
  long done = 0, seen[kSeen] = {}, finished = 0, keptOld = 0, nothing = 0, failures = 0, changed = 0;
  const auto start = Clock::now();
  for (long n = 1; n <= kills; ++n) {
    const int before = stateOf(readAll(saveFile), readAll(chestFile));
    done = n;
    int ready[2];
    if (::pipe(ready) != 0) usage("pipe");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) usage("fork");
    if (child == 0) {
      ::close(ready[0]);
      const char go = 1;
      if (::write(ready[1], &go, 1) != 1) ::_exit(3);
      for (int which = 1 - std::max(before, 0);; which = 1 - which) {
        apply(g, which);
        SaveGame(g, QStringLiteral("1"));
      }
    }
    ::close(ready[1]);
    char go = 0;
    const bool started = ::read(ready[0], &go, 1) == 1;
    ::close(ready[0]);
    const long delay = long(std::uniform_real_distribution<double>(0, double(windowUs))(rng));
    if (started && delay > 0) ::usleep(useconds_t(delay));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    QStringList faults;
    if (!started || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) faults << QStringLiteral("the child did not die by the kill");

    // What the kill left, and what the next start must make of it.
    const bool hasJournal = QFile::exists(journal), sn = QFile::exists(saveNew), tn = QFile::exists(chestNew);
    const bool wholeJournal = hasJournal && readAll(journal) == journalText;
    const QByteArray save = readAll(saveFile), chests = readAll(chestFile);
    Seen what = Odd;
    if (!hasJournal) what = !sn && !tn ? Clean : sn && !tn ? SaveTemp : sn && tn ? BothTemps : Odd;
    else if (!wholeJournal) what = PartJournal;
    else what = sn && tn ? JournalAll : !sn && tn ? JournalSaveDone : !sn && !tn ? JournalBothDone : Odd;
    ++seen[what];
    int expect = -1;
    if (wholeJournal) {
      ++finished;
      expect = sn ? stateOfSave(readAll(saveNew)) : stateOfSave(save);
      if (sn && tn && stateOf(readAll(saveNew), readAll(chestNew)) != expect) faults << QStringLiteral("the .new files are not one pair");
    } else {
      (hasJournal || sn || tn ? keptOld : nothing) += 1;
      expect = stateOf(save, chests);
      if (expect < 0) faults << QStringLiteral("without a whole journal the slot is not one pair");
    }

    // The next start, as the game runs it: recovery, tables, slot names; then the slot loaded.
    try {
      SeededRandom r(seed + n);
      Game next;
      next.random = &r;
      RunStartup(next, folder);
      LoadSlot(next, QStringLiteral("1"));
      const int after = stateOf(readAll(saveFile), readAll(chestFile));
      if (after < 0) faults << QStringLiteral("after the start the slot is not one whole pair");
      else if (after != expect) faults << QStringLiteral("after the start the slot holds state %1, not %2").arg(after).arg(expect);
      if (after >= 0 && next.st.heroGold != kStates[after].gold) faults << QStringLiteral("gold loaded %1").arg(next.st.heroGold);
      for (int i = 1; after >= 0 && i <= next.st.treasureCount && i <= 100; ++i)
        if (next.st.treasureState(i) != kStates[after].chest) {
          faults << QStringLiteral("chest %1 loaded as %2").arg(i).arg(next.st.treasureState(i));
          break;
        }
      if (next.st.treasureCount != g.st.treasureCount) faults << QStringLiteral("%1 chests loaded").arg(next.st.treasureCount);
      if (after >= 0 && after != before) ++changed;
    } catch (const DataError& e) {
      faults << QStringLiteral("the start failed: %1:%2: %3").arg(e.file()).arg(e.line()).arg(e.message());
    }
    if (entries(data) != shipped) faults << QStringLiteral("left in DATA3: ") + entries(data).join(u' ');
    if (!faults.isEmpty()) {
      ++failures;
      std::fprintf(stderr, "kill %ld (delay %ld us, seen: %s): %s\n", n, delay, kSeenNames[what], qPrintable(faults.join(QStringLiteral("; "))));
      if (failures >= 10) break;
      // Put the folder right for the next round.
      for (const QString& e : entries(data))
        if (!shipped.contains(e)) QFile::remove(data + e);
      {
        QFile s(saveFile), c(chestFile);
        if (s.open(QIODevice::WriteOnly)) s.write(states[0].save);
        if (c.open(QIODevice::WriteOnly)) c.write(states[0].chests);
      }
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();

  std::printf("savekill: seed %lu, %ld kills, delay 0..%ld us, one save %.0f us\n", seed, done, windowUs, saveUs);
  std::printf("  what a kill left (and the step it landed in):\n");
  for (int k = 0; k < kSeen; ++k) std::printf("    %-36s %6ld\n", kSeenNames[k], seen[k]);
  std::printf("  with a journal present        %6ld\n", seen[PartJournal] + seen[JournalAll] + seen[JournalSaveDone] + seen[JournalBothDone]);
  std::printf("  with temporaries only         %6ld\n", seen[SaveTemp] + seen[BothTemps]);
  std::printf("  clean                         %6ld\n", seen[Clean]);
  std::printf("  recovery finished a new pair  %6ld\n", finished);
  std::printf("  recovery kept the old pair    %6ld\n", keptOld);
  std::printf("  nothing to recover            %6ld\n", nothing);
  std::printf("  slot changed since last kill  %6ld\n", changed);
  std::printf("  failures                      %6ld\n", failures);
  std::printf("  wall time                     %.1f s\n", wall);
  return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    return run(app);
  } catch (const Stop&) {
    return 2;
  }
}
