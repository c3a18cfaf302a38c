#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "../battle/battle_flow_support.h"
#include "ui/modelview.h"

using namespace battletest;

namespace {

// Presses and releases a key on the widget that has the focus, as the keyboard would.
void Key(QWidget* w, int key, const QString& text) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(w, &up);
}

}  // namespace

// Keys as the Qt view delivers them: an input method's full-width digits type, the space types
// nothing and does not press the focused enter, Return ends the entry through enter.
TEST_F(BattleTest, KeysThroughTheView) {
  QString typedBeforeReturn;
  bool enterFocused = false, stillEntering = false;
  drive([&](BattleWindowModel& w) {
    ModelDialog d(w, nullptr, 1);
    d.show();
    QApplication::setActiveWindow(&d);
    d.view().click(QStringLiteral("Command1"), -1);
    QWidget* enter = d.view().widget(QStringLiteral("enter"));
    enterFocused = QApplication::focusWidget() == enter;
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &d;
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("４"));
    QCoreApplication::sendEvent(target, &ime);
    Key(target, Qt::Key_Space, QStringLiteral(" "));
    stillEntering = w.answerEntry();
    Key(target, Qt::Key_2, QStringLiteral("2"));
    typedBeforeReturn = g.typeset.codeText;
    Key(target, Qt::Key_Return, QStringLiteral("\r"));
  });
  confirm();
  FightMonster(g, 1, 3);
  EXPECT_TRUE(enterFocused);
  EXPECT_TRUE(stillEntering);
  EXPECT_EQ(typedBeforeReturn, "42");
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0].msg1, QStringLiteral("九九はばっちりだな。"));
  EXPECT_TRUE(dialogs.unexpected.empty());
}
