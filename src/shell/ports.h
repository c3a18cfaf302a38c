#pragma once
#include <QString>
#include <cstdint>
#include <random>

class WindowModel;

// Shows windows. The Qt adapter runs a view's modal loop; tests drive the model directly.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows `model` modally and returns once the model says it is closed.
  virtual void showModal(WindowModel& model) = 0;
  // A message box with one OK button; returns when it is dismissed.
  virtual void messageBox(const QString& title, const QString& text) = 0;
  // True when the main window is the active window of the program (no dialog over it and
  // not in the background).
  virtual bool mainWindowActive() const = 0;
};

// The help file: contents, a context page, and closing the viewer.
class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  virtual void contents() = 0;
  virtual void context(int id) = 0;
  virtual void quit() = 0;
  // Shows a page of the program's own (an HTML file, such as the learning report) in the
  // help window.
  virtual void page(const QString& htmlFile) { (void)htmlFile; }
};

// Uniform draws in [0, 1).
class Random {
 public:
  virtual ~Random() = default;
  virtual double next() = 0;
};

class SeededRandom : public Random {
 public:
  explicit SeededRandom(uint64_t seed) : gen_(seed) {}
  double next() override { return std::uniform_real_distribution<double>(0.0, 1.0)(gen_); }
  void reseed(uint64_t seed) { gen_.seed(seed); }

 private:
  std::mt19937_64 gen_;
};

// Shows what was drawn and waits one frame of a glide without taking user input.
class FramePause {
 public:
  virtual ~FramePause() = default;
  virtual void frame() = 0;
};

// Null adapters for tests and for the silent parts of the program.
class NoHelp : public HelpViewer {
 public:
  void contents() override {}
  void context(int) override {}
  void quit() override {}
};

class NoPause : public FramePause {
 public:
  void frame() override {}
};
