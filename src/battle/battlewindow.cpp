/*
 * Builds the battle window pracw and the defeat window deadw as control models, and turns their
 * clicks, keys and timer ticks into calls of the battle procedures (OpenAnswerEntry,
 * TypeAnswerCode, CloseAnswerEntry, FoodCommand, FleeCommand, BattleClockTick). The constructor
 * lays out the controls and binds the three typeset canvases held in g.battle to pictures drawn at
 * whatever zoom the view asks for. It then registers the window as g.pracw and hooks
 * g.battle.shown so that a redrawn canvas repaints. Each event runs under a HeldUpdates guard, so
 * the many controls one turn changes reach the view in one notification. Typed characters pass
 * through HalfWidthCode, so keyboard and input-method forms arrive as the keypad's codes.
 */
#include "battle/battlewindow.h"

#include <QPainter>

#include "battle/battle.h"
#include "battle/typeset.h"
#include "battle/typesetzoom.h"
#include "media/sound.h"
#include "shell/game.h"
#include "shell/quit.h"

namespace {

// Colours are written &H00BBGGRR, blue in the high byte, so red's 0x0000FF sits in the low byte.
constexpr int kBlack = 0x000000;
constexpr int kWhite = 0xFFFFFF;
constexpr int kRed = 0x0000FF;
constexpr int kCyan = 0xFFFF00;
constexpr int kYellow = 0x00FFFF;
constexpr int kButtonFace = 0xFFFFFF;  // the system's window colour, as the keypad asks

// The keypad: five columns 480 twips apart from 6240, seven rows 480 apart from 3240.
const KeypadKey kKeys[] = {
    {"hiku", "-", u'-', 6240, 3240, 375, 375},     {"tasu", "+", u'+', 6720, 3240, 375, 390},
    {"cp", "±", u'p', 7200, 3240, 375, 375},       {"cr", "√", u'r', 7680, 3240, 375, 375},
    {"bx", "χ", u'x', 6240, 3720, 375, 375},       {"by", "ｙ", u'y', 6750, 3720, 375, 375},
    {"ca", "ａ", u'a', 7200, 3720, 375, 375},      {"cb", "ｂ", u'b', 7680, 3720, 375, 375},
    {"cc", "ｃ", u'c', 8160, 3720, 375, 375},      {"wa", "=", u'=', 6240, 4200, 375, 375},
    {"c7", "7", u'7', 6720, 4200, 375, 375},       {"c8", "8", u'8', 7200, 4200, 375, 375},
    {"c9", "9", u'9', 7680, 4200, 375, 375},       {"bs", "BS", 8, 8160, 4200, 615, 375},
    {"dai", "<", u'<', 6240, 4680, 375, 390},      {"c4", "4", u'4', 6720, 4680, 375, 375},
    {"c5", "5", u'5', 7200, 4680, 375, 375},       {"c6", "6", u'6', 7680, 4680, 375, 375},
    {"ck", "分数", u'k', 8160, 4680, 555, 375},    {"shou", ">", u'>', 6240, 5160, 375, 375},
    {"c1", "1", u'1', 6720, 5160, 375, 390},       {"c2", "2", u'2', 7200, 5160, 375, 375},
    {"c3", "3", u'3', 7680, 5160, 375, 375},       {"cj", "乗", u'j', 8160, 5160, 375, 375},
    {"daiwa", "≦", u'n', 6240, 5640, 375, 375},    {"C0", "0", u'0', 6720, 5640, 375, 375},
    {"kan", ",", u',', 7200, 5640, 375, 375},      {"piri", ".", u'.', 7680, 5640, 375, 390},
    {"enter", "Enter", 0, 8160, 5640, 615, 390},   {"shouwa", "≧", u'm', 6240, 6120, 375, 375},
    {"ck1", "(", u'(', 6720, 6120, 375, 375},      {"ck2", ")", u')', 7200, 6120, 375, 375},
    {"kakko", "{", u'[', 7680, 6120, 375, 375},
};

// A label in the battle's white-on-black style; positions and sizes are in twips, as the keypad's
// layout is.
Control label(const char* name, const QString& caption, int l, int t, int w, int h, double size = 12) {
  Control c = MakeControl(name, ControlKind::Label, l, t, w, h);
  c.caption = caption;
  c.backColor = kBlack;
  c.foreColor = kWhite;
  c.fontSize = size;
  return c;
}

Control button(const char* name, const QString& caption, int l, int t, int w, int h) {
  Control c = MakeControl(name, ControlKind::Button, l, t, w, h);
  c.caption = caption;
  return c;
}

// The control keeps only the addresses of the two images, so whatever owns them must outlive the
// window.
Control canvas(const char* name, int l, int t, int w, int h, QImage* screen, QImage* backing) {
  Control c = MakeControl(name, ControlKind::Canvas, l, t, w, h);
  c.backColor = kBlack;
  c.screen = screen;
  c.backing = backing;
  return c;
}

Control frame(const char* name, int l, int t, int w, int h, int borderWidth) {
  Control c = MakeControl(name, ControlKind::Shape, l, t, w, h);
  c.borderColor = kCyan;
  c.borderWidth = borderWidth;
  return c;
}

// A picture of another size is replaced by a black one of w x h; one of the right size keeps what
// it holds.
void EnsureBlack(Canvas& c, int w, int h) {
  if (c.screen.size() != QSize(w, h)) {
    c.screen = QImage(w, h, QImage::Format_RGB32);
    c.screen.fill(Qt::black);
  }
  if (c.backing.size() != QSize(w, h)) {
    c.backing = QImage(w, h, QImage::Format_RGB32);
    c.backing.fill(Qt::black);
  }
}

}  // namespace

