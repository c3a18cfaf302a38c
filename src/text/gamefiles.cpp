#include "text/gamefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// `info` is what stat gave for `native`, or null when it failed with `error`.
QByteArray readLooked(const QString& path, const QByteArray& native, const struct stat* looked, int error,
                      const QString& missing, qint64 largest) {
  if (!looked)
    throw DataError(path, 0, error != ENOENT || missing.isEmpty() ? QStringLiteral("ファイルを開けません") : missing);
  const struct stat& info = *looked;
  if (S_ISDIR(info.st_mode)) throw DataError(path, 0, QStringLiteral("ファイルではなくフォルダです"));
  if (!S_ISREG(info.st_mode))
    throw DataError(path, 0, QStringLiteral("ふつうのファイルではありません (パイプや装置などは読みません)"));
  if (largest >= 0 && info.st_size > largest)
    throw DataError(path, 0, QStringLiteral("ファイルが大きすぎます (%1 バイト、%2 バイトまで)").arg(qint64(info.st_size)).arg(largest));
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw DataError(path, 0, QStringLiteral("ファイルを開けません"));
  // The size seen above, and whatever the file has grown by since (up to the limit).
  QByteArray out;
  qint64 have = 0;
  qint64 want = std::max<qint64>(qint64(info.st_size), 0) + 1;
  for (;;) {
    out.resize(have + want);
    const ssize_t got = ::read(fd, out.data() + have, size_t(want));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      throw DataError(path, 0, QStringLiteral("ファイルを開けません"));
    }
    have += got;
    if (got < want) break;  // a regular file reads short only at its end
    if (largest >= 0 && have > largest) {
      ::close(fd);
      throw DataError(path, 0, QStringLiteral("ファイルが大きすぎます (%1 バイト、%2 バイトまで)").arg(have).arg(largest));
    }
    want = std::max<qint64>(want, 4096);
  }
  ::close(fd);
  out.resize(have);
  return out;
}

}  // namespace

QByteArray readDataFile(const QString& path, const QString& missing, qint64 largest) {
  // One look at the file before it is opened (a pipe would block the open), then one read:
  // every table of the start-up comes this way, and each call to the system counts there.
  const QByteArray native = QFile::encodeName(path);
  struct stat info;
  const bool found = ::stat(native.constData(), &info) == 0;
  return readLooked(path, native, found ? &info : nullptr, errno, missing, largest);
}

QByteArray readDataFileIn(const QString& dir, const QString& name, QString* path, const QString& missing, qint64 largest) {
  *path = dir + name;
  QByteArray native = QFile::encodeName(*path);
  struct stat info;
  bool found = ::stat(native.constData(), &info) == 0;
  if (!found && errno == ENOENT) {
    // Spelt in another case on the disk, or missing.
    *path = resolve(dir, name);
    native = QFile::encodeName(*path);
    found = ::stat(native.constData(), &info) == 0;
  }
  return readLooked(*path, native, found ? &info : nullptr, errno, missing, largest);
}

}  // namespace gamefiles
