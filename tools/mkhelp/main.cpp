// Builds the help file and its pictures in the game folder.
//
//   mkhelp typeset  --talorix BIN --game-dir DIR --list LIST --out DIR
//       one picture help/ts_NAME.png per line "NAME CODES" of LIST, typeset by the game itself
//   mkhelp shots    --talorix BIN --game-dir DIR --out DIR SCRIPT...
//       runs each --play SCRIPT in DIR; its "screenshot FILE" lines name the pictures it makes
//   mkhelp worldmap --talorix BIN --game-dir DIR --config FILE --out FILE.png
//       the maps of one region laid out by their neighbour ids, drawn by the game
//   mkhelp page     --source FILE --out FILE
//       copies the page and checks its anchors, links and pictures
//
// A picture the game cannot draw yet (its program lacks the option) becomes a marked
// placeholder and a warning; once the option exists, every failure is an error.
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <set>

#include "media/helpfile.h"
#include "media/worldmap.h"
#include "text/errors.h"
#include "text/gamefiles.h"

namespace {

// Count of error() calls. Every command returns 1 while it is nonzero; warnings do not count.
int faults = 0;
// The widest picture the help window shows without scrolling sideways.
constexpr int kPageWidth = 560;

void warn(const QString& text) { std::fprintf(stderr, "mkhelp: warning: %s\n", qPrintable(text)); }
void error(const QString& text) {
  std::fprintf(stderr, "mkhelp: %s\n", qPrintable(text));
  ++faults;
}

struct Game {
  QString talorix;
  QString dir;
};

// Sets the offscreen Qt platform and the dummy SDL audio driver, so the game can run without a
// display or a sound device.
QProcessEnvironment quietEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  return env;
}

// Runs the game with `args`; true on exit status 0. Its output goes to `log`.
bool run(const Game& game, const QStringList& args, const QString& workDir = QString(), QString* log = nullptr) {
  QProcess p;
  p.setProcessEnvironment(quietEnvironment());
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(game.talorix, args);
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    if (log) *log = QStringLiteral("no end after two minutes");
    return false;
  }
  if (log) *log = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput()).trimmed();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Whether the game's command line knows `option`: its --help lists it at the start of a line
// (other options' descriptions may name it too).
bool knows(const Game& game, const QString& option) {
  // Keyed by the option alone, so the first game's answer is reused for any later game; --help is
  // run at most once per option.
  static std::map<QString, bool> cache;
  auto it = cache.find(option);
  if (it != cache.end()) return it->second;
  QProcess p;
  p.setProcessEnvironment(quietEnvironment());
  p.start(game.talorix, {QStringLiteral("--help")});
  p.waitForFinished(30000);
  // For "--typeset" this matches a line starting "  --typeset=..." or "  -t, --typeset ...", but
  // not a description that mentions --typeset in the middle of a line.
  const QRegularExpression listed(QStringLiteral("^\\s*(-\\w, )?%1(\\s|=|$)").arg(QRegularExpression::escape(option)),
                                  QRegularExpression::MultilineOption);
  const bool yes = listed.match(QString::fromLocal8Bit(p.readAllStandardOutput())).hasMatch();
  cache[option] = yes;
  return yes;
}

// A picture that says plainly what it stands for and that it is not there yet.
QImage placeholder(int w, int h, const QString& title, const QString& detail) {
  // Dashed frame inset by 1 pixel, title in the upper half aligned to its bottom, detail in the
  // lower half aligned to its top. Font sizes are capped at 16 and 14, or h / 4 when that is
  // smaller; at h = 64 they are 16 and 14.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(0xf4, 0xf0, 0xe0));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0xa0, 0x60, 0x20), 2, Qt::DashLine));
  p.drawRect(QRectF(1, 1, w - 2, h - 2));
  QFont f(QStringLiteral("IPAPGothic"));
  f.setPixelSize(std::min(16, h / 4));
  p.setFont(f);
  p.setPen(QColor(0x80, 0x40, 0x10));
  p.drawText(QRect(6, 4, w - 12, h / 2 - 2), Qt::AlignHCenter | Qt::AlignBottom, title);
  QFont mono(QStringLiteral("IPAGothic"));
  mono.setPixelSize(std::min(14, h / 4));
  p.setFont(mono);
  p.setPen(QColor(0x30, 0x30, 0x30));
  p.drawText(QRect(6, h / 2 + 2, w - 12, h / 2 - 6), Qt::AlignHCenter | Qt::AlignTop, detail);
  return img;
}

