#pragma once
#include <QPointer>
#include <QString>
#include <QUrl>

#include "shell/ports.h"

class QTextBrowser;

// A help page with its sizes ("11.5pt", "26px" in its style sheet and style attributes) turned
// into pixels times `scale` (points at 96 dots per inch).
QString ScaledHelpSizes(const QString& html, double scale);
class QWidget;
class QPushButton;

// The help file in a window of its own beside the game: opened at the contents or at a context
// page, left open while the player plays, reopened at the page asked for, closed on quit.
// The help file is one HTML page; a context number n is its anchor "ctx<n>".
class QtHelpViewer : public HelpViewer {
 public:
  // `beside`: the game's main window, which the help window opens next to (not over).
  explicit QtHelpViewer(QString helpFile, QWidget* beside = nullptr, int scale = 1);
  ~QtHelpViewer() override;

  void contents() override;
  // A context number the help file does not know opens the contents.
  void context(int id) override;
  void quit() override;
  // A page outside the help file (the learning report); the help's buttons lead back.
  void page(const QString& htmlFile) override;

  // The window, once it was opened (null before).
  QWidget* window() const { return window_; }
  QTextBrowser* browser() const { return browser_; }
  // The window a link to a picture (the large world map) opens, once opened.
  QWidget* pictureWindow() const { return picture_; }
  // The narrowest the window is made to stand beside the game, in pixels at scale 1: about
  // sixteen characters of the text to a line.
  static constexpr int kLeastWidth = 280;

 private:
  void open(const QString& anchor);
  void build();
  void place();
  bool load();
  bool hasAnchor(const QString& name) const;
  void showMissing(const QString& why);
  void follow(const QUrl& link);
  void showPicture(const QString& path);

  void zoom(int steps);
  void scalePictures();

  QString file_;
  QPointer<QWidget> beside_;
  int scale_;
  double textScale_ = scale_;  // the pages' sizes times this, in pixels
  QPointer<QWidget> window_;
  QPointer<QWidget> picture_;
  QTextBrowser* browser_ = nullptr;
  QPushButton* back_ = nullptr;
  QList<QPushButton*> pageButtons_;
  bool placed_ = false;
  bool loaded_ = false;
};