// Enter and backspace have codes 0 and 8, which no key prints, so they get names; j and [ also
// answer to ^ and { through HalfWidthCode; every other key is named by the character it types.
QString KeyboardKeys(const KeypadKey& k) {
  switch (k.code) {
    case 0: return QStringLiteral("Enter");
    case 8: return QStringLiteral("Back Space");
    case u'j': return QStringLiteral("j または ^");
    case u'[': return QStringLiteral("{ または [");
    default: return QString(QChar(k.code));
  }
}

// count may be null when only the table is wanted; the table is static, so the pointer stays valid
// for the whole program.
const KeypadKey* KeypadKeys(int* count) {
  if (count) *count = int(sizeof kKeys / sizeof kKeys[0]);
  return kKeys;
}

// Full-width ASCII is first shifted down by 0xFF01 - 0x21, so ０ (0xFF10) becomes 0x30, the digit
// 0.
QChar HalfWidthCode(QChar ch) {
  char16_t c = ch.unicode();
  // The full-width forms of ASCII: ０..９, ＋, －, ＝, ．, ，, （, ）, ｘ, ｙ, ａ, ｂ, ｃ and the rest.
  if (c >= 0xFF01 && c <= 0xFF5E) c = char16_t(c - 0xFF01 + 0x21);
  // The switch sees the already folded character, so ＾ (0xFF3E, folded to 0x5E) also ends as j and
  // ｛ as [.
  switch (c) {
    case u'^': return QChar(u'j');  // the power, as most keyboards write it
    case u'{': return QChar(u'[');  // the system bracket, as its button shows it
    case 0x30FC:  // ー, what the minus key gives in kana mode
    case 0x2212:  // −
    case 0x2010:  // ‐
    case 0x2013:  // –
      return QChar(u'-');
    case 0x3001: return QChar(u',');  // 、
    case 0x3002: return QChar(u'.');  // 。
    case 0x00D7: return QChar(u'*');  // ×
    case 0x00F7: return QChar(u'/');  // ÷
    case 0x00B1: return QChar(u'p');  // ±
    case 0x2266: case 0x2264: return QChar(u'n');  // ≦ ≤
    case 0x2267: case 0x2265: return QChar(u'm');  // ≧ ≥
    case 0x221A: return QChar(u'r');  // √
    case 0x03C7: return QChar(u'x');  // χ, as the keypad writes x
    default: return QChar(c);
  }
}

