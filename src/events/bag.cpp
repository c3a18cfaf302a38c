#include "events/bag.h"

#include "events/message.h"
#include "shell/game.h"
#include "shell/notebook.h"
#include "shell/quit.h"
#include "text/textutil.h"
#include "world/mapstatus.h"

namespace {

constexpr int kBlue = 0xFF0000;
constexpr int kWindowWhite = 0xFFFFFF;
constexpr int kWindowText = 0x000000;

Control make(const char* name, ControlKind kind, int left, int top, int width, int height, double font) {
  Control c = MakeControl(name, kind, left, top, width, height);
  c.fontName = QStringLiteral("ＭＳ Ｐゴシック");
  c.fontSize = font;
  return c;
}

Control button(const char* name, const QString& caption, int top, int height, double font, bool visible) {
  Control c = make(name, ControlKind::Button, 120, top, 855, height, font);
  c.caption = caption;
  c.visible = visible;
  return c;
}

QString nameOf(const Table<QString, 31>& names, int id) { return names.inRange(id) ? names(id) : QString(); }

void focusArrows(Game& g) {
  if (!g.main) return;
  g.main->focus = QStringLiteral("button1");
  g.main->notify();
}

}  // namespace

BagWindow::BagWindow(Game& g) : WindowModel(QStringLiteral("itemw")), g_(g) {
  caption = QStringLiteral("鞄の中");
  left = kDesignLeft;
  top = kDesignTop;
  width = kDesignWidth;
  height = kDesignHeight;
  backColor = kBlue;
  hasCloseBox = false;
  fontName = QStringLiteral("ＭＳ Ｐゴシック");

  add(make("List1", ControlKind::List, 1320, 960, kListWidth, kListHeight, 11.25));
  Control label = make("Label1", ControlKind::Label, 1320, 240, kListWidth, 375, 11.25);
  label.backColor = kWindowWhite;
  label.foreColor = kWindowText;
  add(label);
  add(button("Command1", QString(), 120, 495, 11.25, false));
  add(button("Command2", QStringLiteral("捨てる"), 840, 495, 11.25, false));
  add(button("Command4", QStringLiteral("OK"), 1560, 375, 12, false));
  add(button("Command3", QStringLiteral("選ぶ"), 2160, 375, 11.25, true));
  add(button("Command5", QStringLiteral("ｷｬﾝｾﾙ"), 2760, 375, 11.25, true));
  // Not the list: a list that takes the focus makes its first line current, and so chosen.
  focus = QStringLiteral("Command3");
}

void BagWindow::fill(const Table<int16, 8>& bag, const Table<QString, 31>& names) {
  Control& list = ctrl(QStringLiteral("List1"));
  list.items.clear();
  list.listIndex = -1;
  for (int i = 1; i <= 8; ++i) {
    const QString name = nameOf(names, bag(i));
    if (name.isEmpty()) break;
    list.items << name;
  }
  notify();
}

bool BagWindow::shown(const char* control) const {
  const Control* c = find(QString::fromLatin1(control));
  return c && c->visible && c->enabled;
}

void BagWindow::onClick(const QString& control, int index) {
  GameState& st = g_.st;
  Control& label = ctrl(QStringLiteral("Label1"));
  if (control == QLatin1String("List1")) {
    Control& list = ctrl(control);
    if (index < 0 || index >= list.items.size()) return;
    list.listIndex = index;
    st.bagSlot = int16(index + 1);
    label.caption = list.items[index];
    ctrl(QStringLiteral("Command1")).visible = true;
    ctrl(QStringLiteral("Command2")).visible = true;
    focus = QStringLiteral("Command1");
  } else if (control == QLatin1String("Command1") && shown("Command1")) {
    st.bagAction = 1;
    ctrl(QStringLiteral("Command2")).visible = false;
    ctrl(QStringLiteral("Command4")).visible = true;
    focus = QStringLiteral("Command4");
  } else if (control == QLatin1String("Command2") && shown("Command2")) {
    st.bagAction = 2;
    ctrl(QStringLiteral("Command1")).visible = false;
    ctrl(QStringLiteral("Command4")).visible = true;
    focus = QStringLiteral("Command4");
  } else if (control == QLatin1String("Command3") && shown("Command3")) {
    // Choose again: nothing is chosen, so the line's highlight goes too.
    label.caption.clear();
    ctrl(QStringLiteral("List1")).listIndex = -1;
    for (const char* name : {"Command1", "Command2", "Command4"}) ctrl(QString::fromLatin1(name)).visible = false;
    st.bagSlot = 0;
    st.bagAction = 0;
    focus = QStringLiteral("Command3");
  } else if (control == QLatin1String("Command4") && shown("Command4")) {
    if (label.caption.isEmpty()) st.bagSlot = 0;
    close();
    return;
  } else if (control == QLatin1String("Command5") && shown("Command5")) {
    st.bagAction = 0;
    st.bagSlot = 0;
    close();
    return;
  } else {
    return;
  }
  notify();
}

void BagWindow::onCloseRequest(int mode) { UnloadAllOnClose(g_, mode); }

