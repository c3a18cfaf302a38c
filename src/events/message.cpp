#include "events/message.h"

#include "media/sound.h"
#include "shell/game.h"
#include "shell/quit.h"
#include "text/textutil.h"
#include "world/render.h"

MessageWindow::MessageWindow(Game& g, int fanfareLine) : WindowModel(QStringLiteral("textw")), g_(g), fanfareLine_(fanfareLine) {
  caption = QStringLiteral("メッセージ");
  width = kDesignWidth;
  height = kDesignHeight;
  backColor = 0xFF0000;
  hasCloseBox = false;

  Control mado;
  mado.name = QStringLiteral("mado");
  mado.kind = ControlKind::TextArea;
  mado.left = 120;
  mado.top = 120;
  mado.width = 3375;
  mado.height = 2175;
  mado.backColor = 0xFFFFFF;
  mado.foreColor = 0x000000;
  mado.fontName = QStringLiteral("ＭＳ Ｐゴシック");
  mado.fontSize = 12;
  add(mado);

  auto button = [this](const char* name, const QString& text, int left) {
    Control b;
    b.name = QString::fromLatin1(name);
    b.kind = ControlKind::Button;
    b.caption = text;
    b.left = left;
    b.top = 2400;
    b.width = 735;
    b.height = 375;
    b.visible = false;
    return &add(b);
  };
  button("hai", QStringLiteral("はい"), 360);
  button("iie", QStringLiteral("いいえ"), 1320);
  button("push", QStringLiteral("PUSH"), 2400)->isDefault = true;

  page_ = 1;
  PlayEffect(g_, fanfareLine_ == 1 ? QStringLiteral("5") : QStringLiteral("16"));
}

QStringList MessageWindow::wrap(const QString& line) { return WrapRows(line, kRowChars); }

void MessageWindow::open(int n) {
  if (g_.main) {
    left = g_.main->left + (g_.main->width - width) / 2;
    top = g_.main->top + (g_.main->height - height) / 2;
  }
  width = kShownWidth;
  height = kShownHeight;
  // The buffer holds lines 1..13.
  g_.st.messageLineCount = int16(qBound(0, n, 13));
  print(g_.st.MessageLines(1));
}

void MessageWindow::print(const QString& line) {
  ctrl(QStringLiteral("mado")).rows += wrap(line);
  notify();
}

void MessageWindow::onClick(const QString& control, int) {
  if (control == QLatin1String("hai") && ctrl(control).visible) answer(true);
  else if (control == QLatin1String("iie") && ctrl(control).visible) answer(false);
  else if (control == QLatin1String("push") && ctrl(control).visible) push();
}

void MessageWindow::onCloseRequest(int mode) { UnloadAllOnClose(g_, mode); }

void MessageWindow::answer(bool yes) {
  print(g_.st.MessageLines(yes ? 9 : 10));
  ctrl(QStringLiteral("push")).visible = true;
  ctrl(QStringLiteral("hai")).visible = false;
  ctrl(QStringLiteral("iie")).visible = false;
  focus = QStringLiteral("push");
  g_.st.yesNoAnswer = yes ? 1 : 0;
  if (yes && endsGameOnYes) quitAnswered_ = true;
  PlayEffect(g_, QStringLiteral("16"));
  notify();
}

void MessageWindow::push() {
  ++page_;
  if (page_ > g_.st.messageLineCount) {
    ctrl(QStringLiteral("mado")).rows.clear();
    close();
  } else {
    print(g_.st.MessageLines(page_));
    PlayEffect(g_, page_ == fanfareLine_ ? QStringLiteral("5") : QStringLiteral("16"));
  }
  // In ending mode the reply to the quit question ends the game.
  if (quitAnswered_ && g_.st.yesNoAnswer == 1 && g_.st.endingMode == 1) {
    if (g_.help) g_.help->quit();
    if (g_.quit) g_.quit(0);
    close();
  }
}

namespace {

void showIn(Game& g, MessageWindow& w) {
  if (g.dialogs) g.dialogs->showModal(w);
}

}  // namespace

void ShowMessage(Game& g, int n, const QString& caption, int fanfareLine) {
  {
    MessageWindow w(g, fanfareLine);
    if (!caption.isEmpty()) w.caption = caption;
    w.open(n);
    w.ctrl(QStringLiteral("push")).visible = true;
    w.focus = QStringLiteral("push");
    showIn(g, w);
  }
  // The map comes back: tiles, the hero (his mark cleared in column 1 of row prevRow and set
  // at his cell) and the people.
  GameState& st = g.st;
  RedrawMap(g);
  st.prevCol = 1;
  DrawHero(g);
  st.prevCol = st.heroCol;
  DrawEventSprites(g);
}

void AskYesNo(Game& g, int n, const QString& caption, bool endsGameOnYes) {
  MessageWindow w(g);
  if (!caption.isEmpty()) w.caption = caption;
  w.endsGameOnYes = endsGameOnYes;
  w.open(n);
  w.ctrl(QStringLiteral("hai")).visible = true;
  w.ctrl(QStringLiteral("iie")).visible = true;
  w.focus = QStringLiteral("hai");
  showIn(g, w);
}

QString ReplaceHeroMark(const Game& g, const QString& text) {
  const int star = text.indexOf(u'*');
  if (star < 0) return text;
  QString out = text;
  out.replace(star, 1, g.st.heroName);
  return out;
}