// The 32 x 32 hero is drawn at the top left, so the colour shows only in the last row and column;
// with no hero sheet loaded the picture is plain colour.
QImage HeroPortrait(const Game& g, unsigned bgr) {
  QImage im(33, 33, QImage::Format_RGB32);
  im.fill(vbColor(bgr));
  if (!g.sheets.hero.isNull()) {
    QPainter p(&im);
    p.drawImage(QPoint(0, 0), g.sheets.hero, QRect(0, 0, 32, 32));
  }
  return im;
}

// Order matters: frames come first, the canvases' contents are prepared before their controls bind
// to them, and g.pracw and g.battle.shown are set last, once every control that canvasChanged may
// name exists.
BattleWindowModel::BattleWindowModel(Game& g) : WindowModel(QStringLiteral("pracw")), g_(g) {
  caption = QStringLiteral("モンスターが現れた！");
  backColor = kBlack;
  width = kWidth;
  height = kHeight;
  hasCloseBox = false;

  // The clock ticks every 5000 ms but starts disabled, so no tick reaches onTimer until it is
  // switched on.
  TimerSpec clock;
  clock.name = QStringLiteral("Timer1");
  clock.interval = 5000;
  clock.enabled = false;
  timers().push_back(clock);

  // Frames first, so that the views keep them behind what they frame.
  add(frame("Shape1", 6000, 120, 2775, 2655, 2));
  add(frame("Shape2", 105, 3465, 4425, 1575, 2));
  add(frame("Shape3", 105, 5145, 4575, 1335, 1));
  add(frame("Shape4", 4740, 3120, 1335, 1515, 1));
  add(frame("Shape5", 120, 690, 5775, 2325, 1));
  add(frame("Shape6", 4740, 30, 1155, 615, 1));

  BattleCanvases& b = g.battle;
  // Canvases 1 and 2 are typeset from the current problem before their controls bind to them.
  TypesetCanvas(g, 1);
  TypesetCanvas(g, 2);
  ClearTypesetCanvas(g, 3);  // a new window's answer box is empty
  EnsureBlack(b.mp, 33, 33);
  add(canvas("mp", 240, 60, 495, 495, &b.mp.screen, &b.mp.backing));
  Control& heading = add(label("Label6", QStringLiteral("モンスターが問題を出してきた！！"), 840, 240, 3855, 255));
  heading.foreColor = kRed;
  // A finalProblem of 1..5 marks the master's turn; the heading counts with the full-width digit
  // 0xFF10 + n, so problem 3 reads ３.
  if (g.finalProblem >= 1 && g.finalProblem <= 5) {
    // The last master is no monster: his own caption and heading, which count his problems.
    caption = QStringLiteral("最後の導師");
    heading.caption = QStringLiteral("導師が第%1問を出してきた！").arg(QChar(0xFF10 + g.finalProblem));
    heading.foreColor = kYellow;
  }
  add(label("Label7", QStringLiteral("制限時間"), 4800, 60, 975, 255));
  add(label("ato", QString(), 4800, 360, 1095, 255)).align = 2;
  // The problem and the answer show at the largest whole zoom their boxes allow.
  add(canvas("pracg1", 240, 720, 5535, 735, &b.pracg1.screen, &b.pracg1.backing)).picture = [&g](int scale) {
    // The lambda captures g by reference, so it draws what canvas 1 holds at the moment the view
    // asks, at the scale the view chose.
    return BattleTypesetPicture(g, 1, scale);
  };
  add(canvas("pracg2", 240, 1590, 5535, 1215, &b.pracg2.screen, &b.pracg2.backing)).picture = [&g](int scale) {
    return BattleTypesetPicture(g, 2, scale);
  };
  // pract1 and pract2 lie over pracg1 and pracg2; showProblemControls decides from g.battle which
  // of each pair is visible.
  add(label("pract1", QString(), 240, 720, 5535, 615)).wordWrap = true;
  add(label("pract2", QString(), 240, 1440, 5535, 1455)).wordWrap = true;
  add(label("kaitou", QStringLiteral("解答"), 105, 3150, 495, 255));
  add(canvas("kaitouw", 210, 3570, 4215, 1335, &b.kaitouw.screen, &b.kaitouw.backing)).picture = [&g](int scale) {
    return BattleTypesetPicture(g, 3, scale);
  };
  add(label("msg1", QString(), 210, 5250, 4335, 435)).wordWrap = true;
  add(label("msg2", QString(), 210, 5670, 4335, 705)).wordWrap = true;
  add(label("lmado", QStringLiteral("どれを選びますか？"), 4800, 3210, 1215, 1335)).wordWrap = true;
  add(button("Command1", QStringLiteral("問題と戦う"), 4800, 4740, 1275, 375)).isDefault = true;
  add(button("Command2", QStringLiteral("食べ物"), 4800, 5220, 1275, 375));
  add(button("Command3", QStringLiteral("逃げる"), 4800, 5700, 1275, 375));
  add(button("Command4", QStringLiteral("Help"), 5280, 6180, 795, 375));

  // The status, framed by Shape1.
  portrait_ = HeroPortrait(g, kCyan);
  // sp shows portrait_ as screen and backing alike; as a member image it lives exactly as long as
  // the window.
  add(canvas("sp", 6120, 360, 495, 495, &portrait_, &portrait_)).backColor = kCyan;
  add(label("Label1", QStringLiteral("主人公"), 6720, 360, 855, 255, 11.25));
  // A name of eight characters takes two lines of four.
  Control& name = add(label("sname", QString(), 7680, 360, 975, 480, 11.25));
  name.wordWrap = true;
  add(label("Label2", QStringLiteral("Level"), 6960, 840, 615, 255, 11.25));
  add(label("level", QString(), 7980, 840, 495, 255, 11.25)).align = 1;
  add(label("Label3", QStringLiteral("HP"), 7200, 1200, 375, 255, 11.25));
  add(label("hp", QString(), 7680, 1200, 795, 255, 11.25)).align = 1;
  add(label("Label9", QStringLiteral("P"), 8520, 1200, 195, 255, 11.25));
  add(label("Label4", QStringLiteral("Gold"), 7080, 1560, 495, 255, 11.25));
  add(label("gold", QString(), 7680, 1560, 795, 255, 11.25)).align = 1;
  add(label("Label8", QStringLiteral("G"), 8520, 1560, 195, 255, 11.25));
  add(label("Label5", QStringLiteral("次のレベルまであと"), 6360, 2040, 1215, 615, 11.25)).wordWrap = true;
  add(label("ex", QString(), 7680, 2280, 795, 255, 11.25)).align = 1;
  add(label("Label10", QStringLiteral("P"), 8520, 2280, 195, 255, 11.25));

  // Each keypad button is named, placed and captioned from kKeys, and its tooltip lists the
  // keyboard keys that do the same; the two long captions get a smaller font.
  for (const KeypadKey& k : kKeys) {
    Control& c = add(button(k.name, QString::fromUtf8(k.caption), k.left, k.top, k.width, k.height));
    c.backColor = kButtonFace;  // the text keeps the system's colours, greyed while disabled
    c.toolTip = QStringLiteral("キーボード： ") + KeyboardKeys(k);
    if (c.name == QLatin1String("ck") || c.name == QLatin1String("enter")) c.fontSize = 9.75;
  }
  focus = QStringLiteral("Command1");

  showProblemControls();
  place();
  g.pracw = this;
  // The engine and ShowProblem repaint the canvas they drew on at once.
  g.battle.shown = [this](const QString& control) {
    canvasChanged(control);
    // The problem's two parts share one zoom: a change of one may resize the other.
    if (control == QLatin1String("pracg1")) canvasChanged(QStringLiteral("pracg2"));
    if (control == QLatin1String("pracg2")) canvasChanged(QStringLiteral("pracg1"));
  };
}

