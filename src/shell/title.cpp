/*
 * Builds the title screen of the main window and the confirmation window shown before play, and
 * starts or cancels a game from them. The player picks a slot in List1 (chooseSlot), edits the
 * name in Text1 (onTextEdited), and confirms it with OK or Enter (confirmName), which opens okw
 * modally. okw's OK runs StartGame, which reads the level options and the slider, loads the slot,
 * hides the title controls and enters the first map. okw's cancel runs CancelStart, which undoes
 * what confirmName wrote into the list. Clicks, keys and timers that the title does not use are
 * passed to the map handlers.
 */
#include "shell/title.h"

#include "media/sound.h"
#include "shell/game.h"
#include "shell/learningrecord.h"
#include "shell/quit.h"
#include "shell/playtime.h"
#include "shell/savefile.h"
#include "shell/slotchoice.h"
#include "shell/startup.h"
#include "text/gamefiles.h"
#include "text/textutil.h"
#include "world/mapcontrols.h"
#include "world/render.h"
#include "world/step.h"

namespace {

// Marks an empty slot: it is compared against slot names and the name box to tell a new game from
// a saved one, and it is never taken as a hero name.
const QString kEmptySlot = QStringLiteral("未登録");

Control label(const char* name, const char* caption, int l, int t, int w, int h, int align = 0) {
  Control c = MakeControl(name, ControlKind::Label, l, t, w, h);
  c.caption = QString::fromUtf8(caption);
  c.backColor = 0xFFFF00;
  c.align = align;
  return c;
}

// All three level options share the same top and size; only the left edge differs.
Control option(const char* name, const char* caption, int l, bool checked) {
  Control c = MakeControl(name, ControlKind::Option, l, 480, 855, 375);
  c.caption = QString::fromUtf8(caption);
  c.backColor = 0xC0C0C0;
  c.checked = checked;
  return c;
}

Control button(const char* name, const char* caption, int l, int t, int w, int h) {
  Control c = MakeControl(name, ControlKind::Button, l, t, w, h);
  c.caption = QString::fromUtf8(caption);
  return c;
}

// Hidden by StartGame when play begins; Command7 (Help) is not listed, so it stays visible on the
// map.
const char* const kTitleControls[] = {"ok", "Option1", "Option2", "Option3", "HScroll1", "Label3", "Label6",
                                      "Label8", "Label10", "Label12", "Label13", "Text1", "List1", "nameNote"};

}  // namespace

MainWindowModel::MainWindowModel(Game& g) : WindowModel(QStringLiteral("Rpgw")), g_(g) {
  caption = QStringLiteral("ＴＡＬＯＲＩＸ");
  left = 0, top = 0, width = 9660, height = 7275;
  backColor = 0x800000;
  hasCloseBox = true;
  fontName = QStringLiteral("ＭＳ ゴシック");
  fontSize = 13.5;

  add(label("Label3", "問題のレベル", 3960, 120, 1455, 255));
  // The middle level is the default until a saved slot sets another.
  add(option("Option1", "上級", 3240, false));
  add(option("Option2", "中級", 4320, true));
  add(option("Option3", "初級", 5400, false));
  add(label("Label6", "問題の出題数", 4080, 1080, 1455, 255));
  add(label("Label8", "少ない", 2520, 1440, 735, 255));
  Control slider;
  slider.name = QStringLiteral("HScroll1");
  slider.kind = ControlKind::HScroll;
  slider.left = 3360, slider.top = 1440, slider.width = 2775, slider.height = 270;
  // The range 1..9 feeds frequencyWord and the encounter period in StartGame; 5 is also the value
  // StartSummary falls back to.
  slider.minimum = 1, slider.maximum = 9, slider.value = 5;
  add(slider);
  add(label("Label10", "多い", 6240, 1440, 615, 255, 2));
  add(label("Label13", "冒険の書", 2880, 2040, 1095, 255, 2));
  Control list;
  list.name = QStringLiteral("List1");
  list.kind = ControlKind::List;
  list.left = 2880, list.top = 2520, list.width = 1095, list.height = 1950;
  // List line i-1 shows slot i, so list index 0 is slot 1.
  for (int i = 1; i <= 8; ++i) list.items << g.st.slotNames(i);
  add(list);
  add(label("Label12", "主人公名", 4200, 2040, 1095, 255, 2));
  Control text;
  text.name = QStringLiteral("Text1");
  text.kind = ControlKind::TextBox;
  text.left = 4200, text.top = 2400, text.width = 1095, text.height = 405;
  // Matches the cut to 8 characters in onTextEdited.
  text.maxLength = 8;
  add(text);
  Control ok = button("ok", "OK", 5520, 2400, 735, 375);
  // Stays hidden until a slot is chosen, so a name cannot be confirmed without a slot.
  ok.visible = false;
  ok.isDefault = true;
  add(ok);
  // Says why a typed character was refused; empty otherwise.
  Control note = label("nameNote", "", 4200, 2850, 2900, 255);
  note.backColor = 0x800000;
  note.foreColor = 0x80FFFF;
  note.fontSize = 9.75;
  add(note);
  add(button("Command7", "Help", 8640, 5880, 855, 375));
  // The map's controls go after the title's, in the same window.
  AddMapControls(*this, g);
}

