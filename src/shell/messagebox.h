#pragma once
#include "shell/windowmodel.h"

// A plain message box: a caption, a text and one OK button ("msgbox.OK" for scripts). Long
// lines (a fault with its file's path) wrap, at a folder separator or a blank where one is near.
class MessageBoxModel : public WindowModel {
 public:
  MessageBoxModel(const QString& title, const QString& text, const WindowModel* owner);
  void onClick(const QString& control, int index) override;
  // The text's lines cut into rows of at most maxHalves half-width characters (a full-width
  // character counts two).
  static QStringList WrapRows(const QString& text, int maxHalves);
};
