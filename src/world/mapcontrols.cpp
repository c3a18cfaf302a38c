/*
 * Builds and drives the map screen's controls on the main window. AddMapControls lays out the
 * hidden command buttons, the disabled arrow pictures, the map canvas with its line, the status
 * panel and a disabled Timer1. EnterFirstMap later loads the first map, shows and enables those
 * controls, draws, and starts the timer and the music. HandleMapClick sends clicks on the arrows
 * to MoveHero and clicks on the buttons to their commands. After every command, focus goes back to
 * button1.
 */
#include "world/mapcontrols.h"

#include "events/bag.h"
#include "events/door.h"
#include "events/treasure.h"
#include "media/sound.h"
#include "shell/game.h"
#include "shell/quit.h"
#include "shell/windowmodel.h"
#include "text/textutil.h"
#include "world/mapfile.h"
#include "world/mapstatus.h"
#include "world/render.h"
#include "world/step.h"

namespace {

constexpr int kOlive = 0x008080;
constexpr int kLightYellow = 0xC0FFFF;

Control make(const char* name, ControlKind kind, int left, int top, int width, int height) {
  return MakeControl(name, kind, left, top, width, height);
}

// Every button has the same height of 375 and the same font, and it starts hidden. EnterFirstMap
// shows the buttons once the first map is on screen.
void addButton(WindowModel& w, const char* name, const QString& caption, int left, int top, int width) {
  Control c = make(name, ControlKind::Button, left, top, width, 375);
  c.caption = caption;
  c.visible = false;
  c.fontName = QStringLiteral("ＭＳ Ｐゴシック");
  c.fontSize = 12;
  w.add(c);
}

// Each arrow shows arrow<n>.png at 495 by 495 and starts disabled. HandleMapClick ignores a click
// on an arrow that is disabled or hidden, and EnterFirstMap enables the arrows as its last step
// before music.
void addArrow(WindowModel& w, const char* name, int n, int left, int top) {
  Control c = make(name, ControlKind::Picture, left, top, 495, 495);
  c.enabled = false;
  c.imagePath = QStringLiteral("arrow%1.png").arg(n);
  w.add(c);
}

// Fill and border share one colour, so each bar draws as a solid strip around the status box.
void addFrameBar(WindowModel& w, const char* name, int left, int top, int width, int height) {
  Control c = make(name, ControlKind::Shape, left, top, width, height);
  c.filled = true;
  c.backColor = kOlive;
  c.borderColor = kOlive;
  w.add(c);
}

// All three labels share the same left edge, width and font and differ only in top.
// UpdateMapStatus finds them by name to fill their captions.
void addStatusLabel(WindowModel& w, const char* name, int top) {
  Control c = make(name, ControlKind::Label, 120, top, 3705, 285);
  c.backColor = kLightYellow;
  c.fontName = QStringLiteral("ＭＳ ゴシック");
  c.fontSize = 12;
  w.add(c);
}

// Does nothing without a main window. notify() lets the window pick up the new focus.
void focusArrows(Game& g) {
  if (!g.main) return;
  g.main->focus = QStringLiteral("button1");
  g.main->notify();
}

// A command that opens a window of its own: the map stands still meanwhile.
void windowCommand(Game& g, void (*open)(Game&)) {
  g.st.animationPaused = kTrue;
  g.st.commandBusy = 1;
  open(g);
  focusArrows(g);
  g.st.commandBusy = 0;
}

// A missing main window or a missing control is ignored without error.
void setShown(Game& g, const char* name, bool visible) {
  if (Control* c = g.main ? g.main->find(QString::fromLatin1(name)) : nullptr) c->visible = visible;
}

}  // namespace

