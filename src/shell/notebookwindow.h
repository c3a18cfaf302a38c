#pragma once
#include <QImage>
#include <memory>
#include <vector>

#include "shell/notebook.h"
#include "shell/windowmodel.h"

struct Game;

// The review notebook window notew ("ふりかえりノート"): the missed problems of the slot on the
// left, the chosen one on the right as the battle showed it, with the pupil's last answer, the
// right answer and the explanation. "もう一度解く" hides the answer and opens an answer box
// with the keypad, without clock or hit points; a right answer marks the problem 復習ずみ.
// Modal; no close box (a close from outside ends the program, as for every window).
class NotebookWindow : public WindowModel {
 public:
  static constexpr int kWidth = 9840, kHeight = 7260;

  explicit NotebookWindow(Game& g);
  ~NotebookWindow() override;

  // Shows entry i (0 the newest) on the right.
  void select(int i);
  bool retrying() const { return retry_; }
  const std::vector<notebook::Entry>& entries() const { return entries_; }

  void onClick(const QString& control, int index) override;
  bool onKeyDown(int keyCode, int shift) override;
  bool onKeyPress(QChar ch) override;
  void onCloseRequest(int mode) override;

 private:
  void fillList();
  void showReview();
  void startRetry();
  void stopRetry();
  void judge();
  void type(QChar code);
  void setShown(const std::vector<const char*>& names, bool on);

  Game& g_;
  QString notePath_;
  bool hasRecord_ = false;
  std::vector<notebook::Entry> entries_;
  std::vector<notebook::Review> reviews_;
  notebook::ProblemFiles files_;
  notebook::Painter painter_;
  int current_ = -1;
  bool retry_ = false;
  QImage mine_, right_, blank_;
};