void MainWindowModel::onClick(const QString& control, int index) {
  // A click the map handles is not looked at by the title.
  if (HandleMapClick(g_, control)) return;
  if (control == QLatin1String("Option1") || control == QLatin1String("Option2") ||
      control == QLatin1String("Option3")) {
    // Keeps exactly one level checked: the clicked option on, the other two off.
    for (const char* o : {"Option1", "Option2", "Option3"}) ctrl(QString::fromLatin1(o)).checked = control == QLatin1String(o);
    notify();
  } else if (control == QLatin1String("List1")) {
    chooseSlot(index);
  } else if (control == QLatin1String("ok")) {
    confirmName();
  } else if (control == QLatin1String("Command7")) {
    // Help pauses the animation and moves the focus to button1 only when such a control exists and
    // is enabled.
    g_.st.animationPaused = kTrue;
    if (g_.help) g_.help->contents();
    const Control* b1 = find(QStringLiteral("button1"));
    if (b1 && b1->enabled) focus = QStringLiteral("button1");
    notify();
  }
}

void MainWindowModel::chooseSlot(int index) {
  Control& list = ctrl(QStringLiteral("List1"));
  // A click outside the list's lines is ignored.
  if (index < 0 || index >= list.items.size()) return;
  list.listIndex = index;
  g_.st.selectedSlot = static_cast<int16>(index + 1);
  Control& box = ctrl(QStringLiteral("Text1"));
  const bool empty = g_.st.slotNames(index + 1) == kEmptySlot;
  // An empty slot keeps the name the player typed (before choosing it, or for another slot).
  // It stands selected, as "未登録" does, so that typing replaces it and Enter takes it.
  box.caption = empty && !typedName_.isEmpty() ? typedName_ : list.items[index];
  box.selectAll = empty;
  ctrl(QStringLiteral("ok")).visible = true;
  ctrl(QStringLiteral("nameNote")).caption.clear();
  // A saved game comes with the level and frequency it was last saved with; both can still
  // be changed before OK.
  if (!empty) {
    const SlotChoice c = ReadSlotChoices(g_.st)[size_t(index + 1)];
    if (c.known()) {
      // Saved level 3 checks Option1, 2 checks Option2 and 1 checks Option3, the inverse of the
      // mapping in StartGame.
      for (int i = 1; i <= 3; ++i) ctrl(QStringLiteral("Option%1").arg(i)).checked = i == 4 - c.level;
      ctrl(QStringLiteral("HScroll1")).value = c.frequency;
    }
  }
  focus = QStringLiteral("Text1");
  notify();
}

bool MainWindowModel::onTextEdited(const QString& control, const QString& text) {
  // The slider's text edits are accepted without storing anything here.
  if (control == QLatin1String("HScroll1")) return true;
  if (control != QLatin1String("Text1")) return WindowModel::onTextEdited(control, text);
  Control& box = ctrl(control);
  Control& note = ctrl(QStringLiteral("nameNote"));
  // A refused edit keeps the old text (the view shows it again) and only sets the note; a double
  // quote gets its own message.
  if (!NameStorable(text)) {
    note.caption = text.contains(u'"') ? QStringLiteral("\" は名前に使えません")
                                        : QStringLiteral("その文字は名前に使えません");
    notify();
    return false;
  }
  // Cut to 8 characters, the same limit as the box's maxLength.
  box.caption = text.left(8);
  box.selectAll = false;
  // Typing the empty-slot marker itself is not remembered as a typed name.
  typedName_ = box.caption == kEmptySlot ? QString() : box.caption;
  note.caption.clear();
  notify();
  return true;
}

void MainWindowModel::confirmName() {
  GameState& s = g_.st;
  Control& box = ctrl(QStringLiteral("Text1"));
  // Without a real name or a chosen slot, the focus goes back to the name box and no window opens.
  if (box.caption.isEmpty() || box.caption == kEmptySlot || s.selectedSlot <= 0) {
    focus = QStringLiteral("Text1");
    notify();
    return;
  }
  const QString name = box.caption;
  // An odd length is padded with one space in the box, e.g. 3 characters become 4; the list line
  // gets the name without it.
  if (name.size() % 2 == 1) box.caption = name + u' ';
  // The list shows the new name until CancelStart puts the slot's stored name back.
  ctrl(QStringLiteral("List1")).items[s.selectedSlot - 1] = name;
  notify();
  OkWindowModel okw(g_);
  // okw runs modally; its OK or cancel decides what happens next.
  g_.dialogs->showModal(okw);
}

