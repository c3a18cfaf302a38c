/*
 * Builds the quit windows and the command that opens them. QuitCommand either asks a yes-or-no
 * question through the message lines when endingMode is 1, or runs EndWindowModel modally. That
 * window's OK, depending on the checked option, saves and ends the program, saves and returns to
 * the game with a note, or ends without saving. ClickWindowModel is a one-button confirmation that
 * only closes itself. UnloadAllOnClose is the close handler these windows and the notebook share.
 */
#include "shell/quit.h"

#include <QDir>

#include "media/sound.h"
#include "events/message.h"
#include "shell/game.h"
#include "shell/playtime.h"
#include "shell/savefile.h"
#include "shell/slotchoice.h"
#include "text/textutil.h"

namespace {

// The three options share left, width and height in twips and differ only in top.
Control option(const char* name, const char* caption, int top, bool checked) {
  Control c = MakeControl(name, ControlKind::Option, 120, top, 1815, 375);
  c.caption = QString::fromUtf8(caption);
  c.backColor = 0xC0C0C0;
  c.checked = checked;
  return c;
}

// Without an owner the window keeps the position WindowModel gave it.
void centreOver(WindowModel& w, const WindowModel* owner) {
  if (!owner) return;
  w.left = owner->left + (owner->width - w.width) / 2;
  w.top = owner->top + (owner->height - w.height) / 2;
}

// The help viewer and sound are closed before the quit callback; each step is skipped when its
// part is missing.
void endProgram(Game& g) {
  if (g.help) g.help->quit();
  CloseSound(g);
  if (g.quit) g.quit(0);
}

}  // namespace

EndWindowModel::EndWindowModel(Game& g) : WindowModel(QStringLiteral("endw")), g_(g) {
  caption = QStringLiteral("終了");
  backColor = 0xFF0000;
  width = 2070, height = 2400;
  centreOver(*this, g.main);
  add(option("Option1", "記録して終了", 120, true));
  add(option("Option2", "記録だけする", 720, false));
  add(option("Option3", "記録せず終了", 1320, false));
  Control ok;
  ok.name = QStringLiteral("Command1");
  ok.kind = ControlKind::Button;
  ok.caption = QStringLiteral("OK");
  ok.left = 120, ok.top = 1920, ok.width = 855, ok.height = 375;
  add(ok);
  Control cancel = ok;
  cancel.name = QStringLiteral("Command2");
  cancel.caption = QStringLiteral("ｷｬﾝｾﾙ");
  cancel.left = 1080;
  cancel.fontSize = 11.25;
  add(cancel);
  focus = QStringLiteral("Command1");
}

void EndWindowModel::onClick(const QString& control, int index) {
  (void)index;
  // Options act as one group: the clicked one is checked and the other two cleared.
  if (control.startsWith(QLatin1String("Option"))) {
    for (const char* o : {"Option1", "Option2", "Option3"}) ctrl(QString::fromLatin1(o)).checked = control == QLatin1String(o);
    notify();
    return;
  }
  if (control == QLatin1String("Command2")) {
    close();
    return;
  }
  // Any control other than OK does nothing here.
  if (control != QLatin1String("Command1")) return;
  GameState& s = g_.st;
  const QString slotText = NumberText(s.selectedSlot);
  QString why;
  if (ctrl(QStringLiteral("Option1")).checked) {
    if (!SaveGame(g_, slotText, &why)) {
      // Nothing is lost: the old record stays, and the game goes on so the player can retry.
      g_.dialogs->messageBox(QStringLiteral("終了"), QStringLiteral("記録できませんでした。\n") + why);
      return;
    }
    // The slot choice and play time are kept only after the save has succeeded.
    RememberSlotChoice(g_);
    SavePlayTime(g_, s.selectedSlot);  // the slot is saved; its play time only tells the ending
    endProgram(g_);
  } else if (ctrl(QStringLiteral("Option2")).checked) {
    // heroGold is copied to savedGold before saving so the record holds it; on failure the old
    // value is put back, matching the file still on disk.
    const int32 before = s.savedGold;
    s.savedGold = s.heroGold;
    if (!SaveGame(g_, slotText, &why)) {
      s.savedGold = before;
      g_.dialogs->messageBox(QStringLiteral("終了"), QStringLiteral("記録できませんでした。\n") + why);
      return;
    }
    SavePlayTime(g_, s.selectedSlot);
    // The slot's name in the list follows the hero only for slots 1..8.
    if (s.selectedSlot >= 1 && s.selectedSlot <= 8) s.slotNames(s.selectedSlot) = s.heroName;
    RememberSlotChoice(g_);
    // QuitCommand shows this note once the modal window has returned.
    savedNote = SavedMessage(g_, slotText);
    close();
  } else {
    // The third option ends at once, without saving.
    endProgram(g_);
  }
}

