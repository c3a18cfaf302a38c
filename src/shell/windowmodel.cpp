/*
 * Keeps each window's controls and timers in vectors and looks them up by name with a linear
 * search, returning the first match. Changes reach the view only through notify and canvasChanged,
 * which call the callbacks set by the view; with none set they do nothing. ctrl throws for a name
 * that is not there, while find returns null.
 */
#include "shell/windowmodel.h"

#include <stdexcept>

std::function<void(int)> WindowModel::closeHandler;

void WindowModel::onCloseRequest(int mode) {
  if (closeHandler) closeHandler(mode);
}

// The low byte is red and the third byte is blue, e.g. 0x0000FF gives pure red.
QColor vbColor(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

Control MakeControl(const char* name, ControlKind kind, int left, int top, int width, int height) {
  Control c;
  c.name = QString::fromLatin1(name);
  c.kind = kind;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  return c;
}

// The returned reference lasts only until the next add, since push_back may move the vector's
// elements.
Control& WindowModel::add(Control c) {
  controls_.push_back(std::move(c));
  return controls_.back();
}

Control* WindowModel::find(const QString& name) {
  for (auto& c : controls_)
    if (c.name == name) return &c;
  return nullptr;
}

const Control* WindowModel::find(const QString& name) const {
  for (const auto& c : controls_)
    if (c.name == name) return &c;
  return nullptr;
}

Control& WindowModel::ctrl(const QString& name) {
  Control* c = find(name);
  if (!c) throw std::logic_error(("no control " + name_ + "." + name).toStdString());
  return *c;
}

TimerSpec* WindowModel::timer(const QString& name) {
  for (auto& t : timers_)
    if (t.name == name) return &t;
  return nullptr;
}

void WindowModel::setTimerEnabled(const QString& name, bool on) {
  TimerSpec* t = timer(name);
  if (!t) return;
  // The generation rises only when a stopped timer is started, not when an enabled one is enabled
  // again.
  if (on && !t->enabled) ++t->generation;
  t->enabled = on;
  notify();
}

// The base accepts every edit and stores it as the caption.
bool WindowModel::onTextEdited(const QString& control, const QString& text) {
  if (Control* c = find(control)) c->caption = text;
  return true;
}

void WindowModel::onScroll(const QString& control, int value) {
  if (Control* c = find(control)) c->value = value;
}

void WindowModel::notify() {
  if (onChanged) onChanged();
}

void WindowModel::canvasChanged(const QString& control) {
  if (onCanvasChanged) onCanvasChanged(control);
}

// Sets the flag and tells the view; the model itself stays alive.
void WindowModel::close() {
  closed = true;
  notify();
}
