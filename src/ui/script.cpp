#include "ui/script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSaveFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "shell/game.h"
#include "world/render.h"
#include "ui/modelview.h"
#include "ui/qtadapters.h"

#if defined(__SANITIZE_ADDRESS__)
#define TALORIX_HAS_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALORIX_HAS_LSAN 1
#endif
#endif
#if TALORIX_HAS_LSAN
#include <sanitizer/lsan_interface.h>
// Libraries' own: fontconfig keeps a few hundred bytes of its configuration unreachable, and SDL
// leaves the error text of the thread that tried a missing audio driver.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libSDL2-2.0.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace {

// Every window the program has; a known one that is not open is "hidden".
const QStringList kKnownWindows = {QStringLiteral("Rpgw"),  QStringLiteral("textw"),  QStringLiteral("itemw"),
                                   QStringLiteral("monw"),  QStringLiteral("pracw"),  QStringLiteral("endw"),
                                   QStringLiteral("convw"), QStringLiteral("deadw"),  QStringLiteral("clickw"),
                                   QStringLiteral("okw"),   QStringLiteral("msgbox"), QStringLiteral("help"),
                                   QStringLiteral("notew"),  QStringLiteral("owariw")};

QString unescape(const QString& s) {
  QString out;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == u'\\' && i + 1 < s.size()) {
      const QChar n = s[i + 1];
      if (n == u'n') { out += u'\n'; ++i; continue; }
      if (n == u'\\') { out += u'\\'; ++i; continue; }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

ScriptRunner::ScriptRunner(Game& g, QtDialogs& dialogs, ModelView& mainView, const QString& path)
    : g_(g), dialogs_(dialogs), main_(mainView), path_(path) {}

bool ScriptRunner::load() {
  QFile f(path_);
  // Only a regular file of sensible size: a pipe or a device would never end.
  const QFileInfo info(path_);
  if (info.exists() && (!info.isFile() || info.size() > 16 * 1024 * 1024)) {
    std::fprintf(stderr, "%s: not a script file (a regular file of at most 16 MB)\n", qPrintable(path_));
    return false;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: cannot read the script\n", qPrintable(path_));
    return false;
  }
  lines_ = QString::fromUtf8(f.readAll()).split(u'\n');
  // Every line is read before the first runs, so a mistyped line stops the script at once.
  bool good = true;
  for (int i = 0; i < lines_.size(); ++i) {
    const QString line = lines_[i].trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    ScriptCommand c;
    QString error;
    if (!ParseScriptLine(line, &c, &error)) {
      std::fprintf(stderr, "%s:%d: %s\n", qPrintable(path_), i + 1, qPrintable(error));
      good = false;
    }
  }
  return good;
}

void ScriptRunner::start() {
  // The script begins once the main window has been painted.
  main_.window()->installEventFilter(this);
  QTimer::singleShot(2000, this, [this] {
    if (!started_) {
      started_ = true;
      schedule();
    }
  });
}

bool ScriptRunner::eventFilter(QObject* obj, QEvent* ev) {
  if (ev->type() == QEvent::Paint && !started_) {
    started_ = true;
    schedule();
  }
  return QObject::eventFilter(obj, ev);
}

void ScriptRunner::schedule() { QTimer::singleShot(0, this, [this] { step(); }); }

void ScriptRunner::warn(const QString& message) const {
  std::fprintf(stderr, "%s:%d: warning: %s\n", qPrintable(path_), current_, qPrintable(message));
}

void ScriptRunner::fail(const QString& message) {
  std::fprintf(stderr, "%s:%d: %s\n", qPrintable(path_), current_, qPrintable(message));
  finish(3);
}

void ScriptRunner::finish(int status) {
#if TALORIX_HAS_LSAN
  // The script ends with _Exit, past the leak check at exit: run it here, where everything still
  // in use is reachable. A leak makes a script that went well fail.
  if (__lsan_do_recoverable_leak_check() != 0 && status == 0) {
    std::fprintf(stderr, "%s: memory leaked (see the report above)\n", qPrintable(path_));
    status = 4;
  }
#endif
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void ScriptRunner::step() {
  schedule();  // queued first, so that the script goes on inside a modal window this step opens
  if (!pending_.empty()) {
    auto action = std::move(pending_.front());
    pending_.pop_front();
    action();
    return;
  }
  while (next_ < lines_.size()) {
    const int lineNo = ++next_;
    QString line = lines_[lineNo - 1];
    if (line.endsWith(u'\r')) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) continue;
    current_ = lineNo;
    runLine(lineNo, line.trimmed());
    return;
  }
  finish(0);
}

ModelView* ScriptRunner::findView(const QString& window, bool forInput) {
  ModelView* found = nullptr;
  if (main_.model().name() == window) found = &main_;
  for (ModelView* v : dialogs_.openViews())
    if (v->model().name() == window) found = v;
  if (!found) {
    if (kKnownWindows.contains(window)) {
      warn(QStringLiteral("window %1 is not open").arg(window));
    } else {
      fail(QStringLiteral("no window %1").arg(window));
    }
    return nullptr;
  }
  if (forInput) {
    ModelView* top = dialogs_.openViews().empty() ? &main_ : dialogs_.openViews().back();
    if (top != found) {
      warn(QStringLiteral("window %1 is behind %2 and takes no input").arg(window, top->model().name()));
      return nullptr;
    }
  }
  return found;
}

// The window the player clicks or types into is the active one (the window manager gives it back
// to the main window when a dialog closes; without a window system nobody does).
void ScriptRunner::activate(ModelView* v) {
  QWidget* w = v->window();
  if (QApplication::activeWindow() != w) QApplication::setActiveWindow(w);
}

// A button of the help window (it is no window model): as with the mouse.
void ScriptRunner::clickHelp(const QString& button, bool optional) {
  QWidget* help = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("help") && w->isVisible()) help = w;
  if (!help) {
    if (!optional) warn(QStringLiteral("window help is not open"));
    return;
  }
  auto* b = help->findChild<QAbstractButton*>(button);
  if (!b) return fail(QStringLiteral("no control help.%1").arg(button));
  if (!b->isEnabled()) {
    if (!optional) warn(QStringLiteral("help.%1 is disabled").arg(button));
    return;
  }
  b->click();
}

