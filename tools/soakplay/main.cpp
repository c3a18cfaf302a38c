// soakplay: makes a soak of the game. It copies the game folder, lays two changes over the copy
// so that a script can play it blind — every problem's first listed answer becomes "1" (right),
// and the new-game template carries gold enough for every trade — and writes a --play script:
// a new game, visits to the first town's store and inn (with a meal, the crest window and a save
// each), then the world checker's shortest route
// to the last master as key presses, walked to and fro on maps with monsters until the script
// has STEPS arrow presses, and the final challenge. After every press optional lines answer
// whatever a random encounter or an event opened. Walking people stand still in a script
// without waits, so the route is searched with them standing on their first cell.
//
//   soakplay --game-dir build/game --out DIR [--steps 10000] [--level 1|2|3] [--visits 8]
//            [--to-and-fro-first]   (all of it on the first map with monsters, not spread)
//            [--monkey N [--monkey-seed S]]  (N random clicks and keys of a restless player
//                                             on the first field, instead of the route)
//
// DIR/game is the folder to play, DIR/soak.play the script. Status 0, or 2 with a message.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "text/cp932.h"
#include "world/solver.h"

namespace {

[[noreturn]] void die(const QString& message) {
  std::fprintf(stderr, "soakplay: %s\n", qPrintable(message));
  std::exit(2);
}

void copyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString src = it.next();
    const QString dst = to + src.mid(from.size());
    if (it.fileInfo().isDir()) {
      QDir().mkpath(dst);
    } else if (!QFile::copy(src, dst)) {
      die(QStringLiteral("cannot copy %1").arg(src));
    }
  }
}

QString readText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) die(QStringLiteral("cannot read %1").arg(path));
  return cp932::decode(f.readAll());
}

void writeText(const QString& path, const QString& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(cp932::encode(text)) < 0)
    die(QStringLiteral("cannot write %1").arg(path));
}

// The first answer of every problem (the line after the numbers line that follows "a") becomes
// the right answer "1"; the problems, their pictures and the other answers stay.
int makeOneRight(const QString& path) {
  QStringList lines = readText(path).split(QStringLiteral("\r\n"));
  int changed = 0;
  for (int i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i] != QLatin1String("a")) continue;
    lines[i + 2] = QStringLiteral("1,-1,正解だ、*。");
    ++changed;
    i += 2;
  }
  writeText(path, lines.join(QStringLiteral("\r\n")));
  return changed;
}

// Gold for every trade of the route in the new-game template (its first line: name, level, hit
// points, experience, gold, ...).
void richTemplate(const QString& path) {
  QStringList lines = readText(path).split(QStringLiteral("\r\n"));
  QStringList fields = lines.value(0).split(u',');
  if (fields.size() < 5) die(QStringLiteral("%1:1: not a save line").arg(path));
  fields[4] = QStringLiteral("30000");
  lines[0] = fields.join(u',');
  writeText(path, lines.join(QStringLiteral("\r\n")));
}

const char* const kArrow[4] = {"Right", "Left", "Up", "Down"};  // east, west, north, south

class Script {
 public:
  QStringList lines;
  long steps = 0;  // arrow presses

  void add(const QString& line) { lines << line; }
  void arrow(int dir) {
    add(QStringLiteral("key Rpgw %1").arg(QLatin1String(kArrow[dir])));
    ++steps;
    answerAnything();
  }
  // Whatever a step may have opened: a message, a battle (the answer "1"), its confirmation,
  // the pages of a victory and a level-up.
  void answerAnything() {
    pushes(2);
    add(QStringLiteral("?click pracw.Command1"));
    add(QStringLiteral("?key pracw 1"));
    add(QStringLiteral("?key pracw Return"));
    add(QStringLiteral("?click clickw.Command1"));
    pushes(6);
  }
  void pushes(int n) {
    for (int i = 0; i < n; ++i) add(QStringLiteral("?click textw.push"));
  }
};

