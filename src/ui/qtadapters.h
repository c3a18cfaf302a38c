#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "shell/ports.h"

class ModelView;
class QWindow;

// Modal windows as Qt dialogs over the main window.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(int scale) : scale_(scale) {}
  // The main window's view: the window on top when no dialog is open.
  void setMainView(ModelView* v);
  void setScale(int scale) { scale_ = scale; }
  void showModal(WindowModel& model) override;
  void messageBox(const QString& title, const QString& text) override;
  bool mainWindowActive() const override;
  // The views open now, innermost last.
  const std::vector<ModelView*>& openViews() const { return open_; }
  // With a script on a virtual clock the main window counts as active whenever no dialog is open.
  bool virtualFocus = false;

 private:
  // Gives the window now on top the keyboard, and tells its model.
  void activateTop();
  // The window system gave the focus to a window that a dialog stands over.
  void focusMoved(QWindow* to);

  QObject guard_;  // the context of the focus connection, gone with this object
  int scale_;
  QPointer<QWidget> main_;
  ModelView* mainView_ = nullptr;
  std::vector<ModelView*> open_;
};

// Waits one glide frame: shows what was drawn and lets time pass without taking input.
class QtFramePause : public FramePause {
 public:
  explicit QtFramePause(int ms) : ms_(ms) {}
  void frame() override;
  int ms() const { return ms_; }

 private:
  int ms_;
};