// QSaveFile replaces the target only when commit succeeds, so a failed write leaves the old
// picture in place. The failure is counted as an error.
bool save(const QImage& img, const QString& path) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || !img.save(&f, "PNG") || !f.commit()) {
    error(QStringLiteral("%1: cannot write").arg(path));
    return false;
  }
  return true;
}

// The typeset picture cut to its ink with a margin, then doubled with sharp pixels. The
// height always keeps the whole first line (numerator to denominator), so that a part typed
// alone shows where it stands and every one-line answer has the same height.
QImage trimAndDouble(const QImage& in) {
  // Converted so each scanline can be read as QRgb. The top-left pixel is taken to be the
  // background.
  const QImage img = in.convertToFormat(QImage::Format_RGB32);
  const QRgb bg = img.pixel(0, 0);
  // Sentinels: right stays -1 when no pixel differs from the background, and the image is then
  // doubled uncut.
  int left = img.width(), right = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if (line[x] == bg) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  QImage cut = img;
  if (right >= 0) {
    // Ink from x 20 to 50 with bottom row 30 gives the rect (14, 0)-(56, 40), which is 43 x 41
    // pixels. Doubling makes it 86 x 82.
    constexpr int margin = 6, firstLineBottom = 37;
    const QRect want(QPoint(left - margin, 0), QPoint(right + margin, std::max(bottom, firstLineBottom) + 3));
    // Where the margin reaches beyond the image, the cut is filled with the background and only
    // the overlap is copied, at its offset.
    const QRect have = want & img.rect();
    cut = QImage(want.size(), QImage::Format_RGB32);
    cut.fill(bg);
    QPainter(&cut).drawImage(have.topLeft() - want.topLeft(), img, have);
  }
  // Nearest-neighbour scaling keeps each pixel a sharp 2 x 2 block.
  return cut.scaled(cut.width() * 2, cut.height() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

int typeset(const Game& game, const QString& listPath, const QString& outDir) {
  QFile list(listPath);
  if (!list.open(QIODevice::ReadOnly)) {
    error(QStringLiteral("%1: cannot read").arg(listPath));
    return 1;
  }
  QDir().mkpath(outDir);
  // Asked once for the whole list; without --typeset every entry gets a placeholder.
  const bool real = knows(game, QStringLiteral("--typeset"));
  if (!real) warn(QStringLiteral("the game cannot typeset yet (no --typeset): placeholders instead"));
  // NAME is letters, digits, '_' and '-'; CODES is a single token without spaces.
  static const QRegularExpression entry(QStringLiteral("^([A-Za-z0-9_-]+)\\s+(\\S+)\\s*$"));
  QTemporaryDir tmp;
  std::set<QString> names;
  const QStringList lines = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const auto m = entry.match(line);
    if (!m.hasMatch()) {
      error(QStringLiteral("%1:%2: want NAME CODES").arg(listPath).arg(i + 1));
      continue;
    }
    const QString name = m.captured(1), codes = m.captured(2);
    // A repeated name is reported but still drawn, so the later line's picture overwrites the
    // earlier one's file.
    if (!names.insert(name).second) error(QStringLiteral("%1:%2: %3 named twice").arg(listPath).arg(i + 1).arg(name));
    const QString out = outDir + QStringLiteral("/ts_") + name + QStringLiteral(".png");
    if (!real) {
      QString shown = codes;
      // The literal two characters backslash and r are dropped from the end before display. The
      // width is max(200, 12 per character + 40): 20 characters give 280.
      if (shown.endsWith(QStringLiteral("\\r"))) shown.chop(2);
      save(placeholder(std::max(200, 12 * int(shown.size()) + 40), 64, QStringLiteral("組版図（準備中）"), shown), out);
      continue;
    }
    const QString raw = tmp.filePath(name + QStringLiteral(".png"));
    QString log;
    // A run counts as failed when the game exits with a nonzero code or the file it wrote cannot
    // be loaded as an image.
    if (!run(game, {QStringLiteral("--game-dir"), game.dir, QStringLiteral("--typeset=") + codes, QStringLiteral("--out"), raw},
             QString(), &log) ||
        QImage(raw).isNull()) {
      error(QStringLiteral("%1:%2: the game could not typeset %3: %4").arg(listPath).arg(i + 1).arg(codes, log));
      continue;
    }
    save(trimAndDouble(QImage(raw)), out);
  }
  // Pictures of lines since removed from the list go too.
  for (const QString& old : QDir(outDir).entryList({QStringLiteral("ts_*.png")}, QDir::Files))
    if (!names.count(old.mid(3).chopped(4))) QFile::remove(QDir(outDir).filePath(old));
  // Returns 1 for any error so far, including those of the list's own lines.
  return faults ? 1 : 0;
}

int shots(const Game& game, const QString& outDir, const QStringList& scripts) {
  QDir().mkpath(outDir);
  // A line holding only "screenshot NAME", with optional spaces around.
  static const QRegularExpression shot(QStringLiteral("^\\s*screenshot\\s+(\\S+)\\s*$"));
  for (const QString& script : scripts) {
    QFile f(script);
    if (!f.open(QIODevice::ReadOnly)) {
      error(QStringLiteral("%1: cannot read").arg(script));
      continue;
    }
    QStringList pictures;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
      const auto m = shot.match(line);
      if (m.hasMatch()) pictures << m.captured(1);
    }
    // Old pictures are removed first, so a stale file cannot pass for one this run made.
    for (const QString& p : pictures) QFile::remove(QDir(outDir).filePath(p));
    QString log;
    // The game runs in outDir, and the pictures are looked for there. --game-dir was made absolute
    // in main, so the changed working directory does not affect it.
    const bool ok = run(game,
                        {QStringLiteral("--game-dir"), game.dir, QStringLiteral("--no-sound"), QStringLiteral("--seed"),
                         QStringLiteral("1"), QStringLiteral("--play"), QFileInfo(script).absoluteFilePath()},
                        outDir, &log);
    // A stopped script is only a warning, and only the last line of its log is shown. Missing
    // pictures become placeholders below.
    if (!ok) warn(QStringLiteral("%1: the script stopped: %2").arg(script, log.section(QLatin1Char('\n'), -1)));
    for (const QString& p : pictures) {
      const QString path = QDir(outDir).filePath(p);
      const QImage shot(path);
      if (!shot.isNull()) {
        // Windows are wider than the page: scale them to fit it.
        if (shot.width() > kPageWidth)
          save(shot.scaledToWidth(kPageWidth, Qt::SmoothTransformation), path);
        continue;
      }
      // The windows a script shows come with the game's parts; until then the page says so.
      warn(QStringLiteral("%1: no picture %2: placeholder instead").arg(script, p));
      // Unlike typeset, this placeholder stays whether or not the game has any option.
      save(placeholder(400, 140, QStringLiteral("画面の写真（準備中）"), QFileInfo(p).completeBaseName()), path);
    }
  }
  return faults ? 1 : 0;
}