BattleWindowModel::~BattleWindowModel() {
  // Only a window still registered unhooks itself, so destroying an older window after a newer one
  // has registered leaves the newer one's hooks in place.
  if (g_.pracw == this) {
    g_.pracw = nullptr;
    g_.battle.shown = nullptr;
  }
}

// With the main window known the right edges line up: a main window at left 1000 and width 12000
// puts this one at 1000 + 12000 - 9000 = 4000.
void BattleWindowModel::place() {
  if (!g_.main) return;
  width = kWidth;
  height = kHeight;
  left = g_.main->left + g_.main->width - width;
  top = g_.main->top;
}

// Copies only visibility and text of the four problem controls; the canvases fetch their pictures
// through their lambdas.
void BattleWindowModel::showProblemControls() {
  const BattleCanvases& b = g_.battle;
  ctrl(QStringLiteral("pracg1")).visible = b.pracg1Visible;
  ctrl(QStringLiteral("pracg2")).visible = b.pracg2Visible;
  Control& t1 = ctrl(QStringLiteral("pract1"));
  t1.visible = b.pract1Visible;
  t1.caption = b.pract1;
  Control& t2 = ctrl(QStringLiteral("pract2"));
  t2.visible = b.pract2Visible;
  t2.caption = b.pract2;
}

