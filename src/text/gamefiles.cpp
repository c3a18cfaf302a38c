#include "text/gamefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "text/errors.h"

namespace gamefiles {

QString resolve(const QString& dir, const QString& name) {
  const QString direct = dir + name;
  if (QFileInfo::exists(direct)) return direct;
  QString cur = dir;
  if (!cur.isEmpty() && !cur.endsWith(u'/')) cur += u'/';
  const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
  for (int i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    QString found;
    if (QFileInfo::exists(cur + part)) {
      found = part;
    } else {
      const QStringList entries = QDir(cur.isEmpty() ? QStringLiteral(".") : cur)
                                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
      for (const QString& e : entries) {
        if (e.compare(part, Qt::CaseInsensitive) == 0) {
          found = e;
          break;
        }
      }
    }
    if (found.isEmpty()) return direct;
    cur += found;
    if (i + 1 < parts.size()) cur += u'/';
  }
  if (name.endsWith(u'/')) cur += u'/';
  return cur;
}

bool exists(const QString& dir, const QString& name) { return QFileInfo::exists(resolve(dir, name)); }

QString notARegularFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() || info.isFile()) return QString();
  if (info.isDir()) return QStringLiteral("ファイルではなくフォルダです");
  return QStringLiteral("ふつうのファイルではありません (パイプや装置などは読みません)");
}

QByteArray readDataFile(const QString& path, const QString& missing) {
  const QString odd = notARegularFile(path);
  if (!odd.isEmpty()) throw DataError(path, 0, odd);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw DataError(path, 0, f.exists() || missing.isEmpty() ? QStringLiteral("ファイルを開けません") : missing);
  return f.readAll();
}

}  // namespace gamefiles
