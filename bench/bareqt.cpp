// The yardstick for start-up: a bare Qt program that shows one 644 x 485 window with one
// Japanese label and quits once the event loop runs.
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setFixedSize(644, 485);
  QLabel label(QStringLiteral("問題のレベル"), &w);
  label.move(264, 8);
  w.show();
  QTimer::singleShot(0, &app, &QApplication::quit);
  return app.exec();
}
