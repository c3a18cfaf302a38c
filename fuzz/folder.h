// A small, valid game folder for the harnesses, made once per process; a harness replaces one
// file with the fuzzed bytes and puts the valid one back afterwards. It lives in memory
// (/dev/shm) where there is one: the harnesses write files on every run and the game syncs.
#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>

#include "text/cp932.h"

class FuzzFolder {
 public:
  static FuzzFolder& get() {
    static FuzzFolder f;
    return f;
  }
  QString path() const { return dir_.path() + u'/'; }
  void putBytes(const QString& rel, const QByteArray& bytes) {
    QFile f(dir_.path() + u'/' + rel);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) f.write(bytes);
    written_.insert(rel, bytes);
  }
  // Text in UTF-8 with LF, stored as the game stores it.
  void put(const QString& rel, QString text) {
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    putBytes(rel, cp932::encode(text));
  }
  // Puts the valid file back; not written again when it is known to be there still.
  void restore(const QString& rel) {
    const auto w = written_.constFind(rel);
    if (w == written_.constEnd() || *w != valid_.value(rel)) putBytes(rel, valid_.value(rel));
  }
  // The game itself may have written the file since (a save): the next restore writes it.
  void changedByGame(const QString& rel) { written_.remove(rel); }

 private:
  FuzzFolder() : dir_(tempTemplate()) {
    for (const char* d : {"DATA3", "MAP3", "GRA3", "MON31", "MON32", "MON33", "MCI"}) QDir().mkpath(path() + QString::fromLatin1(d));
    auto keep = [&](const QString& rel, const QString& text) {
      put(rel, text);
      QFile f(path() + rel);
      if (f.open(QIODevice::ReadOnly)) valid_.insert(rel, f.readAll());
    };
    keep("DATA3/FOOD.DAT", QStringLiteral("\"みず\",2,5\n\"パン\",9,16\n"));
    keep("DATA3/ITEM.DAT", QStringLiteral("\"銀の鍵\"\n\"金の鍵\"\n"));
    QString levels, monsters, glyphs;
    for (int i = 1; i <= 51; ++i) levels += QStringLiteral("%1,%2\n").arg(20 + 2 * i).arg((i - 1) * 10);
    for (int k = 1; k <= 64; ++k) monsters += QStringLiteral("%1,%2\n").arg((k - 1) % 16).arg((k - 1) / 16);
    for (int k = 0; k <= 36; ++k) glyphs += QStringLiteral("%1,0\n").arg(k);
    keep("DATA3/LEVEL.DAT", levels);
    keep("GRA3/mapban.dat", QStringLiteral("1\n98\n"));
    keep("GRA3/mapxy.dat", QStringLiteral("0,0\n3,2\n"));
    keep("GRA3/ch1xy.dat", QStringLiteral("0,0\n1,0\n2,0\n3,0\n4,0\n5,0\n6,0\n7,0\n8,0\n9,0\n10,0\n11,0\n12,0\n13,0\n14,0\n15,0\n"));
    keep("GRA3/moncxy.dat", monsters);
    keep("GRA3/numxy.dat", glyphs);
    const QString slot = QStringLiteral("\"ゆうしゃ\",7,40,500,123,1,2\n\"301\",3,4,\"301\"\n2,0,0,0,0,0,0,0\n2,1,0,0,0,0,0,0\n21,0,23,0,0,0\n");
    keep("DATA3/SAVE0.DAT", slot);
    keep("DATA3/TAKARA0.DAT", QStringLiteral("1,100,0\n2,1,1\n3,2,-1\n"));
    for (int i = 1; i <= 8; ++i) {
      keep(QStringLiteral("DATA3/SAVE%1.DAT").arg(i), slot);
      keep(QStringLiteral("DATA3/TAKARA%1.DAT").arg(i), QStringLiteral("1,100,-1\n"));
    }
    QString map = QStringLiteral("0,0,0,0\n\"マップ\"\n0,0\n1,\"1\",\"1\",\"1\",\"1\"\n");
    for (int r = 0; r < 12; ++r) map += QStringLiteral("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,98\n");
    for (int w = 0; w < 4; ++w) map += QStringLiteral("0,0,0,0,0\n");
    for (int c = 0; c < 6; ++c) map += QStringLiteral("0,0,0\n");
    const QString still = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
    map += QStringLiteral("\"0\",\"\",\"\"\n") + still + QStringLiteral("\"0\",0,0,0,0,0,0,0,0\n") + still;
    keep("MAP3/MAP301.DAT", map);
    // The sheets at the sizes the windows hold, and a help file: found where the game looks.
    const struct {
      const char* name;
      int w, h;
    } sheets[] = {{"tiles.png", 512, 128}, {"sprites.png", 512, 64}, {"masks.png", 512, 64},
                  {"monsters.png", 512, 128}, {"glyphs.png", 303, 19}};
    for (const auto& sheet : sheets) {
      QImage im(sheet.w, sheet.h, QImage::Format_RGB32);
      im.fill(0xFF000000u);
      im.save(path() + QStringLiteral("GRA3/") + QString::fromLatin1(sheet.name), "PNG");
    }
    putBytes(QStringLiteral("TALORIXHELP.HLP"), QByteArray());
  }
  static QString tempTemplate() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable()) return QStringLiteral("/dev/shm/talorix-fuzz-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/talorix-fuzz-XXXXXX");
  }
  QTemporaryDir dir_;
  QHash<QString, QByteArray> valid_;
  QHash<QString, QByteArray> written_;  // what this process last wrote to each file
};
