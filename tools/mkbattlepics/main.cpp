// Draws the battle window's pictures from their text sources:
//   mkbattlepics SRC_DIR OUT_DIR        glyphs.png, monsters.png, hero.png and master.png into OUT_DIR
//   mkbattlepics --sample SRC_DIR FILE  a typeset test picture from the glyph sheet, enlarged
// SRC_DIR holds glyphs.art (the glyph sheet) and the other *.art files (palette, emblems, shapes,
// parts, monsters, portraits). A fault in a source is reported as path:line: message.
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <cstdio>
#include <cstring>

#include "artfile.h"
#include "glyphsheet.h"
#include "pixelart.h"

namespace {

void save(const QImage& img, const QString& path) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || !img.save(&f, "PNG") || !f.commit())
    throw ArtError(path, 0, QStringLiteral("cannot write"));
}

pixelart::Library readLibrary(const QDir& src) {
  pixelart::Library lib;
  for (const QString& name : src.entryList({QStringLiteral("*.art")}, QDir::Files, QDir::Name))
    if (name != QLatin1String("glyphs.art")) lib.read(src.filePath(name));
  return lib;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::strcmp(argv[1], "--sample") == 0) {
      const QDir src(QString::fromLocal8Bit(argv[2]));
      const QImage sheet = glyphsheet::build(src.filePath(QStringLiteral("glyphs.art")));
      save(glyphsheet::sample(sheet, 4), QString::fromLocal8Bit(argv[3]));
      return 0;
    }
    if (argc != 3) {
      std::fprintf(stderr, "usage: mkbattlepics SRC_DIR OUT_DIR\n       mkbattlepics --sample SRC_DIR FILE.png\n");
      return 2;
    }
    const QDir src(QString::fromLocal8Bit(argv[1]));
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    save(glyphsheet::build(src.filePath(QStringLiteral("glyphs.art"))), out + QStringLiteral("/glyphs.png"));
    const pixelart::Library lib = readLibrary(src);
    save(lib.monsterSheet(), out + QStringLiteral("/monsters.png"));
    save(lib.portrait(QStringLiteral("hero")), out + QStringLiteral("/hero.png"));
    save(lib.portrait(QStringLiteral("master")), out + QStringLiteral("/master.png"));
    return 0;
  } catch (const ArtError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