// The keypad buttons, enter included, and the entry flag change together, so onKeyDown and
// onKeyPress take keys exactly while the keypad is usable.
void BattleWindowModel::setKeypadEnabled(bool on) {
  for (const KeypadKey& k : kKeys) ctrl(QString::fromLatin1(k.name)).enabled = on;
  answerEntry_ = on;
}

// Guards nest through held_: only the outermost swaps the view's callback for one that merely
// marks changed_, and only its end restores the callback and notifies, at most once, however many
// changes came between.
BattleWindowModel::HeldUpdates::HeldUpdates(BattleWindowModel& w) : w_(w) {
  if (w_.held_++ > 0) return;
  w_.viewChanged_ = std::move(w_.onChanged);
  w_.onChanged = [&w] { w.changed_ = true; };
}

BattleWindowModel::HeldUpdates::~HeldUpdates() {
  if (--w_.held_ > 0) return;
  w_.onChanged = std::move(w_.viewChanged_);
  w_.viewChanged_ = nullptr;
  if (w_.changed_) {
    w_.changed_ = false;
    w_.notify();
  }
}

// Outside a hold, or with nothing pending, it does nothing; otherwise it calls the saved view
// callback directly and clears changed_, so the guard's end does not report the same change again.
void BattleWindowModel::showNow() {
  if (held_ == 0 || !changed_) return;
  changed_ = false;
  if (viewChanged_) viewChanged_();
}

void BattleWindowModel::onShown() { place(); }

void BattleWindowModel::onClick(const QString& control, int index) {
  (void)index;
  HeldUpdates held(*this);
  const Control* c = find(control);
  // What the player cannot reach does nothing, also when a test or script asks for it.
  if (!c || !c->visible || !c->enabled) return;
  if (control == QLatin1String("Command1")) return OpenAnswerEntry(g_);
  if (control == QLatin1String("Command2")) return FoodCommand(g_);
  if (control == QLatin1String("Command3")) return FleeCommand(g_);
  if (control == QLatin1String("Command4")) {
    if (g_.help) g_.help->contents();
    return;
  }
  // enter is handled before the loop, since its code 0 is not a character to type.
  if (control == QLatin1String("enter")) return CloseAnswerEntry(g_);
  for (const KeypadKey& k : kKeys)
    if (control == QLatin1String(k.name)) {
      TypeAnswerCode(g_, QChar(k.code));
      // Focus moves to enter after each key press, so the keypad button just clicked does not keep
      // it.
      focus = QStringLiteral("enter");
      notify();
      return;
    }
}

