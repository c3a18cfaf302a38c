#pragma once
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>

#include "shell/windowmodel.h"

// Shows any window model with Qt widgets and forwards the player's events to it.
// Controls keep their model names as objectName; sizes are twips / 15 times the scale.
class ModelView : public QObject {
  Q_OBJECT
 public:
  // `window` is the top-level widget (a QDialog for modal windows) that the view fills.
  ModelView(WindowModel& model, QWidget* window, int scale);
  ~ModelView() override;

  WindowModel& model() { return model_; }
  QWidget* window() { return window_; }
  QWidget* widget(const QString& control) const { return widgets_.value(control); }
  // Shows the model's state again.
  void sync();
  // Runs real QTimers for the model's timers (off when a script drives a virtual clock).
  static bool realTimers;
  // Folder of the pictures that Picture controls name (the game's GRA3).
  static QString imageDir;
  // Called for the main window when it is minimised or restored.
  std::function<void(bool minimised)> onWindowState;
  // Called when a handler raised an error that must end the program.
  static std::function<void(const std::exception&)> onFatal;
  // Runs a model handler, turning errors into the fatal handler.
  static void guarded(const std::function<void()>& f);

  // Simulates the player's actions on a control (used by the script runner).
  void click(const QString& control, int index);
  void typeText(const QString& control, const QString& text);

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  void build();
  QWidget* createWidget(const Control& c);
  void syncControl(const Control& c, QWidget* w);
  void syncTimers();
  int px(int twips) const { return twips * scale_ / 15; }

  WindowModel& model_;
  QPointer<QWidget> window_;
  int scale_;
  QHash<QString, QWidget*> widgets_;
  // The font and colours each widget was last given: set again only when they change.
  struct Look {
    QString font;
    double size = 0;
    bool bold = false;
    int back = -2, fore = -2;
    bool operator==(const Look& o) const {
      return size == o.size && bold == o.bold && back == o.back && fore == o.fore && font == o.font;
    }
  };
  QHash<QWidget*, Look> looks_;
  Look windowFont_;  // the window's font, with no colours: what its labels and buttons inherit
  bool windowColoured_ = false;
  std::map<QString, std::pair<QTimer*, int>> timers_;  // timer -> (QTimer, generation)
  bool syncing_ = false;
};

// A modal dialog for a window model; it cannot be closed from its frame or with Escape.
class ModelDialog : public QDialog {
 public:
  ModelDialog(WindowModel& model, QWidget* parent, int scale);
  ModelView& view() { return *view_; }
  void reject() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  WindowModel& model_;
  ModelView* view_;
};

// Windows virtual-key code of a Qt key (0 when it has none).
int windowsKeyCode(int qtKey);