QString writeScript(const QString& out, const Script& s) {
  QFile f(QDir(out).absoluteFilePath(QStringLiteral("soak.play")));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(s.lines.join(u'\n').toUtf8() + '\n') < 0)
    die(QStringLiteral("cannot write %1").arg(f.fileName()));
  return f.fileName();
}

// The monkey's actions: what a restless player clicks and presses, each only where its window
// is on top. Never the help, the learning report or quitting: the quit question is answered
// with "記録だけする" (save only) or cancelled.
struct Action {
  int weight;
  const char* lines;  // one or more script lines, '\n' between
};
const Action kMonkey[] = {
    {40, "?key Rpgw Right"}, {40, "?key Rpgw Left"}, {40, "?key Rpgw Up"}, {40, "?key Rpgw Down"},
    {4, "?key Rpgw s"}, {1, "?key Rpgw b"}, {3, "?click Rpgw.Command2"}, {3, "?click Rpgw.Command3"},
    {1, "?click Rpgw.Command4"}, {2, "?click Rpgw.Command5"}, {1, "?click Rpgw.Command6"},
    {16, "?click textw.push"}, {3, "?click textw.hai"}, {3, "?click textw.iie"},
    {8, "?click pracw.Command1"}, {10, "?click pracw.Command1\n?key pracw 1\n?key pracw Return"}, {1, "?click pracw.Command2"}, {3, "?click pracw.Command3"},
    {6, "?key pracw 1"}, {2, "?key pracw 2"}, {2, "?key pracw 5"}, {1, "?key pracw k"}, {1, "?key pracw r"},
    {1, "?key pracw -"}, {1, "?key pracw ["}, {1, "?key pracw Backspace"}, {2, "?click pracw.c3"},
    {6, "?key pracw Return"}, {1, "?click pracw.enter"},
    {12, "?click clickw.Command1"},
    {2, "?click itemw.List1 0"}, {1, "?click itemw.List1 1"}, {1, "?click itemw.List1 7"},
    {2, "?click itemw.Command1"}, {1, "?click itemw.Command2"}, {2, "?click itemw.Command3"},
    {3, "?click itemw.Command4"}, {2, "?click itemw.Command5"},
    {4, "?click monw.Command1"},
    {2, "?click convw.Command1"}, {1, "?click convw.Command2"}, {2, "?click convw.List1 0"},
    {1, "?click convw.List1 5"}, {2, "?click convw.ok"}, {4, "?click convw.push"},
    {2, "?click endw.Option2\n?click endw.Command1\n?click msgbox.OK"}, {2, "?click endw.Command2"},
    {4, "?click deadw.Command1"}, {2, "?click msgbox.OK"}, {2, "?click owariw.Command1"},
    {1, "wait 3000"}, {1, "wait 25000"},
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString gameDir, out;
  long steps = 10000;
  int level = 2, visits = 8;
  bool firstOnly = false;  // all the walking to and fro on the route's first map with monsters
  long monkey = 0;         // a restless player's random actions instead of the route
  unsigned monkeySeed = 1;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    auto value = [&]() -> QString {
      if (i + 1 >= args.size()) die(QStringLiteral("%1 needs a value").arg(a));
      return args[++i];
    };
    bool ok = true;
    if (a == QLatin1String("--game-dir")) gameDir = value();
    else if (a == QLatin1String("--out")) out = value();
    else if (a == QLatin1String("--steps")) steps = value().toLong(&ok);
    else if (a == QLatin1String("--level")) level = value().toInt(&ok);
    else if (a == QLatin1String("--visits")) visits = value().toInt(&ok);
    else if (a == QLatin1String("--to-and-fro-first")) firstOnly = true;
    else if (a == QLatin1String("--monkey")) monkey = value().toLong(&ok);
    else if (a == QLatin1String("--monkey-seed")) monkeySeed = value().toUInt(&ok);
    else die(QStringLiteral("unknown argument %1").arg(a));
    if (!ok || steps < 0 || level < 1 || level > 3 || visits < 0 || monkey < 0) die(QStringLiteral("bad value for %1").arg(a));
  }
  if (gameDir.isEmpty() || out.isEmpty())
    die(QStringLiteral("usage: soakplay --game-dir DIR --out DIR [--steps N] [--level 1|2|3] [--visits N]"));

  // The folder to play: the game without its music, with the two changes.
  const QString folder = QDir(out).absoluteFilePath(QStringLiteral("game"));
  QDir(folder).removeRecursively();
  for (const QFileInfo& e : QDir(gameDir).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
    if (e.fileName() == QLatin1String("MCI")) continue;
    if (e.isDir()) copyTree(e.absoluteFilePath(), folder + u'/' + e.fileName());
    else if (!QFile::copy(e.absoluteFilePath(), folder + u'/' + e.fileName())) die(QStringLiteral("cannot copy %1").arg(e.absoluteFilePath()));
  }
  QDir(folder).mkpath(QStringLiteral("MCI"));
  int answers = 0;
  for (const char* dir : {"MON31", "MON32", "MON33"})
    for (const QFileInfo& bank : QDir(folder + u'/' + QLatin1String(dir)).entryInfoList({QStringLiteral("MON*.DAT")}, QDir::Files))
      answers += makeOneRight(bank.absoluteFilePath());
  richTemplate(folder + QStringLiteral("/DATA3/SAVE0.DAT"));

  WorldOptions options;
  options.wantMoves = true;
  options.peopleStandStill = true;
  options.timeLimitSeconds = 3600;  // under AddressSanitizer the search is slower; nobody waits here
  const WorldReport world = CheckWorld(folder, options);
  if (!world.completable || world.moves.empty()) die(QStringLiteral("the world cannot be played to the last master"));
  for (const RouteMove& m : world.moves)
    if (m.kind == RouteMove::Throw) die(QStringLiteral("the route throws an item away; a blind script cannot"));

  Script s;
  s.add(QStringLiteral("# Made by soakplay: a new game, %1 visits to イチの町's store and inn, the route to the last").arg(visits));
  s.add(QStringLiteral("# master walked to and fro, the final challenge. Every problem's answer \"1\" is right."));
  s.add(QStringLiteral("click Rpgw.List1 0"));
  s.add(QStringLiteral("click Rpgw.Option%1").arg(4 - level));
  s.add(QStringLiteral("type Rpgw.HScroll1 9"));
  s.add(QStringLiteral("type Rpgw.Text1 ソーク"));
  s.add(QStringLiteral("key Rpgw Return"));
  s.add(QStringLiteral("click okw.Command1"));
  s.add(QStringLiteral("expect Rpgw ＴＡＬＯＲＩＸ３  ：イチの町"));
  if (monkey > 0) {
    // Out of town along the route to its first map with monsters, then let loose.
    for (const RouteMove& m : world.moves) {
      if (m.kind != RouteMove::Step) break;
      s.arrow(m.dir);
      if (m.patrol) break;
    }
    int total = 0;
    for (const Action& a : kMonkey) total += a.weight;
    std::mt19937 random(monkeySeed);
    std::uniform_int_distribution<int> pick(0, total - 1);
    for (long i = 0; i < monkey; ++i) {
      int r = pick(random);
      const Action* a = kMonkey;
      while (r >= a->weight) r -= (a++)->weight;
      // Walking goes in stretches of one to eight presses, so the player gets somewhere.
      const QString text = QString::fromUtf8(a->lines);
      const bool arrow = text.startsWith(QLatin1String("?key Rpgw ")) && text.size() > 11;
      const int times = arrow ? 1 + int(random() % 8) : 1;
      for (int t = 0; t < times; ++t)
        for (const QString& line : text.split(u'\n')) s.add(line);
      if (arrow) s.steps += times;
    }
    s.add(QStringLiteral("dump soak-end.json"));
    std::printf("soakplay: %s: %ld random actions (seed %u)\n", qPrintable(writeScript(out, s)), monkey, monkeySeed);
    return 0;
  }
  // The store clerk stands at (16, 9) and the innkeeper at (5, 4); the hero starts at (10, 10).
  for (int v = 0; v < visits; ++v) {
    for (int i = 0; i < 6; ++i) s.arrow(0);
    s.add(QStringLiteral("key Rpgw Up"));
    s.add(QStringLiteral("expect convw コンビニエンスストアー"));
    s.add(QStringLiteral("click convw.Command1"));
    s.add(QStringLiteral("click convw.List1 %1").arg(v % 8));
    s.add(QStringLiteral("click convw.ok"));
    s.add(QStringLiteral("click convw.push"));
    for (int i = 0; i < 6; ++i) s.arrow(1);
    for (int i = 0; i < 5; ++i) s.arrow(1);
    for (int i = 0; i < 5; ++i) s.arrow(2);
    s.add(QStringLiteral("key Rpgw Up"));
    s.add(QStringLiteral("click textw.hai"));
    s.pushes(6);
    for (int i = 0; i < 5; ++i) s.arrow(3);
    for (int i = 0; i < 5; ++i) s.arrow(0);
    // A meal from the bag, the crests, and a save into the slot.
    s.add(QStringLiteral("click Rpgw.Command2"));
    s.add(QStringLiteral("click itemw.List1 0"));
    s.add(QStringLiteral("click itemw.Command1"));
    s.add(QStringLiteral("click itemw.Command4"));
    s.pushes(2);
    s.add(QStringLiteral("?click itemw.Command4"));
    s.add(QStringLiteral("click Rpgw.Command4"));
    s.add(QStringLiteral("click monw.Command1"));
    s.add(QStringLiteral("click Rpgw.Command6"));
    s.add(QStringLiteral("click endw.Option2"));
    s.add(QStringLiteral("click endw.Command1"));
    s.add(QStringLiteral("click msgbox.OK"));  // "記録しました"
  }
  s.add(QStringLiteral("dump soak-town.json"));

  // Walking to and fro: the pairs left to place, spread evenly over the route's patrol steps.
  long patrolSteps = 0, routeSteps = 0;
  for (const RouteMove& m : world.moves)
    if (m.kind == RouteMove::Step) {
      ++routeSteps;
      patrolSteps += m.patrol ? 1 : 0;
    }
  long pairsLeft = std::max(0L, (steps - s.steps - routeSteps) / 2);
  long patrolLeft = patrolSteps;
  for (const RouteMove& m : world.moves) {
    switch (m.kind) {
      case RouteMove::Step:
        s.arrow(m.dir);
        if (m.patrol && patrolLeft > 0) {
          const long pairs = firstOnly ? pairsLeft : pairsLeft / patrolLeft;
          for (long k = 0; k < pairs; ++k) {
            s.arrow(m.dir ^ 1);
            s.arrow(m.dir);
          }
          pairsLeft -= pairs;
          --patrolLeft;
        }
        break;
      case RouteMove::Examine:
        s.add(QStringLiteral("key Rpgw s"));
        s.answerAnything();
        break;
      case RouteMove::Talk:
        s.add(QStringLiteral("key Rpgw %1").arg(QLatin1String(kArrow[m.dir])));
        if (!m.master) {
          s.add(QStringLiteral("?click textw.hai"));
          s.answerAnything();
          break;
        }
        // The master's speech, five problems with a line after each, the closing speech, the
        // closing screen.
        for (int i = 0; i < 6; ++i) s.answerAnything();
        s.add(QStringLiteral("?click owariw.Command1"));
        break;
      case RouteMove::Throw:
        break;
    }
    s.add(QStringLiteral("# MAP%1 (%2, %3)").arg(m.mapId).arg(m.col).arg(m.row));
  }
  s.add(QStringLiteral("dump soak-end.json"));

  std::printf("soakplay: %s: %ld arrow presses (route %ld, of them %ld places to walk to and fro), %lld lines; %d answers made \"1\"\n",
              qPrintable(writeScript(out, s)), s.steps, routeSteps, patrolSteps, (long long)s.lines.size(), answers);
  return 0;
}
