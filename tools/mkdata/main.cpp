// Turns the UTF-8, LF text sources of content/ into the game folder's code page 932, CR LF files.
// Usage: mkdata [--force] SRC_ROOT DST_ROOT FOLDER...
// Save slots 1..8 are players' files: an existing one in the game folder is not overwritten
// unless --force is given (test fixtures).
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>

#include "text/cp932.h"

int main(int argc, char** argv) {
  const bool force = argc > 1 && QByteArray(argv[1]) == "--force";
  if (force) {
    --argc;
    ++argv;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: mkdata [--force] SRC_ROOT DST_ROOT FOLDER...\n");
    return 2;
  }
  const QString src = QString::fromLocal8Bit(argv[1]);
  const QString dst = QString::fromLocal8Bit(argv[2]);
  static const QRegularExpression slotFile(QStringLiteral("^(SAVE|TAKARA)[1-8]\\.DAT$"),
                                           QRegularExpression::CaseInsensitiveOption);
  int faults = 0;
  for (int a = 3; a < argc; ++a) {
    const QString folder = QString::fromLocal8Bit(argv[a]);
    QDir in(src + u'/' + folder);
    if (!in.exists()) continue;
    QDir().mkpath(dst + u'/' + folder);
    for (const QString& name : in.entryList(QDir::Files, QDir::Name)) {
      if (name.startsWith(u'.') || name.endsWith(QStringLiteral(".md"))) continue;
      const QString outPath = dst + u'/' + folder + u'/' + name;
      if (!force && slotFile.match(name).hasMatch() && QFile::exists(outPath)) continue;
      QFile f(in.filePath(name));
      if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", qPrintable(f.fileName()));
        ++faults;
        continue;
      }
      QString text = QString::fromUtf8(f.readAll());
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      const QStringList lines = text.split(u'\n');
      QString out;
      for (int i = 0; i < lines.size(); ++i) {
        if (i + 1 == lines.size() && lines[i].isEmpty()) break;  // the final line break
        bool ok = true;
        cp932::encode(lines[i], &ok);
        if (!ok) {
          std::fprintf(stderr, "%s:%d: character outside code page 932\n", qPrintable(f.fileName()), i + 1);
          ++faults;
        }
        out += lines[i] + QStringLiteral("\r\n");
      }
      QSaveFile o(outPath);
      if (!o.open(QIODevice::WriteOnly) || o.write(cp932::encode(out)) < 0 || !o.commit()) {
        std::fprintf(stderr, "%s: cannot write\n", qPrintable(outPath));
        ++faults;
      }
    }
  }
  return faults ? 1 : 0;
}
