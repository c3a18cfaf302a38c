#include "shell/startup.h"

#include <QFile>
#include <QImageReader>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/check.h"

#include "shell/game.h"
#include "shell/savefile.h"
#include "text/gamefiles.h"
#include "text/recordfile.h"
#include "world/mapfile.h"

namespace {

TextRecordFile openTable(const QString& dir, const QString& name) {
  return TextRecordFile::openIn(dir, name);
}

// Reads records until the end of the file, one a line; `read(i)` reads record i. More than
// `last - first + 1` records is a fault.
template <class F>
int readRecords(TextRecordFile& f, int first, int last, F read) {
  int i = first - 1;
  while (!f.atEnd()) {
    ++i;
    if (i > last) f.fail(QStringLiteral("記録が多すぎます (最大 %1 件)").arg(last - first + 1));
    read(i);
    f.endRecord();
  }
  return i - first + 1;
}

// A picture sheet measured in cells: the picture's own size when it can be read, otherwise
// the size the window holds (then nothing is drawn from it, but the table is still checked).
struct SheetCells {
  QString name;
  int cols = 0, rows = 0;
};

// The size a PNG file's header gives (its first chunk), or an invalid size.
QSize pngSize(const QByteArray& native) {
  unsigned char h[24];
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return QSize();
  const ssize_t got = ::read(fd, h, sizeof h);
  ::close(fd);
  if (got != ssize_t(sizeof h) || std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0) return QSize();
  auto be32 = [&](int at) { return (quint32(h[at]) << 24) | (quint32(h[at + 1]) << 16) | (quint32(h[at + 2]) << 8) | h[at + 3]; };
  const quint32 w = be32(16), hgt = be32(20);
  return w > 0 && hgt > 0 && w < 100000 && hgt < 100000 ? QSize(int(w), int(hgt)) : QSize();
}

SheetCells sheetCells(const QString& dir, const char* name, QSize held, int cellW, int cellH) {
  // The name as spelt first; the folder is searched for it only when that is missing.
  QString path = dir + QString::fromLatin1(name);
  QSize size = held;
  QByteArray native = QFile::encodeName(path);
  struct stat info;
  bool found = ::stat(native.constData(), &info) == 0;
  if (!found && errno == ENOENT) {
    path = gamefiles::resolve(dir, QString::fromLatin1(name));
    native = QFile::encodeName(path);
    found = ::stat(native.constData(), &info) == 0;
  }
  if (found && S_ISREG(info.st_mode)) {
    // The header alone, without asking the image plugins which format the file is.
    QSize own = pngSize(native);
    if (!own.isValid()) own = QImageReader(path).size();
    if (own.isValid()) size = own;
  }
  return {QString::fromLatin1(name), size.width() / cellW, size.height() / cellH};
}

// Every cell a coordinate table names lies whole inside its sheet, so no copy reads outside it.
void requireCell(TextRecordFile& f, int line, long long col, long long row, const SheetCells& sheet) {
  if (col < 0 || row < 0 || col >= sheet.cols || row >= sheet.rows)
    f.failAt(line, QStringLiteral("マス (%1, %2) が絵 %3 (%4 × %5 マス、0 から数えます) の外です")
                       .arg(col).arg(row).arg(sheet.name).arg(sheet.cols).arg(sheet.rows));
}

// Records a table must hold (glyphs the engine draws, a monster for every MON file number).
void requireRecords(TextRecordFile& f, int count, int needed, const QString& what) {
  if (count < needed)
    f.fail(QStringLiteral("記録が %1 件しかありません (%2 の %3 件が必要です)").arg(count).arg(what).arg(needed));
}

}  // namespace

void SetDirectories(Game& g, const QString& programFolder) {
  GameState& s = g.st;
  s.appDir = programFolder;
  if (!s.appDir.endsWith(u'/')) s.appDir += u'/';
  s.dataDir = gamefiles::resolve(s.appDir, QStringLiteral("DATA3")) + u'/';
  s.saveDir = s.dataDir;
  s.mapDir = gamefiles::resolve(s.appDir, QStringLiteral("MAP3")) + u'/';
  s.problemDir = s.appDir + QStringLiteral("MON3/");
  s.graphicsDir = gamefiles::resolve(s.appDir, QStringLiteral("GRA3")) + u'/';
  s.soundDir = gamefiles::resolve(s.appDir, QStringLiteral("MCI")) + u'/';
  s.helpFile = gamefiles::resolve(s.appDir, QStringLiteral("TALORIXHELP.HLP"));
}