void AddMapControls(WindowModel& rpgw, Game& g) {
  addButton(rpgw, "Command1", QStringLiteral("地図"), 7740, 5880, 795);
  addButton(rpgw, "Command2", QStringLiteral("食べ物"), 6720, 5880, 915);
  addButton(rpgw, "Command3", QStringLiteral("持ち物"), 6720, 6360, 915);
  addButton(rpgw, "Command4", QStringLiteral("紋章"), 5700, 6360, 915);
  addButton(rpgw, "Command5", QStringLiteral("調べる"), 5700, 5880, 915);
  addButton(rpgw, "Command6", QStringLiteral("終了"), 8640, 6360, 855);
  addArrow(rpgw, "button1", 1, 4020, 6120);
  addArrow(rpgw, "button2", 2, 5100, 6120);
  addArrow(rpgw, "button3", 3, 4560, 5820);
  addArrow(rpgw, "button4", 4, 4560, 6360);

  // The canvases must exist at full size before mapw takes pointers to them. mapw keeps pointers
  // into g.map, not copies, so g must outlive the window model's use of them.
  PrepareMapCanvas(g);
  Control map = make("mapw", ControlKind::Canvas, 0, 0, 9615, 5775);
  map.backColor = 0x800000;
  map.visible = false;
  map.screen = &g.map.screen;
  map.backing = &g.map.backing;
  rpgw.add(map);
  // Drawn on mapw, so it is seen only with it.
  Control line = make("Line1", ControlKind::Line, 0, 5760, 0, 0);
  line.x2 = 3960;
  line.y2 = 5760;
  line.borderColor = kOlive;
  line.visible = false;
  rpgw.add(line);

  Control box = make("Shape5", ControlKind::Shape, 120, 5880, 3735, 915);
  box.filled = true;
  box.backColor = kLightYellow;
  box.borderColor = 0xFFFFFF;
  rpgw.add(box);
  addFrameBar(rpgw, "Shape1", -240, 5760, 4215, 135);
  addFrameBar(rpgw, "Shape2", 0, 5760, 135, 1095);
  addFrameBar(rpgw, "Shape3", -240, 6780, 4215, 135);
  addFrameBar(rpgw, "Shape4", 3840, 5820, 135, 1035);
  addStatusLabel(rpgw, "Label1", 5910);
  addStatusLabel(rpgw, "Label2", 6210);
  addStatusLabel(rpgw, "Label4", 6510);

  // Timer1 is added only when the model has none of that name, so an existing timer spec is kept
  // as it is.
  if (!rpgw.timer(QStringLiteral("Timer1"))) {
    TimerSpec t;
    t.name = QStringLiteral("Timer1");
    t.interval = 1000;
    t.enabled = false;
    rpgw.timers().push_back(t);
  }
}

// A click on an arrow returns true even when the arrow is disabled or hidden, so that click is
// swallowed. kDirection pairs button1..button4 with 1, 2, 3, 0. In the order of render.cpp's
// directionStep these mean left, right, up and down, which matches the arrows' layout: button1 at
// 4020 and button2 at 5100 on one row, and button3 above button4.
bool HandleMapClick(Game& g, const QString& control) {
  static const char* const kArrows[4] = {"button1", "button2", "button3", "button4"};
  static const int kDirection[4] = {1, 2, 3, 0};
  for (int i = 0; i < 4; ++i) {
    if (control == QLatin1String(kArrows[i])) {
      const Control* c = g.main ? g.main->find(control) : nullptr;
      if (c && c->enabled && c->visible) MoveHero(g, kDirection[i]);
      return true;
    }
  }
  // The map command only pauses the animation and opens help context 1002. Unlike the other
  // commands, it does not set commandBusy.
  if (control == QLatin1String("Command1")) {
    g.st.animationPaused = kTrue;
    if (g.help) g.help->context(1002);
    focusArrows(g);
  } else if (control == QLatin1String("Command2")) {
    windowCommand(g, [](Game& game) { OpenFoodBag(game); });
  } else if (control == QLatin1String("Command3")) {
    windowCommand(g, [](Game& game) { OpenItemBag(game); });
  } else if (control == QLatin1String("Command4")) {
    windowCommand(g, OpenCrestWindow);
  } else if (control == QLatin1String("Command5")) {
    // Same steps as windowCommand, written out because ExamineHere is called directly.
    g.st.animationPaused = kTrue;
    g.st.commandBusy = 1;
    ExamineHere(g);
    focusArrows(g);
    g.st.commandBusy = 0;
  } else if (control == QLatin1String("Command6")) {
    QuitCommand(g);
    focusArrows(g);
  } else {
    // False lets the caller route the click to other handlers.
    return false;
  }
  return true;
}

// Unlike EnterMap, this does not call ResetMapState, so event steps and codes come from the loaded
// save until LoadMapFile replaces the codes.
void EnterFirstMap(Game& g) {
  GameState& st = g.st;
  LoadMapFile(g, st.mapId);
  // Home town and arrival cell; where the hero stands is checked before anything is shown.
  TakeArrival(g);
  // Throws DataError before any control is shown, so a save that puts the hero off the map leaves
  // the map screen hidden.
  RequireHeroOnMap(g);
  for (const char* name : {"Command1", "Command2", "Command3", "Command4", "Command5", "Command6", "mapw", "Line1"})
    setShown(g, name, true);
  // Marks the hero's cell, which LoadMapFile cleared. Event figures skip marked cells when drawn
  // and will not step onto them.
  st.heroGrid(st.heroCol, st.heroRow) = 1;
  UpdateCaption(g);
  RedrawMap(g);
  UpdateMapStatus(g);
  if (g.main) g.main->setTimerEnabled(QStringLiteral("Timer1"), true);
  // prev equals the current cell, so AnimateHeroStep measures the first move from here.
  st.prevCol = st.heroCol;
  st.prevRow = st.heroRow;
  for (const char* name : {"button1", "button2", "button3", "button4"})
    if (Control* c = g.main ? g.main->find(QString::fromLatin1(name)) : nullptr) c->enabled = true;
  focusArrows(g);
  StartGameMusic(g);
}