// ids lo..hi, inclusive, choose the maps of the region. width is the size of the page picture;
// large is the size of the _large copy.
struct RegionConfig {
  int root = 0;  // 0: the region with the most maps
  int lo = 1, hi = 299;
  int width = kPageWidth;
  int large = 1600;
};

RegionConfig readConfig(const QString& path) {
  RegionConfig c;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    error(QStringLiteral("%1: cannot read").arg(path));
    return c;
  }
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    // Text after '#' is dropped, then the line is split on spaces. A blank or comment-only line is
    // skipped.
    const QStringList w = lines[i].split(QLatin1Char('#')).first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty()) continue;
    bool ok = true, ok2 = true;
    // An unknown keyword or a wrong word count sets ok to false. A number that does not parse
    // still assigns toInt's 0 to the field, and is reported.
    if (w[0] == QLatin1String("root") && w.size() == 2) c.root = w[1].toInt(&ok);
    else if (w[0] == QLatin1String("ids") && w.size() == 3) c.lo = w[1].toInt(&ok), c.hi = w[2].toInt(&ok2);
    else if (w[0] == QLatin1String("width") && w.size() == 2) c.width = w[1].toInt(&ok);
    else if (w[0] == QLatin1String("large") && w.size() == 2) c.large = w[1].toInt(&ok);
    else ok = false;
    if (!ok || !ok2) error(QStringLiteral("%1:%2: want root N, ids LO HI, width N or large N").arg(path).arg(i + 1));
  }
  return c;
}