bool MainWindowModel::onKeyDown(int keyCode, int shift) {
  (void)shift;
  // Enter in the name box confirms the name.
  if (keyCode == 13 && focus == QLatin1String("Text1") && ctrl(QStringLiteral("Text1")).visible) {
    confirmName();
    return true;
  }
  return HandleMapKey(g_, keyCode);
}

void MainWindowModel::onKeyUp(int keyCode, int shift) {
  (void)keyCode;
  (void)shift;
  HandleMapKeyUp(g_);
}

void MainWindowModel::onActivated() { HandleMapKeyUp(g_); }

void MainWindowModel::onTimer(const QString& timer) {
  if (timer == QLatin1String("Timer1")) OnMapTimer(g_);
}

void MainWindowModel::onCloseRequest(int mode) {
  // Only a user close (0) or a task-list close (3) is acted on; program and shutdown closes are
  // ignored here.
  if (mode != 0 && mode != 3) return;
  // During play the close box asks as "終了" does: ending without a word would lose what was
  // played since the last save. The title has nothing to lose.
  // While a command's window is open the close box waits for it (the window system holds it
  // back as well).
  const Control* quit = find(QStringLiteral("Command6"));
  // A visible Command6 means play is on: the close box asks through QuitCommand, or does nothing
  // while commandBusy is set.
  if (mode == 0 && quit && quit->visible) {
    if (g_.st.commandBusy == 0) QuitCommand(g_, false);
    return;
  }
  // The title, or a task-list close, ends the program at once, with the sound closed first.
  CloseSound(g_);
  if (g_.quit) g_.quit(0);
}

namespace {

// Slider 1-2, 3-4, 5, 6-7 and 8-9 give five words.
QString frequencyWord(int v) {
  if (v <= 2) return QStringLiteral("少ない");
  if (v <= 4) return QStringLiteral("やや少ない");
  if (v == 5) return QStringLiteral("ふつう");
  if (v <= 7) return QStringLiteral("やや多い");
  return QStringLiteral("多い");
}

// Twips a caption takes at 12 points: a full-width character 240, a half-width one 120.
int textTwips(const QString& line) {
  int w = 0;
  // Printable ASCII and the half-width katakana range count 120; everything else counts 240, e.g.
  // "主人公：AB" gives 4×240 + 2×120 = 1200.
  for (QChar c : line) w += c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F) ? 120 : 240;
  return w;
}

}  // namespace

QStringList StartSummary(const Game& g) {
  const GameState& s = g.st;
  const WindowModel* m = g.main;
  // No main window or no slot in 1..8 gives an empty list, which okw shows as no label.
  if (!m || s.selectedSlot < 1 || s.selectedSlot > 8) return {};
  const bool saved = s.slotNames(s.selectedSlot) != kEmptySlot;
  const Control* box = m->find(QStringLiteral("Text1"));
  // A saved game goes on under its own name, whatever was typed.
  const QString name = saved ? s.slotNames(s.selectedSlot) : box ? box->caption.trimmed() : QString();
  const Control* hard = m->find(QStringLiteral("Option1"));
  const Control* middle = m->find(QStringLiteral("Option2"));
  // If neither Option1 nor Option2 is checked, the level reads as the lowest.
  const QString level = hard && hard->checked ? QStringLiteral("上級") : middle && middle->checked ? QStringLiteral("中級") : QStringLiteral("初級");
  const Control* slider = m->find(QStringLiteral("HScroll1"));
  // Adds the slot number to the full-width digit zero, so slot 3 prints as "３".
  return {QStringLiteral("冒険の書%1：%2").arg(QChar(char16_t(0xFF10 + s.selectedSlot)))
              .arg(saved ? QStringLiteral("続きから") : QStringLiteral("新しい冒険")),
          QStringLiteral("主人公：") + name, QStringLiteral("問題のレベル：") + level,
          QStringLiteral("問題の出題数：") + frequencyWord(slider ? slider->value : 5)};
}

