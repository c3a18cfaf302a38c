#include "events/door.h"

#include <QPainter>

#include "events/message.h"
#include "media/sound.h"
#include "shell/game.h"
#include "shell/quit.h"
#include "text/textutil.h"

namespace {

constexpr int kParchment = 0xC0E0FF;

QString itemName(const GameState& st, int id) { return st.itemNames.inRange(id) ? st.itemNames(id) : QString(); }

}  // namespace

int StrongestKey(const GameState& st) {
  int best = 0;
  for (int i = 1; i <= 8 && st.itemBag(i) != 0; ++i) {
    const int id = st.itemBag(i);
    if (id >= 1 && id <= 4 && id > best) best = id;
  }
  return best;
}

bool HoldsAllCrests(const GameState& st) {
  for (int i = 1; i <= 6; ++i)
    if (st.crests(i) == 0) return false;
  return true;
}

QString KeyAdjective(int key) {
  switch (key) {
    case 1: return QStringLiteral("銀の");
    case 2: return QStringLiteral("金の");
    case 3: return QStringLiteral("魔法の");
    case 4: return QStringLiteral("最後の");
    default: return QString();
  }
}

void PassDoor(Game& g) {
  GameState& st = g.st;
  if (!st.mapTiles.inRange(st.heroCol, st.heroRow)) return;
  // The door kind is the last character of the cell's code.
  const int kind = int(NumericValue(st.mapTiles(st.heroCol, st.heroRow).right(1)));
  const int doorCol = st.heroCol, doorRow = st.heroRow;
  st.heroCol = st.prevCol;
  st.heroRow = st.prevRow;

  const int bestKey = StrongestKey(st);
  bool opens = false;
  if (kind >= 1 && kind <= 4) {
    const QString caption = KeyAdjective(kind) + QStringLiteral("鍵の扉");
    if (kind > bestKey) {
      st.MessageLines(1) = KeyAdjective(kind) + QStringLiteral("鍵がなければ通れません");
    } else {
      // The strongest key held is named, not the door's.
      st.MessageLines(1) = st.heroName + QStringLiteral("は、") + KeyAdjective(bestKey) + QStringLiteral("鍵を使った");
      opens = true;
    }
    ShowMessage(g, 1, caption);
  } else if (kind == 5) {
    const QString caption = QStringLiteral("冒険の扉");
    if (!HoldsAllCrests(st)) {
      st.MessageLines(1) = st.heroName + QStringLiteral("よ、６つの紋章を集めてくるのじゃ");
      ShowMessage(g, 1, caption);
    } else {
      st.MessageLines(1) = st.heroName + QStringLiteral("よ、よくぞ６つの紋章を集めたな");
      st.MessageLines(2) = QStringLiteral("ここを通り、最後の導師のもとへ行くのじゃ");
      ShowMessage(g, 2, caption);
      opens = true;
    }
  }
  // A door cell whose code ends in anything but 1..5 is no door of a known kind: it stays shut
  // (the checker names such cells).
  if (!opens) return;
  PlayEffect(g, QStringLiteral("22"));
  st.heroCol = doorCol;
  st.heroRow = doorRow;
}

int CrestSheetCell(int id) { return id >= 21 && id <= 26 ? id - 21 : 6; }

CrestWindow::CrestWindow(Game& g) : WindowModel(QStringLiteral("monw")), g_(g) {
  caption = QStringLiteral("紋章");
  left = kDesignLeft;
  top = kDesignTop;
  width = kDesignWidth;
  height = kDesignHeight;
  backColor = kParchment;
  hasCloseBox = false;

  const GameState& st = g.st;
  // Each crest's picture on its row. Without the sheet the rows stand alone.
  pictures_ = QImage(kPictureWidth / 15, 6 * kRowTwips / 15, QImage::Format_RGB32);
  pictures_.fill(vbColor(kParchment));
  const QImage& sheet = g.sheets.crests;
  if (!sheet.isNull()) {
    QPainter p(&pictures_);
    for (int i = 1; i <= 6; ++i) {
      p.drawImage(QPoint(0, (i - 1) * kRowTwips / 15), sheet, QRect(32 * CrestSheetCell(st.crests(i)), 0, 32, 32));
    }
  }
  Control pics = MakeControl("pics", ControlKind::Canvas, kPictureLeft, kPictureTop, kPictureWidth, 6 * kRowTwips);
  pics.backColor = kParchment;
  pics.screen = &pictures_;
  pics.backing = &pictures_;
  add(pics);

  Control mado = MakeControl("mado", ControlKind::TextArea, kMadoLeft, kMadoTop, kMadoWidth, kMadoHeight);
  mado.backColor = kParchment;
  mado.foreColor = 0x000000;
  mado.fontName = QStringLiteral("ＭＳ Ｐゴシック");
  mado.fontSize = 12;
  mado.rowHeight = kRowTwips;
  add(mado);

  int held = 0;
  for (int i = 1; i <= 6; ++i) held += st.crests(i) != 0 ? 1 : 0;
  Control count = MakeControl("count", ControlKind::Label, kPictureLeft, kCountTop, kWidth - 2 * kPictureLeft, 300);
  count.caption = QStringLiteral("集めた紋章 %1/6").arg(held);
  count.backColor = kParchment;
  count.foreColor = 0x000000;
  count.fontSize = 12;
  count.align = 2;
  add(count);

  Control push = MakeControl("Command1", ControlKind::Button, (kWidth - 735) / 2 - 60, kPushTop, 735, 375);
  push.caption = QStringLiteral("Push");
  push.fontName = QStringLiteral("ＭＳ Ｐゴシック");
  push.fontSize = 11.25;
  push.isDefault = true;
  add(push);
  focus = QStringLiteral("Command1");

  // Load: over the main window, then the crests, each on its own line.
  width = kShownWidth + kWider;
  height = kShownHeight + kTaller;
  if (g.main) {
    left = g.main->left + (g.main->width - width) / 2;
    top = g.main->top + (g.main->height - height) / 2;
  }
  QStringList& rows = ctrl(QStringLiteral("mado")).rows;
  for (int i = 1; i <= 6; ++i) rows << itemName(st, st.crests(i));
}

void CrestWindow::onClick(const QString& control, int) {
  if (control == QLatin1String("Command1")) close();
}

void CrestWindow::onCloseRequest(int mode) { UnloadAllOnClose(g_, mode); }

void OpenCrestWindow(Game& g) {
  CrestWindow w(g);
  if (g.dialogs) g.dialogs->showModal(w);
}
