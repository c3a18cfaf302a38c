#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

// A fault in a picture source, reported as "path:line: message".
struct ArtError : std::runtime_error {
  ArtError(const QString& file, int line, const QString& message)
      : std::runtime_error((file + u':' + QString::number(line) + QStringLiteral(": ") + message).toStdString()) {}
};

// The lines of one UTF-8 source, with the means to walk them and to blame a line.
class ArtFile {
 public:
  explicit ArtFile(const QString& path);  // throws ArtError when unreadable

  const QString& path() const { return path_; }
  bool atEnd() const { return next_ >= lines_.size(); }
  // The next line as it stands (grid rows: '#' is ink there, not a comment).
  QString rawLine();
  // The next line that says something: blank lines and "# ..." lines skipped, a trailing
  // " # comment" cut, blanks trimmed. Empty at the end of the file.
  QString statement();
  int line() const { return next_; }  // number of the line last taken, from 1
  [[noreturn]] void fail(const QString& message) const { throw ArtError(path_, next_, message); }

 private:
  QString path_;
  QStringList lines_;
  int next_ = 0;
};

// "#rrggbb" into a colour; fails on the file's current line otherwise.
unsigned parseColour(const ArtFile& f, const QString& text);
