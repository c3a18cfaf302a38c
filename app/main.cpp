// ＴＡＬＯＲＩＸ: the program and its command line.
#include <QApplication>
#include <QCloseEvent>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QPixmapCache>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QIcon>
#include <QTextStream>
#include <QTimer>
#include <QToolTip>
#include <cstdio>
#include <memory>

#include "battle/authoring.h"
#include "battle/problembank.h"
#include "media/sound.h"
#include "platform/instancelock.h"
#include "platform/sdlmixer.h"
#include "shell/check.h"
#include "shell/quit.h"
#include "shell/savefile.h"
#include "shell/desktop.h"
#include "shell/game.h"
#include "shell/learningrecord.h"
#include "shell/learningreport.h"
#include "shell/startup.h"
#include "shell/title.h"
#include "text/errors.h"
#include "text/gamefiles.h"
#include "ui/helpviewer.h"
#include "ui/modelview.h"
#include "ui/qtadapters.h"
#include "ui/scaledstyle.h"
#include "ui/script.h"
#include "world/gradeband.h"
#include "world/mapcheck.h"
#include "world/render.h"
#include "world/solver.h"

namespace {

// The main window. Its close box goes to the model's close handling (during play the game's own
// quit window), once the close event is done with and no glide is running; the window itself
// stays until the program ends.
class MainWidget : public QWidget {
 public:
  MainWidget(WindowModel& m, const Game& g) : model_(m), g_(g) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    if (!e->spontaneous()) {
      ModelView::guarded([&] { model_.onCloseRequest(1); });
      e->accept();
      return;
    }
    e->ignore();
    askClose();
  }

 private:
  void askClose() {
    QTimer::singleShot(g_.mapClock.gliding > 0 ? 20 : 0, this, [this] {
      if (g_.mapClock.gliding > 0) return askClose();
      ModelView::guarded([&] { model_.onCloseRequest(0); });
    });
  }

  WindowModel& model_;
  const Game& g_;
};

// The end of the desktop session (a logout): the session manager tells the application to
// quit. The program ends at once, as a close from the task list does, and asks nothing: no
// window may stand in the way of the logout.
class SessionEnd : public QObject {
 public:
  explicit SessionEnd(Game& g) : g_(g) {}

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::Quit && obj == QCoreApplication::instance()) {
      ModelView::guarded([&] {
        if (g_.main) g_.main->onCloseRequest(3);
        else UnloadAllOnClose(g_, 3);
      });
      return true;
    }
    return QObject::eventFilter(obj, ev);
  }

 private:
  Game& g_;
};

struct Options {
  QString gameDir;
  bool installed = false;
  bool noSound = false;
  int scale = 0;  // 0: remembered or fitted to the screen
  quint64 seed = 0;
  bool seeded = false;
  int glideMs = 50;
  bool check = false;
  QString play;
};