int worldmap(const Game& game, const QString& configPath, const QString& out) {
  const RegionConfig cfg = readConfig(configPath);
  const QFileInfo outInfo(out);
  // "help/world.png" gives "help/world_large.png" in the same directory.
  const QString large = outInfo.absoluteDir().filePath(outInfo.completeBaseName() + QStringLiteral("_large.png"));
  QDir().mkpath(QFileInfo(out).absolutePath());
  const QString mapDir = gamefiles::resolve(game.dir + QLatin1Char('/'), QStringLiteral("MAP3")) + QLatin1Char('/');
  // MAP followed by 1 to 5 digits and .DAT, in any case. The id comes from the digits, so
  // MAP007.DAT is map 7.
  static const QRegularExpression mapName(QStringLiteral("^MAP(\\d{1,5})\\.DAT$"), QRegularExpression::CaseInsensitiveOption);
  std::map<int, MapLinks> maps;
  for (const QString& name : QDir(mapDir).entryList(QDir::Files)) {
    const auto m = mapName.match(name);
    if (!m.hasMatch()) continue;
    const int id = m.captured(1).toInt();
    try {
      maps[id] = ReadMapLinks(mapDir + name, id);
    } catch (const DataError& e) {
      error(e.toString());
    }
  }
  auto inRegion = [&](int id) { return id >= cfg.lo && id <= cfg.hi; };
  RegionLayout layout;
  // Without a root, each map in the region is tried as root and the largest layout wins. Ties keep
  // the first found, which is the lowest id, because the comparison is strict and std::map
  // iterates in order.
  if (cfg.root) {
    layout = LayOutRegion(maps, cfg.root, inRegion);
    if (layout.at.empty()) warn(QStringLiteral("%1: no map %2 in the region").arg(configPath).arg(cfg.root));
  } else {
    for (const auto& [id, m] : maps) {
      if (!inRegion(id)) continue;
      RegionLayout l = LayOutRegion(maps, id, inRegion);
      if (l.at.size() > layout.at.size()) layout = l;
    }
  }
  for (const QString& f : layout.faults) warn(f);
  // With no layout, the same placeholder is written to both files, capped at the page width.
  if (layout.at.empty()) {
    warn(QStringLiteral("no maps for the world map yet: placeholder instead"));
    const QImage none = placeholder(std::min(cfg.width, kPageWidth), 200, QStringLiteral("世界地図（準備中）"),
                                    QStringLiteral("MAP%1..MAP%2 の地図ファイルから作られます").arg(cfg.lo).arg(cfg.hi));
    save(none, out);
    save(none, large);
    return faults ? 1 : 0;
  }
  const bool real = knows(game, QStringLiteral("--render-map"));
  if (!real) warn(QStringLiteral("the game cannot draw maps yet (no --render-map): sketches instead"));
  QTemporaryDir tmp;
  // Called for each laid-out map. Without --render-map every map is sketched. A map the game fails
  // to draw is counted as an error and sketched, so the composed picture still has no holes.
  const QImage full = ComposeRegion(layout, [&](int id) {
    if (!real) return SketchMap(maps.at(id));
    const QString png = tmp.filePath(QStringLiteral("%1.png").arg(id));
    QString log;
    QImage img;
    if (run(game, {QStringLiteral("--game-dir"), game.dir, QStringLiteral("--render-map"), QString::number(id), QStringLiteral("--out"), png},
            QString(), &log))
      img = QImage(png);
    if (img.isNull()) {
      error(QStringLiteral("MAP%1: the game could not draw it: %2").arg(id).arg(log));
      return SketchMap(maps.at(id));
    }
    return img;
  });
  const std::vector<WorldLabel> labels = RegionLabels(maps, layout);
  // Both sizes are made from the same composed picture and labels.
  save(FinishWorldMap(full, labels, cfg.width), out);
  save(FinishWorldMap(full, labels, cfg.large), large);
  std::printf("mkhelp: world map of %d maps (%d x %d)\n", int(layout.at.size()), layout.cols, layout.rows);
  return faults ? 1 : 0;
}

