#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "shell/windowmodel.h"
#include "ui/modelview.h"
#include "ui/qtadapters.h"

namespace {

// A window that counts how often it was told it is on top again, and runs a step once shown.
class CountingWindow : public WindowModel {
 public:
  explicit CountingWindow(const char* name) : WindowModel(QString::fromLatin1(name)) {
    width = 3000, height = 2000;
  }
  void onActivated() override { ++activations; }
  void onShown() override {
    if (step) QTimer::singleShot(0, [this] { step(); });
  }
  int activations = 0;
  std::function<void()> step;
};

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

// When a dialog closes, the window now on top takes the keyboard and hears of it, also when the
// window manager handed the focus to the main window while another dialog still stands over it
// (keys would be dropped there until the player clicked).
TEST(QtDialogs, TheWindowOnTopIsActivatedAfterADialogCloses) {
  CountingWindow mainModel("Rpgw"), outer("pracw"), inner("clickw");
  QWidget mainWidget;
  ModelView mainView(mainModel, &mainWidget, 1);
  mainWidget.show();
  QtDialogs dialogs(1);
  dialogs.setMainView(&mainView);

  QWidget* outerWindow = nullptr;
  QWidget* activeAfterInner = nullptr;
  QWidget* activeAfterLateMove = nullptr;
  int outerActivations = -1;
  inner.step = [&] {
    // What some window managers do as a dialog closes.
    mainWidget.activateWindow();
    settle();
    inner.close();
  };
  outer.step = [&] {
    outerWindow = dialogs.openViews().back()->window();
    const int before = outer.activations;
    dialogs.showModal(inner);
    settle();
    activeAfterInner = QApplication::activeWindow();
    outerActivations = outer.activations - before;
    // ... or a moment later.
    mainWidget.activateWindow();
    settle();
    activeAfterLateMove = QApplication::activeWindow();
    outer.close();
  };
  const int mainBefore = mainModel.activations;
  dialogs.showModal(outer);
  settle();
  ASSERT_NE(outerWindow, nullptr);
  EXPECT_EQ(activeAfterInner, outerWindow);
  EXPECT_EQ(activeAfterLateMove, outerWindow);
  EXPECT_GE(outerActivations, 1);
  EXPECT_EQ(QApplication::activeWindow(), &mainWidget);
  EXPECT_GE(mainModel.activations - mainBefore, 1);
}
