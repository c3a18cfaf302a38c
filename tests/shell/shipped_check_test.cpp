// The shipped game folder checks clean, and a broken copy is named by file and line.
#include <gtest/gtest.h>

#include "shell/check.h"
#include "shell/game.h"
#include "shell/startup.h"
#include "support/fixture.h"
#include "text/cp932.h"
#include "world/mapcheck.h"

namespace {

QStringList checkFolder(const QString& dir) {
  CheckReport report;
  CheckShell(dir, report);
  Game g;
  SetDirectories(g, dir);
  CheckMaps(g.st.mapDir, report.faults);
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
    int line;  // 1-based line to break
    const char* fault;  // expected "FILE:LINE:" in the report
  } cases[] = {
      {"MAP3/MAP301.DAT", 7, "MAP301.DAT:7:"},  // a cell line with a comma missing
      {"DATA3/FOOD.DAT", 3, "FOOD.DAT:3:"},
      {"DATA3/SAVE0.DAT", 1, "SAVE0.DAT:1:"},
  };
  for (const Case& c : cases) {
    GameFolder f;
    QStringList lines = shippedLines(f, QString::fromLatin1(c.file));
    ASSERT_GT(lines.size(), c.line) << c.file;
    QString& l = lines[c.line - 1];
    const int comma = l.indexOf(u',');
    if (QString::fromLatin1(c.file).startsWith(QLatin1String("MAP3"))) {
      l.remove(comma, 1);
    } else {
      l.replace(comma + 1, 1, QStringLiteral("x"));  // a number field that is not a number
    }
    QString text = lines.join(u'\n');
    f.put(QString::fromLatin1(c.file), text);
    const QString report = checkFolder(f.path()).join(u'\n');
    EXPECT_TRUE(report.contains(QString::fromLatin1(c.fault))) << c.file << "\n" << qPrintable(report);
  }
}