// Whether WINDOW is open on top and CONTROL (if named and known) is shown and enabled; an
// unknown control is left to the command, which names it.
bool ScriptRunner::takesInput(const QString& window, const QString& control) {
  ModelView* top = dialogs_.openViews().empty() ? &main_ : dialogs_.openViews().back();
  if (top->model().name() != window) return false;
  if (control.isEmpty()) return true;
  const Control* ctl = top->model().find(control);
  return !ctl || (ctl->visible && ctl->enabled);
}

QString ScriptRunner::shownText(ModelView& v, const QString& control) {
  const Control* c = v.model().find(control);
  switch (c->kind) {
    case ControlKind::List: return c->items.join(u'\n');
    case ControlKind::TextArea: return c->rows.join(u'\n');
    case ControlKind::HScroll: return QString::number(c->value);
    default: return c->caption;
  }
}

void ScriptRunner::runLine(int lineNo, const QString& line) {
  (void)lineNo;
  ScriptCommand c;
  QString error;
  if (!ParseScriptLine(line, &c, &error)) return fail(error);
  const QString& target = c.target;
  const QString& window = c.window;
  const QString& control = c.control;
  const QString& arg = c.arg;
  if (c.optional && !takesInput(window, control)) return;

  auto controlOf = [&](ModelView* v, bool forInput) -> const Control* {
    const Control* ctl = v->model().find(control);
    if (!ctl) {
      fail(QStringLiteral("no control %1.%2").arg(window, control));
      return nullptr;
    }
    if (forInput && (!ctl->visible || !ctl->enabled)) {
      warn(QStringLiteral("%1.%2 is %3").arg(window, control, ctl->visible ? QStringLiteral("disabled") : QStringLiteral("hidden")));
      return nullptr;
    }
    return ctl;
  };

  switch (c.kind) {
    case ScriptCommand::Kind::Click:
    case ScriptCommand::Kind::Type: {
      if (window == QLatin1String("help") && c.kind == ScriptCommand::Kind::Click) return clickHelp(control, c.optional);
      ModelView* v = findView(window, true);
      if (!v) return;
      const Control* ctl = controlOf(v, true);
      if (!ctl) return;
      activate(v);
      if (c.kind == ScriptCommand::Kind::Click) {
        if (ctl->kind == ControlKind::List && c.index >= ctl->items.size() && c.optional) return;
        if (ctl->kind == ControlKind::List && c.index >= ctl->items.size())
          return fail(QStringLiteral("click: %1 has %2 lines; there is no line %3").arg(target).arg(ctl->items.size()).arg(c.index));
        v->click(control, c.index);
      } else if (ctl->kind == ControlKind::HScroll) {
        bool ok = false;
        const int value = arg.trimmed().toInt(&ok);
        if (!ok || value < ctl->minimum || value > ctl->maximum)
          return fail(QStringLiteral("type: %1 takes a whole number %2..%3").arg(target).arg(ctl->minimum).arg(ctl->maximum));
        v->typeText(control, arg.trimmed());
      } else if (ctl->kind == ControlKind::TextBox) {
        v->typeText(control, arg);
      } else {
        return fail(QStringLiteral("type: %1 is not a text box or a slider").arg(target));
      }
      return;
    }
    case ScriptCommand::Kind::Key: {
      ModelView* v = findView(window, true);
      if (!v) return;
      const QString& keyName = arg;
      int key = 0;
      QString text;
      Qt::KeyboardModifiers mods;
      if (keyName.size() == 1) {
        const QChar ch = keyName[0];
        text = keyName;
        if (ch.isLetter() && ch.unicode() < 128) key = Qt::Key_A + (ch.toUpper().unicode() - u'A');
        else if (ch.isDigit() && ch.unicode() < 128) key = Qt::Key_0 + (ch.unicode() - u'0');
        else if (ch == u' ') key = Qt::Key_Space;
        else key = ch.unicode() < 128 ? ch.unicode() : Qt::Key_unknown;
        if (ch.isUpper()) mods = Qt::ShiftModifier;
      } else {
        const QKeySequence seq = QKeySequence::fromString(keyName);
        if (seq.isEmpty() || seq[0].key() == Qt::Key_unknown) return fail(QStringLiteral("unknown key %1").arg(keyName));
        key = seq[0].key();
        mods = seq[0].keyboardModifiers();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) text = QStringLiteral("\r");
        else if (key == Qt::Key_Backspace) text = QStringLiteral("\b");
        else if (key == Qt::Key_Space) text = QStringLiteral(" ");
      }
      activate(v);
      QWidget* focus = QApplication::focusWidget();
      QWidget* dest = focus && focus->window() == v->window() ? focus : v->window();
      // The release follows as the next step, after whatever the press opened or closed, and
      // goes where the keyboard sends it then: to the window that is active by that time.
      pending_.push_front([this, key, mods, text] {
        // A dialog open on top has the keyboard; otherwise the active window (the help, when the
        // key opened it), or the main window.
        QWidget* to = main_.window();
        if (!dialogs_.openViews().empty()) to = dialogs_.openViews().back()->window();
        else if (QWidget* active = QApplication::activeWindow()) to = active;
        if (QWidget* f = to->focusWidget()) to = f;
        QKeyEvent up(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(to, &up);
      });
      QKeyEvent down(QEvent::KeyPress, key, mods, text);
      QCoreApplication::sendEvent(dest, &down);
      return;
    }
    case ScriptCommand::Kind::Close: {
      // A close request from outside the program, with the reason the window system gives: the
      // close box of the main window (0), the task list for a dialog (3).
      ModelView* v = findView(target, false);
      if (!v) return;
      // The window system holds back the close box of a window that a dialog stands over.
      if (v == &main_ && !dialogs_.openViews().empty())
        return warn(QStringLiteral("window %1 is behind %2; its close box does nothing").arg(target, dialogs_.openViews().back()->model().name()));
      const int mode = v == &main_ ? 0 : 3;
      ModelView::guarded([&] { v->model().onCloseRequest(mode); });
      return;
    }
    case ScriptCommand::Kind::Logout: {
      // The session manager's last word at a logout: the application is told to quit.
      QEvent quit(QEvent::Quit);
      QCoreApplication::sendEvent(qApp, &quit);
      return;
    }
    case ScriptCommand::Kind::Wait:
      wait(now_ + c.ms);
      return;
    case ScriptCommand::Kind::Expect: {
      ModelView* v = nullptr;
      if (main_.model().name() == window) v = &main_;
      for (ModelView* o : dialogs_.openViews())
        if (o->model().name() == window) v = o;
      if (!v) return fail(QStringLiteral("expect: window %1 is not open").arg(window));
      const QString expected = unescape(arg);
      QString shown;
      if (control.isEmpty()) {
        shown = v->model().caption;
      } else {
        if (!controlOf(v, false)) return;
        shown = shownText(*v, control);
      }
      if (shown != expected)
        return fail(QStringLiteral("expect %1: wanted \"%2\", shows \"%3\"").arg(target, expected, shown));
      return;
    }
    case ScriptCommand::Kind::Screenshot: {
      // screenshot FILE [WINDOW]: the topmost window, or any open window by name (help too).
      QWidget* shot = (dialogs_.openViews().empty() ? &main_ : dialogs_.openViews().back())->window();
      if (!arg.isEmpty()) {
        shot = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == arg.trimmed() && w->isVisible()) shot = w;
        if (!shot) return fail(QStringLiteral("screenshot: no open window %1").arg(arg.trimmed()));
      }
      if (!shot->grab().save(target, "PNG")) warn(QStringLiteral("cannot write %1").arg(target));
      return;
    }
    case ScriptCommand::Kind::Dump: {
      QSaveFile f(target);
      if (!f.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write %1").arg(target));
      QJsonObject state = g_.st.toJson();
      // Beside the state, the tile each map cell is drawn with, indexed like mapTiles (COL/ROW).
      QJsonArray drawn;
      for (int col = 0; col <= 20; ++col) {
        QJsonArray column;
        for (int row = 0; row <= 12; ++row) column.append(DrawnTileAt(g_.st, col, row));
        drawn.append(column);
      }
      state.insert(QStringLiteral("drawnTiles"), drawn);
      f.write(QJsonDocument(state).toJson(QJsonDocument::Indented));
      if (!f.commit()) return fail(QStringLiteral("cannot write %1").arg(target));
      return;
    }
  }
}