void RemoveFromBag(Table<int16, 8>& bag, int slot) {
  if (slot < 1 || slot > 8) return;
  bag(0) = bag(slot);
  for (int i = slot; i < 8; ++i) bag(i) = bag(i + 1);
  bag(8) = 0;
}

int BestKey(const GameState& st) {
  int best = 0;
  for (int i = 1; i <= 8; ++i) {
    const int id = st.itemBag(i);
    if (id >= 1 && id <= 4 && id > best) best = id;
  }
  return best;
}

QString EatenLine(const QString& heroName, int foodId, const QString& foodName, int restored) {
  const QString name = RightAlign(foodName, 8).right(8);
  const QString verb = foodId < 13 ? QStringLiteral("を飲んだ        ") : QStringLiteral("を食べた        ");
  // The amount is padded to 3 characters; a longer number is shown whole.
  return heroName + QStringLiteral("は") + name + verb + QStringLiteral("体力が") + RightAlign(NumberText(restored), 3) +
         QStringLiteral("P回復した！");
}

int OpenItemBag(Game& g) {
  GameState& st = g.st;
  int result = -1;
  {
    BagWindow w(g);
    w.ctrl(QStringLiteral("Command1")).caption = QStringLiteral("使う");
    w.fill(st.itemBag, st.itemNames);
    if (g.main) {
      w.left = g.main->left + (g.main->width - w.width) / 2;
      w.top = g.main->top + (g.main->height - w.height) / 2;
    }
    w.width = BagWindow::kItemWidth;
    w.height = BagWindow::kItemHeight;
    if (g.dialogs) g.dialogs->showModal(w);
  }
  const int bestKey = BestKey(st);
  const int slot = st.bagSlot;
  if (slot < 1 || slot > 8) return result;
  const int id = st.itemBag(slot);
  if (st.bagAction == 1) {
    if (id == 12) {
      // The formula book keeps the review notebook too, once it has something in it.
      bool toNotebook = false;
      if (notebook::HasEntries(g)) {
        st.MessageLines(1) = QStringLiteral("公式の書を開いた。ふりかえりノートを見ますか？");
        st.MessageLines(9) = QStringLiteral("ふりかえりノートを開きます。");
        st.MessageLines(10) = QStringLiteral("公式のページを開きます。");
        const int16 kept = st.yesNoAnswer;  // this question is the book's own: later ones see the last real answer
        AskYesNo(g, 1);
        toNotebook = st.yesNoAnswer == 1;
        st.yesNoAnswer = kept;
      }
      if (toNotebook) OpenNotebook(g);
      else if (g.help) g.help->context(2000);
      focusArrows(g);
    } else {
      st.MessageLines(1) = QStringLiteral("しかし、何も起こりません。");
      ShowMessage(g, 1);
    }
  } else if (st.bagAction == 2) {
    if (id > 6 || (id < 5 && id >= bestKey)) {
      st.MessageLines(1) = QStringLiteral("それは捨てられません。");
      ShowMessage(g, 1);
    } else {
      st.MessageLines(1) = st.heroName + QStringLiteral("は") + nameOf(st.itemNames, id) + QStringLiteral("を捨てしまいました。");
      ShowMessage(g, 1);
      RemoveFromBag(st.itemBag, slot);
      result = slot;
    }
  }
  return result;
}

int OpenFoodBag(Game& g) {
  GameState& st = g.st;
  int result = 0;
  {
    BagWindow w(g);
    w.ctrl(QStringLiteral("Command1")).caption = QStringLiteral("食べる");
    w.ctrl(QStringLiteral("Command2")).caption = QStringLiteral("やめる");
    w.fill(st.foodBag, st.foodNames);
    if (g.bagAnchorRight != 0 || g.bagAnchorBottom != 0) {
      w.left = g.bagAnchorRight - w.width - 20;
      w.top = g.bagAnchorBottom - w.height - 20;
    } else if (g.main) {
      // The design place, taken from the main window's corner.
      w.left = g.main->left + BagWindow::kDesignLeft;
      w.top = g.main->top + BagWindow::kDesignTop;
    }
    if (g.dialogs) g.dialogs->showModal(w);
  }
  const int slot = st.bagSlot;
  if (st.bagAction == 1 && slot >= 1 && slot <= 8) {
    const int id = st.foodBag(slot);
    const int old = st.heroHp;
    const int maxHp = st.levelMaxHp.inRange(st.heroLevel) ? st.levelMaxHp(st.heroLevel) : 0;
    const int recovery = st.foodRecovery.inRange(id) ? st.foodRecovery(id) : 0;
    int restored = recovery;
    if (old + recovery > maxHp) {
      st.heroHp = int16(maxHp);
      restored = maxHp - old;
    } else {
      st.heroHp = int16(old + recovery);
    }
    st.foodBag(0) = int16(id);
    st.MessageLines(1) = EatenLine(st.heroName, id, nameOf(st.foodNames, id), restored);
    ShowMessage(g, 1);
    RemoveFromBag(st.foodBag, slot);
    result = slot;
  }
  UpdateMapStatus(g);
  return result;
}
