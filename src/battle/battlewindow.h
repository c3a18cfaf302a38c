#pragma once
#include <QImage>
#include <QStringList>

#include "shell/windowmodel.h"

struct Game;

// One button of the keypad: its name, caption and the glyph code it types ('\0' for enter).
struct KeypadKey {
  const char* name;
  const char* caption;
  char16_t code;
  int left, top, width, height;
};
// The 33 buttons in the order of their rows, enter among them.
const KeypadKey* KeypadKeys(int* count);
// The keyboard keys that do what button `k` does, as its tooltip names them ("j または ^").
QString KeyboardKeys(const KeypadKey& k);

// The code a typed character stands for: full-width forms and the characters a Japanese input
// method gives for the keys (０..９, ＋, －, ー, 、, 。, ｘ ...) become the half-width codes of
// the keypad, ^ the power j and { the system bracket [ (as the buttons show them); any other
// character is returned unchanged.
QChar HalfWidthCode(QChar ch);

// The battle window pracw: problem, answer box, keypad, commands, clock and status. It stays
// open from StartBattle until EndBattle closes it; the battle's procedures drive it.
class BattleWindowModel : public WindowModel {
 public:
  static constexpr int kWidth = 9000, kHeight = 7065;

  explicit BattleWindowModel(Game& g);
  ~BattleWindowModel() override;

  // Against the main window's top right corner.
  void place();
  // Keypad buttons on or off; answer entry (key preview) follows them.
  void setKeypadEnabled(bool on);
  bool answerEntry() const { return answerEntry_; }
  // Shows the hero's portrait and the problem's parts as the shared canvases hold them.
  void showProblemControls();

  // While an event is handled the view is told of changes once, at its end, or earlier with
  // showNow() (before a window opens over this one): one turn changes many controls.
  class HeldUpdates {
   public:
    explicit HeldUpdates(BattleWindowModel& w);
    ~HeldUpdates();
    HeldUpdates(const HeldUpdates&) = delete;
    HeldUpdates& operator=(const HeldUpdates&) = delete;

   private:
    BattleWindowModel& w_;
  };
  void showNow();

  void onClick(const QString& control, int index) override;
  bool onKeyDown(int keyCode, int shift) override;
  bool onKeyPress(QChar ch) override;
  void onTimer(const QString& timer) override;
  void onShown() override;
  void onCloseRequest(int mode) override;

 private:
  Game& g_;
  QImage portrait_;  // sp: the hero on cyan
  bool answerEntry_ = false;
  int held_ = 0;
  bool changed_ = false;
  std::function<void()> viewChanged_;
};

// The defeat window deadw: the hero's portrait on red, the defeat line and "Push".
class DeadWindowModel : public WindowModel {
 public:
  DeadWindowModel(Game& g, const WindowModel* over);
  void onClick(const QString& control, int index) override;
  void onCloseRequest(int mode) override;

 private:
  Game& g_;
  QImage portrait_;
};

// The hero's 32 x 32 portrait on a 33 x 33 picture of colour `bgr` (&H00BBGGRR).
QImage HeroPortrait(const Game& g, unsigned bgr);