OkWindowModel::OkWindowModel(Game& g) : WindowModel(QStringLiteral("okw")), g_(g) {
  caption = QStringLiteral("確認");
  backColor = 0x808000;
  // What OK starts, above the buttons; the window grows by the label.
  const QStringList lines = StartSummary(g);
  int labelWidth = 0;
  for (const QString& l : lines) labelWidth = qMax(labelWidth, textTwips(l) + 120);
  // Four lines give a 1260-twip label and move the buttons 1380 down, for a height of 2925.
  const int labelHeight = lines.isEmpty() ? 0 : int(lines.size()) * 300 + 60;
  const int below = lines.isEmpty() ? 0 : labelHeight + 120;
  width = qMax(1110, labelWidth + 240), height = 1545 + below;
  // Centre of the main window, moved 550 twips up and 1100 twips right.
  const WindowModel* m = g.main;
  if (m) {
    // Without a main window, okw keeps left and top at 0.
    left = m->left + (m->width - width) / 2 + 1100;
    top = m->top + (m->height - height) / 2 - 550;
  }
  Control summary = MakeControl("Label1", ControlKind::Label, 120, 120, width - 240, labelHeight);
  summary.caption = lines.join(u'\n');
  summary.wordWrap = true;
  summary.backColor = 0x808000;
  summary.foreColor = 0xFFFFFF;
  // An empty summary hides the label, and the buttons keep their base places.
  summary.visible = !lines.isEmpty();
  add(summary);
  Control ok = button("Command1", "ＯＫ", 120, 120 + below, 735, 375);
  ok.backColor = 0x808080;
  ok.fontSize = 11.25;
  ok.isDefault = true;
  add(ok);
  Control cancel = button("Command2", "ｷｬﾝｾﾙ", 120, 600 + below, 735, 375);
  cancel.fontSize = 9.75;
  add(cancel);
  focus = QStringLiteral("Command1");
}

void OkWindowModel::onClick(const QString& control, int index) {
  (void)index;
  if (control == QLatin1String("Command1")) {
    StartGame(g_);
    // StartGame may return without starting (no name or slot); okw closes either way unless it was
    // closed meanwhile.
    if (!closed) close();
  } else if (control == QLatin1String("Command2")) {
    CancelStart(g_);
    close();
  }
}

void CancelStart(Game& g) {
  WindowModel& m = *g.main;
  const int slot = g.st.selectedSlot;
  // The range check keeps the list index 0..7; it undoes the name confirmName wrote into the line.
  if (slot >= 1 && slot <= 8) m.ctrl(QStringLiteral("List1")).items[slot - 1] = g.st.slotNames(slot);
  m.ctrl(QStringLiteral("Text1")).caption.clear();
  m.ctrl(QStringLiteral("Text1")).selectAll = false;
  m.ctrl(QStringLiteral("ok")).visible = false;
  m.focus = QStringLiteral("List1");
  m.notify();
}

void StartGame(Game& g) {
  GameState& s = g.st;
  WindowModel& m = *g.main;
  const QString typed = m.ctrl(QStringLiteral("Text1")).caption;
  // The same guard as confirmName, so nothing starts without a name and a slot.
  if (typed.isEmpty() || typed == kEmptySlot || s.selectedSlot <= 0) return;
  s.heroName = typed;
  const int level = m.ctrl(QStringLiteral("Option1")).checked ? 3 : m.ctrl(QStringLiteral("Option2")).checked ? 2 : 1;
  // The slider value v gives (10 - v)·2 + 10: 1 gives 28, 5 gives 20 and 9 gives 12, so a higher
  // frequency means a shorter period.
  s.encounterPeriod = static_cast<int16>((10 - m.ctrl(QStringLiteral("HScroll1")).value) * 2 + 10);
  g.playedLevel = level;
  g.playedFrequency = m.ctrl(QStringLiteral("HScroll1")).value;
  // A saved slot is loaded by its number; "0" stands for a new game.
  const QString n = s.slotNames(s.selectedSlot) != kEmptySlot ? NumberText(s.selectedSlot) : QStringLiteral("0");
  const QString savedName = LoadSlot(g, n);
  // A saved game keeps its stored hero name over the typed one; a new game is noted for its slot
  // instead.
  if (n != QLatin1String("0")) s.heroName = savedName;
  else NoteNewGame(g, s.selectedSlot);
  StartPlayClock(g, s.selectedSlot, n == QLatin1String("0"));
  // The level picks the problem folder, e.g. level 2 gives "MON32/" under appDir.
  s.problemDir = gamefiles::resolve(s.appDir, QStringLiteral("MON3") + QString::number(level)) + u'/';
  s.savedGold = s.heroGold;
  for (const char* c : kTitleControls) m.ctrl(QString::fromLatin1(c)).visible = false;
  m.notify();
  // The picture sheets load only once, on the first game start, so the title screen never waits
  // for them.
  if (g.sheets.tiles.isNull()) LoadSheets(g);
  EnterFirstMap(g);
}