// Copies the page, checking that the topics the game asks for exist, that every link inside
// the page has its anchor and that every picture is there.
int page(const QString& source, const QString& out) {
  QFile f(source);
  if (!f.open(QIODevice::ReadOnly)) {
    error(QStringLiteral("%1: cannot read").arg(source));
    return 1;
  }
  const QByteArray bytes = f.readAll();
  const QString text = QString::fromUtf8(bytes);
  const QStringList lines = text.split(QLatin1Char('\n'));
  // Picks up both <a name="..."> and any id="..."; whichever of the two groups matched is the
  // anchor.
  static const QRegularExpression anchor(QStringLiteral("<a\\s[^>]*name=\"([^\"]+)\"|\\sid=\"([^\"]+)\""));
  static const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
  static const QRegularExpression fileLink(QStringLiteral("href=\"([^#\"][^\"]*)\""));
  static const QRegularExpression picture(QStringLiteral("<img\\s[^>]*src=\"([^\"]+)\""));
  std::set<QString> anchors;
  for (const QString& line : lines)
    for (auto it = anchor.globalMatch(line); it.hasNext();) {
      const auto m = it.next();
      anchors.insert(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
    }
  // The contents and the two context anchors that helpfile names must exist in the page.
  for (const QString& needed : {helpfile::contentsAnchor(), helpfile::contextAnchor(helpfile::kWorldMapContext),
                                helpfile::contextAnchor(helpfile::kFormulaBookContext)})
    if (!anchors.count(needed)) error(QStringLiteral("%1: no anchor %2").arg(source, needed));
  // Pictures and file links are resolved against the output's directory, not the source's, so the
  // pictures must already be built there.
  const QDir outDir = QFileInfo(out).absoluteDir();
  for (int i = 0; i < lines.size(); ++i) {
    for (auto it = link.globalMatch(lines[i]); it.hasNext();) {
      const QString target = it.next().captured(1);
      if (!anchors.count(target)) error(QStringLiteral("%1:%2: link to #%3, which is no anchor").arg(source).arg(i + 1).arg(target));
    }
    for (auto it = fileLink.globalMatch(lines[i]); it.hasNext();) {
      const QString target = it.next().captured(1);
      // A link to another file must point at a loadable image, for example href="ts_frac.png".
      if (QImage(outDir.filePath(target)).isNull())
        error(QStringLiteral("%1:%2: link to %3, which is no picture of the help").arg(source).arg(i + 1).arg(target));
    }
    for (auto it = picture.globalMatch(lines[i]); it.hasNext();) {
      const QString src = it.next().captured(1);
      if (QImage(outDir.filePath(src)).isNull())
        error(QStringLiteral("%1:%2: picture %3 is missing").arg(source).arg(i + 1).arg(src));
    }
  }
  // Nothing is written while any fault is counted, so an earlier good copy of the page stays.
  if (faults) return 1;
  QSaveFile o(out);
  // The page is written byte for byte as read.
  if (!o.open(QIODevice::WriteOnly) || o.write(bytes) < 0 || !o.commit()) {
    error(QStringLiteral("%1: cannot write").arg(out));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before QGuiApplication is created, so the placeholders' fonts and painting work without a
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  // The options have no descriptions; the third argument is only the value name that help output
  // shows.
  const QCommandLineOption talorix(QStringLiteral("talorix"), QString(), QStringLiteral("BIN"));
  const QCommandLineOption gameDir(QStringLiteral("game-dir"), QString(), QStringLiteral("DIR"));
  const QCommandLineOption list(QStringLiteral("list"), QString(), QStringLiteral("LIST"));
  const QCommandLineOption config(QStringLiteral("config"), QString(), QStringLiteral("FILE"));
  const QCommandLineOption source(QStringLiteral("source"), QString(), QStringLiteral("FILE"));
  const QCommandLineOption out(QStringLiteral("out"), QString(), QStringLiteral("PATH"));
  parser.addOptions({talorix, gameDir, list, config, source, out});
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("typeset, shots, worldmap or page"));
  parser.process(app);
  const QStringList args = parser.positionalArguments();
  const QString cmd = args.value(0);
  // Made absolute because shots runs the game with outDir as its working directory, where a
  // relative game folder would point elsewhere.
  const Game game{parser.value(talorix), QDir(parser.value(gameDir)).absolutePath()};
  if (cmd == QLatin1String("typeset")) return typeset(game, parser.value(list), parser.value(out));
  // Every positional argument after the command is a script.
  if (cmd == QLatin1String("shots")) return shots(game, parser.value(out), args.mid(1));
  if (cmd == QLatin1String("worldmap")) return worldmap(game, parser.value(config), parser.value(out));
  if (cmd == QLatin1String("page")) return page(parser.value(source), parser.value(out));
  std::fprintf(stderr, "usage: mkhelp typeset|shots|worldmap|page ...\n");
  return 2;
}
