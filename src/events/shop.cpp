#include "events/shop.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "events/message.h"
#include "media/sound.h"
#include "shell/game.h"
#include "shell/quit.h"
#include "text/textutil.h"
#include "world/mapstatus.h"
#include "world/render.h"

namespace {

constexpr int kBlue = 0xFF0000;
constexpr int kWindowWhite = 0xFFFFFF;
constexpr int kWindowText = 0x000000;

Control make(const char* name, ControlKind kind, int left, int top, int width, int height, double font,
             bool visible = true) {
  Control c = MakeControl(name, kind, left, top, width, height);
  c.fontName = QStringLiteral("ＭＳ Ｐゴシック");
  c.fontSize = font;
  c.visible = visible;
  return c;
}

Control button(const char* name, const QString& caption, int left, int top, int width, double font, bool visible) {
  Control c = make(name, ControlKind::Button, left, top, width, 375, font, visible);
  c.caption = caption;
  return c;
}

// A food of the table: its id names a record of FOOD.DAT.
bool knownFood(const GameState& st, int id) { return id >= 1 && st.foodNames.inRange(id) && !st.foodNames(id).isEmpty(); }

QString foodName(const GameState& st, int id) { return st.foodNames.inRange(id) ? st.foodNames(id) : QString(); }
int foodPrice(const GameState& st, int id) { return st.foodPrices.inRange(id) ? st.foodPrices(id) : 0; }

}  // namespace

StoreWindow::StoreWindow(Game& g) : WindowModel(QStringLiteral("convw")), g_(g) {
  caption = QStringLiteral("コンビニエンスストアー");
  left = 1860;
  top = 1410;
  width = kWidth;
  height = kHeight;
  backColor = kBlue;
  hasCloseBox = false;

  Control mado = make("mado", ControlKind::TextArea, 120, 120, 2655, 855, 12);
  mado.backColor = kWindowWhite;
  mado.foreColor = kWindowText;
  add(mado);
  add(button("Command1", QStringLiteral("はい"), 120, 1080, 735, 11.25, true));
  add(button("Command2", QStringLiteral("いいえ"), 960, 1080, 735, 9.75, true));
  add(button("push", QStringLiteral("Push"), 1920, 1080, 615, 9.75, false));
  add(button("ok", QStringLiteral("買う"), 120, 1560, 855, 11.25, false));
  Control label = make("Label1", ControlKind::Label, 1080, 1560, kListWidth, 375, 9.75, false);
  label.backColor = kWindowWhite;
  label.foreColor = kWindowText;
  add(label);
  add(button("erabu", QStringLiteral("選ぶ"), 120, 2160, 855, 11.25, false));
  Control list = make("List1", ControlKind::List, 1080, 2040, kListWidth, 1785, 9.75);
  list.enabled = false;
  add(list);
  add(button("kyan", QStringLiteral("ｷｬﾝｾﾙ"), 120, 3720, 855, 11.25, true));
  focus = QStringLiteral("Command1");

  const GameState& st = g_.st;
  Control& l = ctrl(QStringLiteral("List1"));
  l.items.clear();
  for (int i = 1; i <= 8; ++i) {
    const int id = st.shopFoods(i);
    l.items << ListLine(foodName(st, id), foodPrice(st, id));
  }
  foodCount_ = 8;
  for (int i = 1; i <= 8; ++i) {
    if (st.foodBag(i) == 0) {
      foodCount_ = i - 1;
      break;
    }
  }
  choice_ = -1;
  PlayEffect(g_, QStringLiteral("16"));
}

QString StoreWindow::ListLine(const QString& name, int price) {
  return PadRight(CutLeft(name, 8), 8) + RightAlign(NumberText(price), 4).right(4) + u'G';
}

QStringList StoreWindow::ReplyRows(const QString& reply) { return WrapRows(reply, kReplyRowChars); }

bool StoreWindow::usable(const char* control) const {
  const Control* c = find(QString::fromLatin1(control));
  return c && c->visible && c->enabled;
}

void StoreWindow::print(const QStringList& rows) {
  Control& mado = ctrl(QStringLiteral("mado"));
  mado.rows = rows;
}

void StoreWindow::onClick(const QString& control, int index) {
  if (control == QLatin1String("Command1") && usable("Command1")) {
    ctrl(QStringLiteral("erabu")).visible = true;
    ctrl(QStringLiteral("Label1")).visible = true;
    ctrl(QStringLiteral("List1")).enabled = true;
    ctrl(QStringLiteral("Command1")).visible = false;
    ctrl(QStringLiteral("Command2")).visible = false;
    focus = QStringLiteral("erabu");
  } else if (control == QLatin1String("Command2") && usable("Command2")) {
    print({QStringLiteral("それではまたのお越し"), QStringLiteral("をお待ちしています。")});
    ctrl(QStringLiteral("push")).visible = true;
    ctrl(QStringLiteral("Command1")).visible = false;
    ctrl(QStringLiteral("Command2")).visible = false;
    focus = QStringLiteral("push");
    choice_ = -1;
    confirmed_ = 0;
    PlayEffect(g_, QStringLiteral("16"));
  } else if (control == QLatin1String("List1") && usable("List1")) {
    Control& list = ctrl(QStringLiteral("List1"));
    if (index < 0 || index >= list.items.size()) return;
    list.listIndex = index;
    choice_ = index + 1;
    ctrl(QStringLiteral("Label1")).caption = list.items[index];
    ctrl(QStringLiteral("ok")).visible = true;
    focus = QStringLiteral("ok");
  } else if (control == QLatin1String("erabu") && usable("erabu")) {
    ctrl(QStringLiteral("Label1")).caption.clear();
    ctrl(QStringLiteral("List1")).listIndex = -1;
    choice_ = 0;
  } else if (control == QLatin1String("ok") && usable("ok")) {
    buy();
  } else if (control == QLatin1String("push") && usable("push")) {
    push();
    return;
  } else if (control == QLatin1String("kyan") && usable("kyan")) {
    close();
    return;
  } else {
    return;
  }
  notify();
}

