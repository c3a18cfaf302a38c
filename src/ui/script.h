#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>

#include "ui/scriptcommand.h"

struct Game;
class QtDialogs;
class ModelView;
class WindowModel;

// Drives the program from a script on a virtual clock (see README: --play).
// Each command runs as its own step of the event loop, and the next step is queued before a
// command runs, so a script goes on inside a modal window that a command (or a timer tick) opens.
class ScriptRunner : public QObject {
 public:
  ScriptRunner(Game& g, QtDialogs& dialogs, ModelView& mainView, const QString& path);
  // Reads the script; false with a message on stderr when it cannot be read.
  bool load();
  void start();
  // The virtual clock in ms.
  qint64 now() const { return now_; }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  void step();
  void schedule();
  void runLine(int lineNo, const QString& line);
  void wait(qint64 until);
  void fail(const QString& message);  // status 3
  void finish(int status);
  ModelView* findView(const QString& window, bool forInput);
  void activate(ModelView* v);
  void clickHelp(const QString& button, bool optional);
  void warn(const QString& message) const;
  QString shownText(ModelView& v, const QString& control);
  bool takesInput(const QString& window, const QString& control);

  Game& g_;
  QtDialogs& dialogs_;
  ModelView& main_;
  QString path_;
  QStringList lines_;
  int next_ = 0;
  int current_ = 0;
  bool started_ = false;
  std::deque<std::function<void()>> pending_;
  qint64 now_ = 0;
  struct Due {
    int generation;
    qint64 at;
  };
  std::map<std::pair<const WindowModel*, QString>, Due> dues_;
};