void LoadStaticData(Game& g, CheckReport* report) {
  GameState& s = g.st;
  // Each table on its own: with a report, a fault is recorded and the next table still read.
  auto table = [&](const std::function<void()>& read) {
    if (report) report->guard(read);
    else read();
  };
  table([&] {
    auto f = openTable(s.dataDir, QStringLiteral("FOOD.DAT"));
    readRecords(f, 1, 31, [&](int i) {
      const int line = f.line();
      s.foodNames(i) = f.readText();
      s.foodPrices(i) = f.readInt16();
      s.foodRecovery(i) = f.readInt16();
      if (s.foodPrices(i) < 0 || s.foodRecovery(i) < 0)
        f.failAt(line, QStringLiteral("値段 %1 と回復する体力 %2 に負の数があります").arg(s.foodPrices(i)).arg(s.foodRecovery(i)));
    });
  });
  table([&] {
    auto f = openTable(s.dataDir, QStringLiteral("ITEM.DAT"));
    readRecords(f, 1, 31, [&](int i) { s.itemNames(i) = f.readText(); });
  });
  table([&] {
    auto f = openTable(s.dataDir, QStringLiteral("LEVEL.DAT"));
    readRecords(f, 1, 51, [&](int i) {
      s.levelMaxHp(i) = f.readInt16();
      s.levelExp(i) = f.readInt32();
    });
  });
  // The sheets as the windows hold them: tiles 32 x 32, figures and masks 32 x 32, glyphs 8 x 16.
  const SheetCells tileSheet = sheetCells(s.graphicsDir, "tiles.png", {512, 128}, 32, 32);
  const SheetCells spriteSheet = sheetCells(s.graphicsDir, "sprites.png", {512, 64}, 32, 32);
  const SheetCells maskSheet = sheetCells(s.graphicsDir, "masks.png", {512, 64}, 32, 32);
  const SheetCells monsterSheet = sheetCells(s.graphicsDir, "monsters.png", {512, 128}, 32, 32);
  const SheetCells glyphSheet = sheetCells(s.graphicsDir, "glyphs.png", {303, 19}, 8, 16);
  int tiles = -1;  // records of mapban.dat; -1 while it could not be read
  table([&] {
    auto f = openTable(s.graphicsDir, QStringLiteral("mapban.dat"));
    tiles = readRecords(f, 1, 100, [&](int k) {
      const int line = f.line();
      const int16 t = f.readInt16();
      if (t < 0 || t > 120) f.failAt(line, QStringLiteral("タイル番号 %1 は 0..120 の外です").arg(t));
      s.tileNumbers(k) = t;
    });
  });
  table([&] {
    auto f = openTable(s.graphicsDir, QStringLiteral("mapxy.dat"));
    // One record per tile of mapban.dat; without that table only the format is checked here.
    const int n = readRecords(f, 1, tiles >= 0 ? tiles : 100, [&](int k) {
      const int line = f.line();
      const int16 col = f.readInt16();
      const int16 row = f.readInt16();
      requireCell(f, line, col, row, tileSheet);
      if (tiles >= 0) {
        s.tileSheetCol(s.tileNumbers(k)) = col;
        s.tileSheetRow(s.tileNumbers(k)) = row;
      }
    });
    if (tiles >= 0 && n < tiles)
      f.fail(QStringLiteral("記録が %1 件しかありません (mapban.dat のタイル %2 個に 1 件ずつ必要です)").arg(n).arg(tiles));
  });
  table([&] {
    auto f = openTable(s.graphicsDir, QStringLiteral("ch1xy.dat"));
    readRecords(f, 1, 50, [&](int k) {
      const int line = f.line();
      s.spriteSheetCol(k) = f.readInt16();
      s.spriteSheetRow(k) = f.readInt16();
      requireCell(f, line, s.spriteSheetCol(k), s.spriteSheetRow(k), spriteSheet);
      requireCell(f, line, s.spriteSheetCol(k), s.spriteSheetRow(k), maskSheet);
    });
  });
  table([&] {
    auto f = openTable(s.graphicsDir, QStringLiteral("moncxy.dat"));
    const int n = readRecords(f, 1, 65, [&](int k) {
      const int line = f.line();
      s.monsterSheetCol(k) = f.readInt32();
      s.monsterSheetRow(k) = f.readInt32();
      requireCell(f, line, s.monsterSheetCol(k), s.monsterSheetRow(k), monsterSheet);
    });
    requireRecords(f, n, 64, QStringLiteral("モンスターの番号 1..64"));
  });
  table([&] {
    auto f = openTable(s.graphicsDir, QStringLiteral("numxy.dat"));
    const int n = readRecords(f, 0, 40, [&](int k) {
      const int line = f.line();
      s.glyphSheetCol(k) = f.readInt32();
      s.glyphSheetRow(k) = f.readInt32();
      requireCell(f, line, s.glyphSheetCol(k), s.glyphSheetRow(k), glyphSheet);
    });
    requireRecords(f, n, 37, QStringLiteral("組版の文字 0..36"));
  });
}

void ReadSlotNames(Game& g) {
  GameState& s = g.st;
  for (int i = 1; i <= 8; ++i) {
    auto f = OpenSlotFile(s, QString::number(i), QStringLiteral("SAVE%1.DAT").arg(i));
    const QString name = f.readText();
    s.slotNames(i) = name.isEmpty() ? QStringLiteral("未登録") : name;
  }
}

void SeedProblemCursors(Game& g) {
  for (int i = 1; i <= 64; ++i) g.st.problemCursor(i) = static_cast<int16>(int(g.random->next() * 10));
}

void LoadSheets(Game& g) {
  const QString dir = g.st.graphicsDir;
  // Only regular files: a pipe or a device in their place would never end.
  auto picture = [&](const char* name) {
    const QString path = gamefiles::resolve(dir, QString::fromLatin1(name));
    return gamefiles::notARegularFile(path).isEmpty() ? QImage(path) : QImage();
  };
  auto load = [&](const char* name) {
    QImage img = picture(name);
    return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
  };
  g.sheets.tiles = load("tiles.png");
  g.sheets.sprites = load("sprites.png");
  g.sheets.masks = load("masks.png");
  g.sheets.monsters = load("monsters.png");
  g.sheets.glyphs = load("glyphs.png");
  g.sheets.hero = picture("hero.png");
  g.sheets.master = picture("master.png");
  g.sheets.crests = picture("crests.png");
}

void RunStartup(Game& g, const QString& programFolder, const QString& saveFolder) {
  SetDirectories(g, programFolder);
  if (!saveFolder.isEmpty()) g.st.saveDir = saveFolder;
  LoadStaticData(g);
  RecoverSaves(g.st.saveDir);
  ReadSlotNames(g);
  SeedProblemCursors(g);
  ResetMapState(g);
}
