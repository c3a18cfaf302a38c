#pragma once
#include <QString>

// One command line of a script as read, before it meets the windows.
struct ScriptCommand {
  enum class Kind { Click, Type, Key, Close, Logout, Wait, Expect, Screenshot, Dump } kind = Kind::Wait;
  QString target;   // WINDOW or WINDOW.CONTROL as written
  QString window, control;
  QString arg;      // the rest after the target (type: text; key: key name; expect: text)
  int index = -1;   // click: list line from 0; -1 when none was given
  qint64 ms = 0;    // wait
  // "?click", "?type", "?key": done only when the window is open on top, the control can take
  // input and a clicked list has the line; otherwise skipped without a word (a script that
  // answers whatever a random encounter opens).
  bool optional = false;
};

// The longest single wait a script may ask for (one day of virtual time).
constexpr qint64 kLongestScriptWait = 24LL * 60 * 60 * 1000;

// Parses one command line (blanks around it already trimmed; not a comment). False with a
// message when the line is not a well-formed command.
bool ParseScriptLine(const QString& line, ScriptCommand* out, QString* error);