QString SavedMessage(Game& g, const QString& slotText) {
  QString book;
  // ASCII digits become full-width ones by offset from U+FF10, so slot "3" reads as ３.
  for (QChar c : slotText) book += c.isDigit() ? QChar(char16_t(0xFF10 + c.digitValue())) : c;
  QString text = QStringLiteral("%1の冒険を、冒険の書%2に記録しました。").arg(g.st.heroName.trimmed(), book);
  // The folder is added only the first time in a run.
  if (!g.savedFolderTold) {
    // Where the books are, once in a run: a long path in lines the box can show.
    g.savedFolderTold = true;
    text += QStringLiteral("\n冒険の書のある場所：");
    const QString folder = QDir::toNativeSeparators(SlotFolder(g.st, slotText));
    // The path is cut every 44 characters: a 100-character path gives lines of 44, 44 and 12.
    for (int i = 0; i < folder.size(); i += 44) text += u'\n' + folder.mid(i, 44);
  }
  return text;
}

void EndWindowModel::onCloseRequest(int mode) { UnloadAllOnClose(g_, mode); }

ClickWindowModel::ClickWindowModel(Game& g) : WindowModel(QStringLiteral("clickw")), g_(g) {
  caption = QStringLiteral("確認");
  backColor = 0x800000;
  width = 1100, height = 1065;
  centreOver(*this, g.main);
  Control ok;
  ok.name = QStringLiteral("Command1");
  ok.kind = ControlKind::Button;
  ok.caption = QStringLiteral("OK");
  ok.left = 120, ok.top = 120, ok.width = 735, ok.height = 375;
  ok.isDefault = true;
  add(ok);
  focus = QStringLiteral("Command1");
}

void ClickWindowModel::onClick(const QString& control, int index) {
  (void)index;
  if (control == QLatin1String("Command1")) close();
}

void ClickWindowModel::onCloseRequest(int mode) { UnloadAllOnClose(g_, mode); }

void QuitCommand(Game& g, bool fromButton) {
  GameState& s = g.st;
  // Animation is paused and a command marked busy while the question or window is up; only
  // commandBusy is reset at the end.
  s.animationPaused = kTrue;
  s.commandBusy = 1;
  if (s.endingMode == 1) {
    s.MessageLines(1) = QStringLiteral("お疲れさまでしたこれでゲームを終了しますか？");
    s.MessageLines(9) = QStringLiteral("それでは終了します。");
    s.MessageLines(10) = QStringLiteral("それではもうしばらくお楽しみください。");
    AskYesNo(g, 1, QString(), true);
  } else {
    EndWindowModel endw(g);
    g.dialogs->showModal(endw);
    // "記録だけする" says that it saved, over the map the player goes back to.
    if (!endw.savedNote.isEmpty()) g.dialogs->messageBox(QStringLiteral("記録"), endw.savedNote);
  }
  // When called from the main window's button, focus goes back to button1.
  if (fromButton && g.main) {
    g.main->focus = QStringLiteral("button1");
    g.main->notify();
  }
  s.commandBusy = 0;
}

void UnloadAllOnClose(Game& g, int mode) {
  // Other close modes are ignored and the program keeps running.
  if (mode != 0 && mode != 3) return;
  if (g.quit) g.quit(0);
}
