#pragma once
#include "shell/windowmodel.h"

// A plain message box: a caption, a text and one OK button ("msgbox.OK" for scripts).
class MessageBoxModel : public WindowModel {
 public:
  MessageBoxModel(const QString& title, const QString& text, const WindowModel* owner);
  void onClick(const QString& control, int index) override;
};
