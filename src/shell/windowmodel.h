#pragma once
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// A window as the rules see it: its caption, geometry and controls with everything a view
// shows, and handlers the view forwards events to. Views (Qt in the ui folder, or a test
// driver) show a model and call its handlers; models never know about widgets.
//
// Positions and sizes are in twips (15 to a pixel), colours as &H00BBGGRR values.

enum class ControlKind { Label, Button, Option, TextBox, List, HScroll, Picture, Canvas, Shape, Line, TextArea };

// A colour written as &H00BBGGRR.
QColor vbColor(unsigned bgr);

struct Control {
  QString name;
  ControlKind kind = ControlKind::Label;
  QString caption;  // label and button captions, a text box's text
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  bool enabled = true;
  int backColor = -1;  // &H00BBGGRR, -1 for the system colour
  int foreColor = -1;
  int borderColor = -1;  // shapes and lines
  int borderWidth = 1;
  bool filled = false;   // shapes: filled with backColor
  QString fontName = QStringLiteral("ＭＳ Ｐゴシック");
  double fontSize = 12;  // points
  bool bold = false;
  int align = 0;  // 0 left, 1 right, 2 centre
  bool wordWrap = false;  // labels: long captions wrap at the width
  QStringList items;  // list lines
  int listIndex = -1;
  int value = 0, minimum = 0, maximum = 0;  // slider
  bool checked = false;                     // option buttons
  int maxLength = 0;                        // text box, 0 none
  bool selectAll = false;                   // text box: its whole text selected, so typing replaces it
  bool fitText = false;                     // label: the font shrinks until the caption fits the width
  QString toolTip;                          // shown when the mouse rests on the control
  bool isDefault = false;                   // Enter presses it
  bool isCancel = false;
  // Canvas: the picture on screen now and the backing image a repaint shows.
  QImage* screen = nullptr;
  QImage* backing = nullptr;
  // Canvas: when set, the box's own picture at a window scale (drawn 1:1), in place of the
  // screen image times the scale.
  std::function<QImage(int scale)> picture;
  QString imagePath;   // Picture: an image file shown as it is
  QStringList rows;    // TextArea: printed rows
  int rowHeight = 0;   // TextArea: twips from row to row; 0 for the font size
  int x2 = 0, y2 = 0;  // Line: end point (left/top is the start)
};

// A control with its name, kind and place; the rest keeps the defaults above.
Control MakeControl(const char* name, ControlKind kind, int left, int top, int width, int height);

struct TimerSpec {
  QString name;
  int interval = 1000;  // ms
  bool enabled = false;
  int generation = 0;   // rises whenever the timer is (re)started
};

class WindowModel {
 public:
  explicit WindowModel(QString name) : name_(std::move(name)) {}
  virtual ~WindowModel() = default;
  WindowModel(const WindowModel&) = delete;
  WindowModel& operator=(const WindowModel&) = delete;

  const QString& name() const { return name_; }
  QString caption;
  int left = 0, top = 0, width = 0, height = 0;  // twips; left/top relative to the screen
  int backColor = -1;
  bool closed = false;
  bool hasCloseBox = false;
  QString focus;  // name of the control with the focus
  QString fontName = QStringLiteral("ＭＳ Ｐゴシック");
  double fontSize = 12;

  std::vector<Control>& controls() { return controls_; }
  const std::vector<Control>& controls() const { return controls_; }
  Control& add(Control c);
  Control* find(const QString& name);
  const Control* find(const QString& name) const;
  // The named control; a missing name is a programming fault and throws.
  Control& ctrl(const QString& name);

  std::vector<TimerSpec>& timers() { return timers_; }
  TimerSpec* timer(const QString& name);
  void setTimerEnabled(const QString& name, bool on);

  // Events forwarded by the view. Clicks name the control; list clicks carry the line.
  virtual void onClick(const QString& control, int index) { (void)control; (void)index; }
  // A text box's text as the player changed it; the model may refuse it (return false) and
  // then the view shows the model's text again.
  virtual bool onTextEdited(const QString& control, const QString& text);
  virtual void onScroll(const QString& control, int value);
  // Key preview: every key down reaches the window first. Return true to swallow it.
  virtual bool onKeyDown(int keyCode, int shift) { (void)keyCode; (void)shift; return false; }
  virtual void onKeyUp(int keyCode, int shift) { (void)keyCode; (void)shift; }
  // A typed character (after key down), for windows that take characters.
  virtual bool onKeyPress(QChar ch) { (void)ch; return false; }
  virtual void onTimer(const QString& timer) { (void)timer; }
  // The window is on top again and takes the keys: a window over it closed, or the player came
  // back to it from another window.
  virtual void onActivated() {}
  // The view was shown for the first time (load) and is about to become visible.
  virtual void onShown() {}
  // Close reasons as the window system gives them: 0 user, 1 program, 2 shutdown, 3 task list.
  // By default the shared close handling of every window (`closeHandler`) decides.
  virtual void onCloseRequest(int mode);
  // The close handling every window shares unless it has its own (set by the program).
  static std::function<void(int mode)> closeHandler;

  // Tells the view to show the model's state again.
  void notify();
  // Tells the view that a canvas changed; `full` when its whole picture should be shown now.
  void canvasChanged(const QString& control);
  void close();

  std::function<void()> onChanged;
  std::function<void(const QString&)> onCanvasChanged;

 private:
  QString name_;
  std::vector<Control> controls_;
  std::vector<TimerSpec> timers_;
};

// Twips to pixels at the design resolution.
constexpr int twipsToPx(int twips) { return twips / 15; }
