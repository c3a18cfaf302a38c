// The shipped game folder checks clean, and a broken copy is named by file and line.
#include <gtest/gtest.h>

#include "shell/check.h"
#include "support/fixture.h"
#include "text/cp932.h"

#include <QRegularExpression>

namespace {

QStringList checkFolder(const QString& dir) {
  CheckReport report;
  CheckGameFolder(dir, report);
  QStringList out;
  for (const DataError& e : report.faults) out << e.toString();
  return out;
}

// The shipped file's lines, decoded.
QStringList shippedLines(const GameFolder& f, const QString& rel) {
  return cp932::decode(f.read(rel)).split(QStringLiteral("\r\n"));
}

}  // namespace

TEST(ShippedFolder, ChecksClean) {
  GameFolder f;
  EXPECT_EQ(checkFolder(f.path()).join(u'\n'), QString());
}

TEST(ShippedFolder, BrokenCopiesNameFileAndLine) {
  struct Case {
    const char* file;
    int line;  // 1-based line to break; 0: the first numbers line of a problem bank
    const char* fault;  // expected "FILE:LINE:" in the report (LINE added for line 0)
  } cases[] = {
      {"MAP3/MAP301.DAT", 7, "MAP301.DAT:7:"},  // a cell line with a comma missing
      {"DATA3/FOOD.DAT", 3, "FOOD.DAT:3:"},
      {"DATA3/SAVE0.DAT", 1, "SAVE0.DAT:1:"},
      {"MON32/MON2.DAT", 0, "MON2.DAT:"},  // a problem bank with its numbers line broken
  };
  for (const Case& c : cases) {
    GameFolder f;
    QStringList lines = shippedLines(f, QString::fromLatin1(c.file));
    int line = c.line;
    QString fault = QString::fromLatin1(c.fault);
    if (line == 0) {
      const QRegularExpression numbers(QStringLiteral("^\\d+,\\d+,\\d+,\\d+$"));
      line = int(lines.indexOf(numbers)) + 1;
      ASSERT_GT(line, 0) << c.file;
      fault += QString::number(line) + u':';
    }
    ASSERT_GT(lines.size(), line) << c.file;
    QString& l = lines[line - 1];
    const int comma = l.indexOf(u',');
    if (QString::fromLatin1(c.file).startsWith(QLatin1String("MAP3"))) {
      l.remove(comma, 1);
    } else {
      l.replace(comma + 1, 1, QStringLiteral("x"));  // a number field that is not a number
    }
    QString text = lines.join(u'\n');
    f.put(QString::fromLatin1(c.file), text);
    const QString report = checkFolder(f.path()).join(u'\n');
    EXPECT_TRUE(report.contains(fault)) << c.file << "\n" << qPrintable(report);
  }
}
