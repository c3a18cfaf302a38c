#include "shell/messagebox.h"

#include <QStringList>

MessageBoxModel::MessageBoxModel(const QString& title, const QString& text, const WindowModel* owner)
    : WindowModel(QStringLiteral("msgbox")) {
  caption = title;
  backColor = 0xF0F0F0;
  const QStringList lines = text.split(u'\n');
  int longest = 8;
  for (const QString& l : lines) longest = qMax(longest, int(l.size()));
  width = qMin(9000, 480 + longest * 240);
  height = 1500 + int(lines.size()) * 300;
  if (owner) {
    left = owner->left + (owner->width - width) / 2;
    top = owner->top + (owner->height - height) / 2;
  }
  Control t;
  t.name = QStringLiteral("mado");
  t.kind = ControlKind::TextArea;
  t.left = 240, t.top = 240, t.width = width - 480, t.height = int(lines.size()) * 300 + 60;
  t.rows = lines;
  t.rowHeight = 300;
  t.backColor = 0xF0F0F0;
  t.fontSize = 10.5;
  add(t);
  Control ok;
  ok.name = QStringLiteral("OK");
  ok.kind = ControlKind::Button;
  ok.caption = QStringLiteral("OK");
  ok.width = 1200, ok.height = 375;
  ok.left = (width - ok.width) / 2;
  ok.top = height - 375 - 300;
  ok.isDefault = true;
  ok.fontSize = 10.5;
  add(ok);
  focus = QStringLiteral("OK");
}

void MessageBoxModel::onClick(const QString& control, int) {
  if (control == QLatin1String("OK")) close();
}
