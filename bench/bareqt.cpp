// The yardstick for start-up: a bare Qt program that shows one 644 x 485 window with one
// Japanese label and quits once the label has been painted.
#include <QApplication>
#include <QLabel>
#include <QTimer>

class PaintedThenQuit : public QObject {
 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QApplication::quit);
    return QObject::eventFilter(obj, ev);
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setFixedSize(644, 485);
  QLabel label(QStringLiteral("問題のレベル"), &w);
  label.move(264, 8);
  PaintedThenQuit watcher;
  label.installEventFilter(&watcher);
  w.show();
  return app.exec();
}