[[noreturn]] void endNow(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

// The user's data folder, where an installed game keeps its slots.
QString userDataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

// The folder of the slots a game played: DATA3, or the user's data folder for an installed or
// read-only game folder once the game has put its slots there. Nothing is written.
QString playedSaveFolder(const QString& gameDir, bool installed) {
  const QString dataDir = gamefiles::resolve(gameDir, QStringLiteral("DATA3")) + u'/';
  if ((installed || !QFileInfo(dataDir).isWritable()) && gamefiles::exists(userDataFolder(), QStringLiteral("SAVE1.DAT")))
    return userDataFolder() + u'/';
  return dataDir;
}

// --check: the file faults, then the world checker's findings and figures. Status 0 clean, 1
// a fault, 3 when the world checker was cut off before it proved the world (and found no fault).
int runCheck(const QString& gameDir, bool installed, double limit) {
  // The slots checked are the ones the game would play; --check itself writes nothing.
  const QString saves = playedSaveFolder(gameDir, installed);
  std::fprintf(stderr, "冒険の書 (save slots): %s\n", qPrintable(QDir::toNativeSeparators(saves)));
  CheckReport report;
  CheckGameFolder(gameDir, report, saves);
  QTextStream out(stdout);
  for (const DataError& e : report.faults) out << e.toString() << '\n';
  WorldOptions options;
  options.timeLimitSeconds = limit;
  const WorldReport w = CheckWorld(gameDir, options);
  for (const DataError& e : w.faults) out << e.toString() << '\n';
  const GradeOrder grades = CheckGradeOrder(gameDir, w);
  for (const DataError& e : grades.faults) out << e.toString() << '\n';
  out << QStringLiteral("== 世界の検査 ==") << '\n';
  for (const QString& line : w.summary(options)) out << line << '\n';
  out.flush();
  return report.faults.empty() && grades.faults.empty() ? w.exitStatus() : 1;
}

// --solve: the shortest route from the new game to the last master, then the figures; the
// status as --check's.
int runSolve(const QString& gameDir, double limit) {
  WorldOptions options;
  options.wantRoute = true;
  options.timeLimitSeconds = limit;
  const WorldReport w = CheckWorld(gameDir, options);
  QTextStream out(stdout);
  for (const DataError& e : w.faults) out << e.toString() << '\n';
  if (w.routeFound && w.completable) {
    out << QStringLiteral("== 道順 ==") << '\n';
    for (const QString& line : w.route) out << line << '\n';
    if (w.routeShortest) {  // the grades are to rise along the shortest route
      const GradeOrder grades = CheckGradeOrder(gameDir, w);
      out << QStringLiteral("== 道順で出会う問題の学年 ==") << '\n';
      for (const QString& line : grades.lines) out << line << '\n';
      for (const DataError& e : grades.faults) out << e.toString() << '\n';
    }
  }
  out << QStringLiteral("== 世界の検査 ==") << '\n';
  for (const QString& line : w.summary(options)) out << line << '\n';
  out.flush();
  return w.exitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  // Qt's own event loop rather than GLib's: GLib's wakes itself with a write to a pipe for
  // every event posted, a few hundred times each time a battle window opens.
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

  QCoreApplication::setApplicationName(QStringLiteral("talorix"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("ＴＡＬＯＲＩＸ — a role-playing game of mathematics problems"));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
  const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
  const QCommandLineOption gameDirOpt(QStringLiteral("game-dir"), QStringLiteral("The game folder (default: the program's own)."), QStringLiteral("DIR"));
  const QCommandLineOption noSoundOpt(QStringLiteral("no-sound"), QStringLiteral("Start silent, without the sound message."));
  const QCommandLineOption scaleOpt(QStringLiteral("scale"), QStringLiteral("Integer window scale (1-6) for this run (default: remembered, or the largest that fits the screen)."), QStringLiteral("N"));
  const QCommandLineOption rememberOpt(QStringLiteral("remember"), QStringLiteral("Keep this run's --scale and --no-sound choices for later runs."));
  const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Fixed random seed."), QStringLiteral("N"));
  const QCommandLineOption glideOpt(QStringLiteral("glide-ms"), QStringLiteral("Pause of one frame of a step glide in ms (default 50)."), QStringLiteral("N"), QStringLiteral("50"));
  const QCommandLineOption checkOpt(QStringLiteral("check"), QStringLiteral("Check every data file of the game folder; print path:line: message per fault."));
  const QCommandLineOption solveOpt(QStringLiteral("solve"), QStringLiteral("Print the shortest route from a new game to the last master, with the world checker's figures."));
  const QCommandLineOption checkLimitOpt(QStringLiteral("check-limit"), QStringLiteral("Seconds the world checker of --check and --solve may search (1-86400, default 30); cut off, it exits with status 3."), QStringLiteral("SECONDS"), QStringLiteral("30"));
  const QCommandLineOption renderMapOpt(QStringLiteral("render-map"), QStringLiteral("Draw map ID with its people as on entry into the PNG of --out."), QStringLiteral("ID"));
  const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Output file or folder of --render-map, --typeset, --render-bank."), QStringLiteral("PATH"));
  const QCommandLineOption typesetOpt(QStringLiteral("typeset"), QStringLiteral("Type CODES into the answer box (\\b backspace, \\r line end); write it to the PNG of --out and print the codes kept."), QStringLiteral("CODES"));
  const QCommandLineOption renderBankOpt(QStringLiteral("render-bank"), QStringLiteral("Draw every problem of a MON file with its answers, one PNG each, into the folder of --out."), QStringLiteral("FILE"));
  const QCommandLineOption judgeOpt(QStringLiteral("judge"), QStringLiteral("Judge answers as the battle would: --judge BANKFILE PROBLEM CODES... prints verdict, value and meaning per answer (PROBLEM - reads \"problem<TAB>codes\" lines from standard input)."), QStringLiteral("BANKFILE"));
  const QCommandLineOption playOpt(QStringLiteral("play"), QStringLiteral("Drive the program from a script on a virtual clock."), QStringLiteral("SCRIPT"));
  const QCommandLineOption reportOpt(QStringLiteral("report"), QStringLiteral("Write the learning report of save slot SLOT (1-8) as the HTML page of --out."), QStringLiteral("SLOT"));
  const QCommandLineOption reportAllOpt(QStringLiteral("report-all"), QStringLiteral("Merge the learning records of every slot of game folder DIR into the CSV of --out."), QStringLiteral("DIR"));
  parser.addOptions({help, version, gameDirOpt, noSoundOpt, scaleOpt, rememberOpt, seedOpt, glideOpt, checkOpt, solveOpt, checkLimitOpt, playOpt, renderMapOpt, outOpt, typesetOpt, renderBankOpt, reportOpt, reportAllOpt, judgeOpt});
  // Wrong values are refused, never clamped or guessed: the error, the usage line, status 2.
  const auto usageError = [&](const QString& what) {
    std::fprintf(stderr, "%s\nusage: %s [options]   (--help lists the options)\n", qPrintable(what),
                 qPrintable(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()));
    return 2;
  };
  if (!parser.parse(args)) return usageError(parser.errorText());
  if (parser.isSet(help)) {
    // Without an application object the parser cannot name the program.
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    std::printf("%s", qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                             name.isEmpty() ? QStringLiteral("talorix") : name)));
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("talorix %s\n", TALORIX_VERSION);
    return 0;
  }

  const auto wholeIn = [&](const QCommandLineOption& o, int lo, int hi) {
    bool ok = false;
    const int v = parser.value(o).toInt(&ok);
    return ok && v >= lo && v <= hi;
  };
  if (parser.isSet(scaleOpt) && !wholeIn(scaleOpt, 1, 6))
    return usageError(QStringLiteral("--scale needs a whole number 1..6, not \"%1\"").arg(parser.value(scaleOpt)));
  if (parser.isSet(glideOpt) && !wholeIn(glideOpt, 0, 1000))
    return usageError(QStringLiteral("--glide-ms needs a whole number 0..1000, not \"%1\"").arg(parser.value(glideOpt)));
  if (parser.isSet(checkLimitOpt) && !wholeIn(checkLimitOpt, 1, 86400))
    return usageError(QStringLiteral("--check-limit needs whole seconds 1..86400, not \"%1\"").arg(parser.value(checkLimitOpt)));
  const double checkLimit = parser.value(checkLimitOpt).toInt();
  for (const QCommandLineOption* o : {&playOpt, &gameDirOpt, &renderMapOpt, &outOpt, &renderBankOpt, &judgeOpt}) {
    if (parser.isSet(*o) && parser.value(*o).isEmpty())
      return usageError(QStringLiteral("--%1 needs a value").arg(o->names().constFirst()));
  }
  if (parser.isSet(judgeOpt)) {
    const QStringList rest = parser.positionalArguments();
    if (rest.isEmpty() || (rest.size() < 2 && rest.first() != QStringLiteral("-")))
      return usageError(QStringLiteral("--judge needs a problem number and the answer codes (or - to read them)"));
    QTextStream in(stdin), out(stdout);
    const QString gameDir = parser.isSet(gameDirOpt) ? parser.value(gameDirOpt) : QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    const int status = JudgeAnswers(gameDir, parser.value(judgeOpt), rest.first(), rest.mid(1), in, out);
    out.flush();
    return status;
  }
  if (!parser.positionalArguments().isEmpty())
    return usageError(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
  // A pipe or a device in place of the file would never end.
  if (parser.isSet(renderBankOpt) && QFileInfo::exists(parser.value(renderBankOpt)) &&
      !QFileInfo(parser.value(renderBankOpt)).isFile())
    return usageError(QStringLiteral("--render-bank: %1 is not a regular file").arg(parser.value(renderBankOpt)));

  Options opt;
  const QString exeDir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
  if (parser.isSet(gameDirOpt)) {
    opt.gameDir = QDir(parser.value(gameDirOpt)).absolutePath();
  } else {
    const GameFolderLocation found = FindGameFolder(exeDir, QStringLiteral(TALORIX_INSTALLED_GAME_DIR));
    opt.gameDir = found.path;
    opt.installed = found.installed;
  }
  opt.noSound = parser.isSet(noSoundOpt);
  if (parser.isSet(scaleOpt)) opt.scale = qBound(1, parser.value(scaleOpt).toInt(), 6);
  if (parser.isSet(seedOpt)) {
    opt.seed = parser.value(seedOpt).toULongLong(&opt.seeded);
    if (!opt.seeded) return usageError(QStringLiteral("--seed needs a whole number"));
  }
  opt.glideMs = qBound(0, parser.value(glideOpt).toInt(), 1000);
  opt.check = parser.isSet(checkOpt);
  opt.play = parser.value(playOpt);

  if (!QFileInfo(opt.gameDir).isDir()) {
    std::fprintf(stderr, "%s: no such game folder\n", qPrintable(opt.gameDir));
    return 2;
  }
  if (opt.check) return runCheck(opt.gameDir, opt.installed, checkLimit);
  if (parser.isSet(solveOpt)) return runSolve(opt.gameDir, checkLimit);
  if (parser.isSet(reportOpt) || parser.isSet(reportAllOpt)) {
    if (!parser.isSet(outOpt)) {
      std::fprintf(stderr, "--report and --report-all need --out\n");
      return 2;
    }
    QTextStream err(stderr);
    if (parser.isSet(reportAllOpt)) {
      const QString dir = QDir(parser.value(reportAllOpt)).absolutePath();
      return report::WriteReportAll(playedSaveFolder(dir, false), parser.value(outOpt), err);
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return report::WriteReport(opt.gameDir, playedSaveFolder(opt.gameDir, opt.installed), parser.value(reportOpt), parser.value(outOpt), err);
  }
  // The authoring commands draw into files and need no display.
  if ((parser.isSet(typesetOpt) || parser.isSet(renderBankOpt) || parser.isSet(renderMapOpt)) &&
      !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (parser.isSet(typesetOpt) || parser.isSet(renderBankOpt)) {
    if (!parser.isSet(outOpt)) {
      std::fprintf(stderr, "--typeset and --render-bank need --out\n");
      return 2;
    }
    QGuiApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QTextStream out(stdout);
    const int status = parser.isSet(typesetOpt)
                           ? TypesetToPng(opt.gameDir, parser.value(typesetOpt), parser.value(outOpt), out)
                           : RenderBank(opt.gameDir, parser.value(renderBankOpt), parser.value(outOpt), out);
    out.flush();
    return status;
  }
  if (parser.isSet(renderMapOpt)) {
    if (!parser.isSet(outOpt)) {
      std::fprintf(stderr, "--render-map needs --out FILE.png\n");
      return 2;
    }
    QGuiApplication app(argc, argv);
    Game g;
    try {
      SetDirectories(g, opt.gameDir);
      LoadStaticData(g);
      LoadSheets(g);
    } catch (const DataError& e) {
      std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
      return 1;
    }
    return RenderMapPng(g, parser.value(renderMapOpt), parser.value(outOpt));
  }

  const bool scripted = !opt.play.isEmpty();
  // One copy per folder of save slots (copies on other game folders run beside it). A scripted
  // run is a test run and may run beside others.
  const SaveFolderChoice saves =
      ChooseSaveFolder(gamefiles::resolve(opt.gameDir, QStringLiteral("DATA3")) + u'/', opt.installed, userDataFolder());
  InstanceLock lock(saves.dir);
  const InstanceLock::Result held = scripted ? InstanceLock::Result::Held : lock.acquire();
  if (held == InstanceLock::Result::HeldLocally)
    std::fprintf(stderr, "%s: no file locks there (%s); one copy per user on this computer\n",
                 qPrintable(QDir::toNativeSeparators(saves.dir)), qPrintable(lock.fallbackReason()));

  // The audio device opens on a worker thread while the title screen is built.
  // The player's remembered choices; a script runs with its own options only.
  QSettings settings(QStringLiteral("talorix"), QStringLiteral("talorix"));
  if (parser.isSet(rememberOpt)) {
    if (opt.scale > 0) settings.setValue(QStringLiteral("scale"), opt.scale);
    else settings.remove(QStringLiteral("scale"));
    settings.setValue(QStringLiteral("sound"), !opt.noSound);
  } else if (!scripted) {
    if (!settings.value(QStringLiteral("sound"), true).toBool()) opt.noSound = true;
    if (opt.scale == 0) opt.scale = qBound(0, settings.value(QStringLiteral("scale"), 0).toInt(), 6);
  }

  SdlMixer mixer;
  if (!opt.noSound && held != InstanceLock::Result::HeldByAnother) mixer.beginOpen();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("talorix"));
  QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
  QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
  QApplication::setFont(QFont(QStringLiteral("IPAPGothic")));
  // The style would cache every button's picture under the palette of the window it was drawn
  // in; dialogs come and go with each battle, and their entries piled up without end. Our few
  // buttons draw fast enough uncached.
  QPixmapCache::setCacheLimit(0);
  if (opt.scale == 0) {
    // The main window's design size is 644 x 485 at scale 1; the frame does not scale.
    const QScreen* screen = QGuiApplication::primaryScreen();
    opt.scale = scripted || !screen ? 1 : FittingScale(screen->availableGeometry().size(), QSize(644, 485), QSize(16, 48));
  }
  if (opt.scale > 1) QApplication::setStyle(new ScaledStyle(opt.scale));
  {
    // Tooltips (the keypad's keyboard keys) as large as the game's labels.
    QFont tip(QStringLiteral("IPAPGothic"));
    tip.setPixelSize(16 * opt.scale);
    QToolTip::setFont(tip);
  }

  Game g;
  SeededRandom random(opt.seeded ? opt.seed : quint64(QDateTime::currentMSecsSinceEpoch()));
  QtDialogs dialogs(opt.scale);
  dialogs.virtualFocus = scripted;
  NoHelp noHelp;
  QtFramePause framePause(scripted ? 0 : opt.glideMs);
  g.random = &random;
  g.dialogs = &dialogs;
  g.help = &noHelp;
  g.pause = &framePause;
  g.noSoundMessage = opt.noSound;
  g.mixer = &mixer;
  LearningRecorder recorder;
  g.recorder = &recorder;
  g.reportOnThread = !scripted;
  g.quit = [](int status) { endNow(status); };
  ModelView::realTimers = !scripted;

  // A data fault ends the program cleanly: the message on standard error and in a box.
  auto fatal = [&](const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (!scripted) dialogs.messageBox(QStringLiteral("ＴＡＬＯＲＩＸ"), text);
    endNow(1);
  };
  ModelView::onFatal = [&](const std::exception& e) {
    if (auto* d = dynamic_cast<const DataError*>(&e)) fatal(d->toString());
    fatal(QString::fromStdString(e.what()));
  };

  if (held == InstanceLock::Result::HeldByAnother) {
    const QString text = InstanceLock::alreadyOpenMessage(saves.dir);
    std::fprintf(stderr, "%s\n", qPrintable(text));
    dialogs.messageBox(QStringLiteral("ＴＡＬＯＲＩＸ"), text);
    endNow(1);
  }

  // Without the Japanese fonts the texts fall back to whatever the system has: say so once.
  if (!JapaneseFontsInstalled(QFontDatabase::families())) {
    const QString text = QStringLiteral("日本語のフォント（IPAゴシック）が見つかりません。文字の形や幅がくずれることがあります。\n"
                                        "fonts-ipafont-gothic をインストールしてください。");
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (!scripted) dialogs.messageBox(QStringLiteral("ＴＡＬＯＲＩＸ"), text);
  }

  for (const QString& text : {saves.notice, saves.problem}) {
    if (text.isEmpty()) continue;
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (!scripted) dialogs.messageBox(QStringLiteral("ＴＡＬＯＲＩＸ"), text);
  }

  try {
    RunStartup(g, opt.gameDir, saves.dir);
  } catch (const DataError& e) {
    fatal(e.toString());
  }
  // Files of one slot that differ only in case: the game keeps to one, the player is told.
  const std::vector<QStringList> clashes = CaseClashes(g.st.saveDir);
  // Answers the last run could not write into the learning record.
  std::vector<QString> notices;
  if (!clashes.empty()) notices.push_back(CaseClashNotice(g.st.saveDir, clashes));
  if (!scripted) {
    for (const auto& [path, count] : record::TakeUnwrittenCounts(settings)) notices.push_back(record::UnwrittenNotice(path, count));
    recorder.keepUnwrittenCount = [&settings](const QString& path, int count) { record::KeepUnwrittenCount(settings, path, count); };
  }
  for (const QString& text : notices) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (!scripted) dialogs.messageBox(QStringLiteral("ＴＡＬＯＲＩＸ"), text);
  }
  ModelView::imageDir = g.st.graphicsDir;
  // Every window shows the program's icon, and shares the close handling unless it has its own.
  const QString icon = gamefiles::resolve(g.st.graphicsDir, QStringLiteral("icon.png"));
  if (gamefiles::notARegularFile(icon).isEmpty()) QApplication::setWindowIcon(QIcon(icon));
  WindowModel::closeHandler = [&](int mode) { UnloadAllOnClose(g, mode); };
  SessionEnd sessionEnd(g);
  app.installEventFilter(&sessionEnd);

  MainWindowModel mainModel(g);
  g.main = &mainModel;
  g.mapShown = [&] { mainModel.canvasChanged(QStringLiteral("mapw")); };
  MainWidget mainWidget(mainModel, g);
  mainWidget.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  ModelView mainView(mainModel, &mainWidget, opt.scale);
  dialogs.setMainView(&mainView);
  QtHelpViewer helpViewer(g.st.helpFile, &mainWidget, opt.scale);
  g.help = &helpViewer;
  mainWidget.move(0, 0);
  mainWidget.show();


  std::unique_ptr<ScriptRunner> runner;
  if (scripted) {
    runner = std::make_unique<ScriptRunner>(g, dialogs, mainView, opt.play);
    if (!runner->load()) return 2;
    recorder.clockMs = [r = runner.get()] { return r->now(); };
    runner->start();
  }
  // Sound starts once the title screen is on view (a script already runs, so it can answer the
  // message of a missing sound device); minimising silences the music.
  ModelView::guarded([&] { StartSound(g); });
  mainView.onWindowState = [&](bool minimised) { OnMainWindowResized(g, minimised); };
  return app.exec();
}
