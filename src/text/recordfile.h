#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

#include "text/errors.h"

// Reads the comma-delimited records of the data files, field by field.
//  - Blanks and line ends before a field are skipped.
//  - A text field that begins with a double quote runs to the next double quote; otherwise it
//    runs to the next comma or line end.
//  - A number runs to the next comma, blank or line end.
//  - The delimiter after a field is consumed with it.
// Every fault raises DataError naming the file and the line. A NUL or another control
// character (tab, CR and LF aside) or a byte that code page 932 cannot decode is a fault of
// the whole file, named at its line.
class TextRecordFile {
 public:
  // The largest data file read (bytes); a larger one is refused.
  static constexpr qint64 kLargestDataFile = 4 * 1024 * 1024;
  // Reads and decodes a whole file; a missing file is a DataError.
  static TextRecordFile open(const QString& path);
  // The same for gamefiles::resolve(dir, name), looking at the disk once less.
  static TextRecordFile openIn(const QString& dir, const QString& name);
  TextRecordFile(QString displayName, QString text);

  // True when nothing but one final line break is left.
  bool atEnd() const;
  // True when nothing at all is left (not even a line break).
  bool atVeryEnd() const { return pos_ >= text_.size(); }
  QString readText();
  int16_t readInt16();
  int32_t readInt32();
  // A whole line, without its line end and otherwise unchanged.
  QString readLine();
  // Ends a record: the fields read since the last call must fill exactly one line (nothing
  // after the last field but blanks and the line end, nothing before the first but blanks).
  void endRecord();
  // Line (1-based) at which the next read starts.
  int line() const { return line_; }
  const QString& name() const { return name_; }
  [[noreturn]] void fail(const QString& message) const;
  [[noreturn]] void failAt(int line, const QString& message) const;

 private:
  void skipBlanksAndLineEnds();
  void consumeDelimiter();
  QString readNumberText();
  long long readNumber(long long lo, long long hi);
  bool atLineEnd() const;
  void startField();

  QString name_;
  QString text_;
  int pos_ = 0;
  int line_ = 1;
  enum class Delimiter { None, Comma, LineEnd, End };
  Delimiter last_ = Delimiter::None;  // what ended the last field
  int recordLine_ = 0;                // line of the current record's first field (0: none yet)
  int fieldLine_ = 0;                 // line of the last field read
};

// Writes records: texts quoted, numbers plain, fields separated by single commas, CR LF.
class TextRecordWriter {
 public:
  TextRecordWriter& text(const QString& s);
  TextRecordWriter& number(long long n);
  TextRecordWriter& endRecord();
  // The records written so far, encoded in code page 932.
  QByteArray bytes() const;
  const QString& content() const { return out_; }

 private:
  QString out_;
  bool lineStart_ = true;
};
