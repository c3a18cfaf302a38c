#pragma once
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "text/cp932.h"

// A game folder for a test: a copy of the built game folder's data (or nothing), with files
// replaced, added or removed. Text given here is UTF-8 with LF and is stored as the game
// stores it: code page 932 with CR LF.
class GameFolder {
 public:
  explicit GameFolder(bool fromBuiltGame = true) {
    if (fromBuiltGame) copyTree(QStringLiteral(TALORIX_GAME_DIR), dir_.path());
  }
  QString path() const { return dir_.path() + u'/'; }
  // Writes `text` to the relative path; a null QString removes the file.
  void put(const QString& rel, const QString& text) {
    const QString p = dir_.path() + u'/' + rel;
    if (text.isNull()) {
      QFile::remove(p);
      return;
    }
    QDir().mkpath(p.section(u'/', 0, -2));
    QString crlf = text;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QFile f(p);
    if (f.open(QIODevice::WriteOnly)) f.write(cp932::encode(crlf));
  }
  QByteArray read(const QString& rel) const {
    QFile f(dir_.path() + u'/' + rel);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

 private:
  static void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString src = it.next();
      const QString rel = QDir(from).relativeFilePath(src);
      if (rel == QLatin1String("talorix") || rel.endsWith(QLatin1String(".wav"))) continue;
      QDir().mkpath(QFileInfo(to + u'/' + rel).path());
      QFile::copy(src, to + u'/' + rel);
    }
  }
  QTemporaryDir dir_;
};
