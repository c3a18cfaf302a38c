#include "ui/qtadapters.h"

#include <QGuiApplication>
#include <QScreen>

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QEventLoop>

#include "shell/messagebox.h"
#include "ui/modelview.h"

void QtDialogs::showModal(WindowModel& model) {
  if (model.closed) return;
  QWidget* parent = main_ ? main_.data() : nullptr;
  if (!open_.empty()) parent = open_.back()->window();
  ModelDialog dlg(model, parent, scale_);
  open_.push_back(&dlg.view());
  ModelView::guarded([&] { model.onShown(); });
  dlg.view().sync();
  if (!model.closed) dlg.exec();
  open_.pop_back();
  activateTop();
}

void QtDialogs::setMainView(ModelView* v) {
  mainView_ = v;
  main_ = v ? v->window() : nullptr;
  QObject::disconnect(qApp, &QGuiApplication::focusWindowChanged, &guard_, nullptr);
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &guard_, [this](QWindow* to) { focusMoved(to); });
}

// Some window managers give the focus back to the main window (or a dialog below the top one)
// when a dialog closes, or later, although a dialog still stands over it; Qt drops every key
// there. The focus goes on to the window on top.
void QtDialogs::focusMoved(QWindow* to) {
  if (open_.empty() || !to) return;
  QWidget* top = open_.back()->window();
  if (!top || top->windowHandle() == to) return;
  bool below = main_ && main_->windowHandle() == to;
  for (size_t i = 0; i + 1 < open_.size(); ++i) below = below || open_[i]->window()->windowHandle() == to;
  if (below) QTimer::singleShot(0, &guard_, [this] { activateTop(); });
}

void QtDialogs::activateTop() {
  ModelView* top = open_.empty() ? mainView_ : open_.back();
  if (!top || !top->window() || !top->window()->isVisible()) return;
  // Some window managers hand the focus to the main window while a dialog still stands over
  // it, and Qt then drops every key: the window on top asks for it. Not while the player is
  // in another program.
  QWidget* w = top->window();
  if (QApplication::activeWindow() || QGuiApplication::applicationState() == Qt::ApplicationActive || virtualFocus)
    w->activateWindow();
  ModelView::guarded([&] { top->model().onActivated(); });
}

void QtDialogs::messageBox(const QString& title, const QString& text) {
  WindowModel* owner = nullptr;
  MessageBoxModel box(title, text, owner);
  if (main_) {
    box.left = main_->x() * 15 / scale_ + (main_->width() * 15 / scale_ - box.width) / 2;
    box.top = main_->y() * 15 / scale_ + (main_->height() * 15 / scale_ - box.height) / 2;
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Before the main window is there (a message at start-up): the middle of the screen.
    const QRect area = screen->availableGeometry();
    box.left = (area.x() + area.width() / 2) * 15 / scale_ - box.width / 2;
    box.top = (area.y() + area.height() / 2) * 15 / scale_ - box.height / 2;
  }
  showModal(box);
}

bool QtDialogs::mainWindowActive() const {
  if (!open_.empty() || QApplication::activeModalWidget()) return false;
  if (virtualFocus) return true;
  return main_ && main_->isActiveWindow();
}

void QtFramePause::frame() {
  if (ms_ <= 0) return;
  // Paint what was drawn, then let the frame's time pass; clicks and keys wait until after.
  QEventLoop loop;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(ms_);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}
