#pragma once
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "shell/ports.h"
#include "shell/windowmodel.h"

// A Dialogs port for tests: each modal window shown runs the next queued action, which drives
// the model through its handlers (clicks, keys) until the model closes itself.
class ScriptedDialogs : public Dialogs {
 public:
  using Action = std::function<void(WindowModel&)>;
  void expect(Action a) { actions_.push_back(std::move(a)); }
  void showModal(WindowModel& m) override {
    shown.push_back(m.name());
    m.onShown();
    if (actions_.empty()) {
      unexpected.push_back(m.name());
      m.close();
      return;
    }
    Action a = std::move(actions_.front());
    actions_.pop_front();
    a(m);
    if (!m.closed) unclosed.push_back(m.name());
  }
  void messageBox(const QString& title, const QString& text) override { boxes.push_back(title + u'|' + text); }
  bool mainWindowActive() const override { return active; }

  std::vector<QString> shown, unexpected, unclosed, boxes;
  bool active = true;

 private:
  std::deque<Action> actions_;
};