void StoreWindow::buy() {
  const GameState& st = g_.st;
  if (choice_ < 1 || choice_ > 8 || ctrl(QStringLiteral("Label1")).caption.isEmpty()) return;
  const int id = st.shopFoods(choice_);
  // A line whose food is not in the table (the map's fault, reported by --check) sells nothing.
  if (!knownFood(st, id)) return;
  const int price = foodPrice(st, id);
  QString reply;
  if (st.heroGold < price) {
    reply = QStringLiteral("残念ですが、お金が足りません。またのおこしをお待ちしています");
    choice_ = -1;
    confirmed_ = 0;
  } else if (foodCount_ >= 8) {
    reply = QStringLiteral("残念ですがこれ以上もてませんね、またのおこしをお待ちしています");
    choice_ = -1;
    confirmed_ = 0;
  } else {
    reply = RightAlign(CutLeft(foodName(st, id), 8), 8) + QStringLiteral("ですね。ありがとうございます。");
    confirmed_ = choice_;
  }
  print(ReplyRows(reply));
  Control& push = ctrl(QStringLiteral("push"));
  push.caption = QStringLiteral("OK");
  push.visible = true;
  focus = QStringLiteral("push");
  PlayEffect(g_, QStringLiteral("16"));
}

void StoreWindow::push() {
  GameState& st = g_.st;
  if (confirmed_ >= 1 && choice_ == confirmed_ && foodCount_ < 8) {
    const int id = st.shopFoods(choice_);
    st.foodBag(foodCount_ + 1) = int16(id);
    st.heroGold -= foodPrice(st, id);
    UpdateMapStatus(g_);
  }
  close();
}

void StoreWindow::onCloseRequest(int mode) { UnloadAllOnClose(g_, mode); }

void OpenStore(Game& g) {
  {
    StoreWindow w(g);
    if (g.main) {
      w.left = g.main->left + (g.main->width - w.width) / 2;
      w.top = g.main->top + (g.main->height - w.height) / 2;
    }
    w.ctrl(QStringLiteral("mado")).rows = QStringList{QStringLiteral("こんにちはコンビニで"), QStringLiteral("す。何かお買いになり"),
                                                      QStringLiteral("ますか？")};
    PlayEffect(g, QStringLiteral("16"));
    if (g.dialogs) g.dialogs->showModal(w);
  }
  UpdateMapStatus(g);
}

QString InnQuestion(const QString& innName, const QString& priceText) {
  const QString price = (QStringLiteral("    ") + priceText + u'G').right(4);
  return QStringLiteral("こんにちは") + innName + QStringLiteral("です。一泊") + price +
         QStringLiteral("ですが、お泊まりになりますか？");
}

void StayAtInn(Game& g) {
  GameState& st = g.st;
  const QString price = st.eventTexts(2, 1);
  st.MessageLines(1) = InnQuestion(st.eventTexts(1, 1), price);
  st.MessageLines(9) = QStringLiteral("ありがとうございます。失礼ですが、料金先払いでお願いします。");
  st.MessageLines(10) = QStringLiteral("そうですか、それではお体を大切にして下さい");
  AskYesNo(g, 1);
  if (st.yesNoAnswer != 1) return;
  // The price with its decimals, as it is compared; what is paid is rounded (halves to even).
  const double cost = LeadingValue(price);
  if (cost > st.heroGold) {
    st.MessageLines(1) = QStringLiteral("残念ですが、お金が足りません。またのおこしをお待ちしています");
    ShowMessage(g, 1);
  } else {
    BlankMap(g);
    st.MessageLines(1) = QStringLiteral("では、ごゆっくりおくつろぎ下さい。");
    st.MessageLines(2) = QStringLiteral("夜が更けていきます。");
    st.MessageLines(3) = QStringLiteral("おはようございます。それではお気をつけてお出かけ下さい。");
    ShowMessage(g, 3);
    st.heroHp = st.levelMaxHp.inRange(st.heroLevel) ? st.levelMaxHp(st.heroLevel) : st.heroHp;
    st.heroGold = int32(std::clamp(std::nearbyint(double(st.heroGold) - cost), double(INT32_MIN), double(INT32_MAX)));
    st.eventSpritesOn = 1;
    UpdateMapStatus(g);
  }
  st.yesNoAnswer = 0;
}