// Advances the virtual clock to `until`, firing each timer tick that falls due on its own step.
void ScriptRunner::wait(qint64 until) {
  std::vector<ModelView*> views{&main_};
  for (ModelView* v : dialogs_.openViews()) views.push_back(v);
  // Forget the clocks of windows that have closed.
  for (auto it = dues_.begin(); it != dues_.end();) {
    bool open = false;
    for (ModelView* v : views) open = open || &v->model() == it->first.first;
    it = open ? std::next(it) : dues_.erase(it);
  }
  const WindowModel* dueModel = nullptr;
  QString dueTimer;
  qint64 dueAt = until + 1;
  for (ModelView* v : views) {
    WindowModel& m = v->model();
    for (TimerSpec& t : m.timers()) {
      const auto key = std::make_pair(static_cast<const WindowModel*>(&m), t.name);
      auto it = dues_.find(key);
      if (!t.enabled) {
        if (it != dues_.end()) dues_.erase(it);
        continue;
      }
      if (it == dues_.end() || it->second.generation != t.generation) {
        it = dues_.insert_or_assign(key, Due{t.generation, now_ + qMax(1, t.interval)}).first;
      }
      if (it->second.at < dueAt) {
        dueAt = it->second.at;
        dueModel = &m;
        dueTimer = t.name;
      }
    }
  }
  if (!dueModel) {
    now_ = until;
    return;
  }
  now_ = dueAt;
  auto& due = dues_[std::make_pair(dueModel, dueTimer)];
  for (TimerSpec& t : const_cast<WindowModel*>(dueModel)->timers())
    if (t.name == dueTimer) due.at = dueAt + qMax(1, t.interval);
  // The rest of the wait comes after this tick (which may open a window).
  pending_.push_front([this, until] { wait(until); });
  WindowModel* m = const_cast<WindowModel*>(dueModel);
  ModelView::guarded([&] { m->onTimer(dueTimer); });
}