bool BattleWindowModel::onKeyDown(int keyCode, int shift) {
  (void)shift;
  // Outside answer entry the key is left to the window's normal handling.
  if (!answerEntry_) return false;
  HeldUpdates held(*this);
  switch (keyCode) {
    case 13:  // Return closes the entry as enter does; it is never a code
      CloseAnswerEntry(g_);
      return true;
    case 8:
      TypeAnswerCode(g_, QChar(8));
      return true;
    case 32:  // the space types nothing, and must not press the focused enter either
      return true;
    default:
      return false;
  }
}

bool BattleWindowModel::onKeyPress(QChar ch) {
  if (!answerEntry_) {
    // A code typed while the commands wait opens the answer entry and goes into it: the clock
    // runs, and a pupil who knows the answer types it at once.
    const Control* fight = find(QStringLiteral("Command1"));
    const QChar code = HalfWidthCode(ch);
    // Only a glyph code other than backspace or line end opens the entry, and only while the fight
    // button could itself be clicked.
    if (!fight || !fight->visible || !fight->enabled || !IsGlyphCode(code) || code == glyph::kBackspace || code == glyph::kLineEnd)
      return false;
    HeldUpdates held(*this);
    OpenAnswerEntry(g_);
    TypeAnswerCode(g_, code);
    return true;
  }
  HeldUpdates held(*this);
  // Return also arrives as character 13; it closes the entry here, before any folding.
  if (ch == QChar(13)) {
    CloseAnswerEntry(g_);
    return true;
  }
  const QChar code = HalfWidthCode(ch);
  // Half-width and ideographic spaces are dropped; every other character goes on after folding.
  if (code != u' ' && code != QChar(0x3000)) TypeAnswerCode(g_, code);
  return true;
}

// Only Timer1 is the battle clock; ticks of any other timer name are ignored.
void BattleWindowModel::onTimer(const QString& timer) {
  if (timer != QLatin1String("Timer1")) return;
  HeldUpdates held(*this);
  BattleClockTick(g_);
}

void BattleWindowModel::onCloseRequest(int mode) { UnloadAllOnClose(g_, mode); }

// deadw is centred over `over`: over the 9000-twip battle window it sits (9000 - 4365) / 2 = 2317
// twips in from its left edge; with no window given it keeps its default position.
DeadWindowModel::DeadWindowModel(Game& g, const WindowModel* over) : WindowModel(QStringLiteral("deadw")), g_(g) {
  caption = QStringLiteral("やられたー");
  backColor = kRed;
  width = 4365;
  height = 945;
  hasCloseBox = false;
  portrait_ = HeroPortrait(g, kRed);
  Control pic = canvas("Picture1", 0, 0, 495, 495, &portrait_, &portrait_);
  pic.backColor = kRed;
  add(pic);
  Control line = label("Label1", QString(), 600, 120, 3615, 255);
  line.backColor = kRed;
  add(line);
  Control push = button("Command1", QStringLiteral("Push"), 3480, 480, 735, 375);
  push.backColor = 0xC0C0C0;
  push.isDefault = true;
  add(push);
  focus = QStringLiteral("Command1");
  if (over) {
    left = over->left + (over->width - width) / 2;
    top = over->top + (over->height - height) / 2;
  }
}

void DeadWindowModel::onClick(const QString& control, int index) {
  (void)index;
  if (control == QLatin1String("Command1")) close();
}

void DeadWindowModel::onCloseRequest(int mode) { UnloadAllOnClose(g_, mode); }
