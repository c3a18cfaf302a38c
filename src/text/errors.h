#pragma once
#include <QString>
#include <stdexcept>

// A fault in a data file: which file, which line (1-based, 0 when unknown) and what is wrong.
class DataError : public std::runtime_error {
 public:
  DataError(QString file, int line, QString message)
      : std::runtime_error(message.toStdString()), file_(std::move(file)), line_(line), message_(std::move(message)) {}
  const QString& file() const { return file_; }
  int line() const { return line_; }
  const QString& message() const { return message_; }
  // "path:line: message", the form of --check and of standard error.
  QString toString() const {
    return line_ > 0 ? QStringLiteral("%1:%2: %3").arg(file_).arg(line_).arg(message_)
                     : QStringLiteral("%1: %2").arg(file_, message_);
  }

 private:
  QString file_;
  int line_;
  QString message_;
};
