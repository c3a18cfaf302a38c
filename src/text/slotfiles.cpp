/*
 * Reads, appends to and replaces the slot files with POSIX calls that never follow a link at the
 * file itself and refuse folders, pipes and devices. Each errno is turned into a Japanese sentence
 * that names the file or its folder. OpenChecked is the common gate for OpenRead, OpenAppend and
 * ReadWhole: it opens without blocking, checks the opened descriptor with fstat and then restores
 * blocking mode. Replacement is used as begin, write, then commit; it writes a ".new" file beside
 * the target, renames it into place, and its destructor abandons anything not committed.
 */
#include "text/slotfiles.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slotfiles {

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// "save/a.dat" gives "save/" with the slash kept; a bare name gives ".".
QString FolderOf(const QString& path) {
  const int slash = path.lastIndexOf(u'/');
  return slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
}

// cleanPath drops the trailing slash, so "save/" is shown as save.
QString ShownFolder(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(FolderOf(path))); }

// What stands at `path` when it is no regular file (for the message), from lstat's mode.
QString NotRegular(mode_t mode, const QString& path) {
  const QString name = Shown(path);
  if (S_ISLNK(mode)) return QStringLiteral("%1 はほかの場所を指すリンクなので、読み書きしません。").arg(name);
  if (S_ISDIR(mode)) return QStringLiteral("%1 がファイルではなく、フォルダーになっています。").arg(name);
  return QStringLiteral("%1 はふつうのファイルではありません（パイプや装置などは読み書きしません）。").arg(name);
}

// Opens without following a link and without waiting on a pipe; then only a regular file is kept
// (its size in `*size` when asked).
int OpenChecked(const QString& path, int flags, QString* why, qint64* size = nullptr) {
  // O_NOFOLLOW makes a link at the path fail, and O_NONBLOCK keeps a pipe without a writer from
  // holding the open.
  const int fd = ::open(Native(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    // For the errors that a link, folder, pipe or device can cause, lstat tells which one stands
    // there. errno is put back afterwards so that callers can still test it for ENOENT.
    const int err = errno;
    struct stat st;
    if ((err == ELOOP || err == ENXIO || err == EISDIR || err == EWOULDBLOCK) && ::lstat(Native(path).constData(), &st) == 0 &&
        !S_ISREG(st.st_mode)) {
      if (why) *why = NotRegular(st.st_mode, path);
    } else if (why) {
      *why = Reason(err, path);
    }
    errno = err;
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    if (why) *why = Reason(err, path);
    ::close(fd);
    errno = err;
    return -1;
  }
  // A folder opened read-only gets this far and is refused here.
  if (!S_ISREG(st.st_mode)) {
    if (why) *why = NotRegular(st.st_mode, path);
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // The status flags as opened, less O_NONBLOCK (F_SETFL takes only those).
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (size) *size = st.st_size;
  return fd;
}

// Loops over partial writes and retries on EINTR; a write that returns 0 counts as EIO, so the
// loop cannot spin.
bool WriteAll(int fd, const char* data, qint64 size, int* err) {
  qint64 done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size_t(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = n < 0 ? errno : EIO;
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace

// An empty folder name means the current folder, and a folder that cannot be opened yields an
// empty list. Sorting makes Find's choice among case variants independent of the directory's own
// order.
QStringList Entries(const QString& folder) {
  QStringList names;
  DIR* d = ::opendir(Native(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const QString n = QFile::decodeName(e->d_name);
    if (n != QLatin1String(".") && n != QLatin1String("..")) names << n;
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

QString WithSlash(const QString& dir) { return dir.isEmpty() || dir.endsWith(u'/') ? dir : dir + u'/'; }

}  // namespace

QString Shown(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// lstat does not follow a link, so a link is refused even when it points at a regular file; a
// missing path gives an empty string.
QString Refusal(const QString& path) {
  struct stat st;
  if (::lstat(Native(path).constData(), &st) != 0 || S_ISREG(st.st_mode)) return QString();
  return NotRegular(st.st_mode, path);
}

QString Reason(int err, const QString& path) {
  const QString folder = ShownFolder(path);
  const QString file = Shown(path);
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return QStringLiteral("ディスクがいっぱいです。いらないファイルを消して、空きを作ってください。");
    case EACCES:
    case EPERM:
      return QStringLiteral("フォルダー %1 に書きこむことが許されていません。").arg(folder);
    case EROFS:
      return QStringLiteral("フォルダー %1 は書きこめない場所にあります。").arg(folder);
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("フォルダー %1 が見つかりません。").arg(folder);
    case EISDIR:
      return QStringLiteral("%1 がファイルではなく、フォルダーになっています。").arg(file);
    case ELOOP:
      return QStringLiteral("%1 はほかの場所を指すリンクなので、読み書きしません。").arg(file);
    case EIO:
      return QStringLiteral("ディスクに書きこめませんでした。ディスクの具合を確かめてください。");
    default:
      return QStringLiteral("ファイル %1 を読み書きできませんでした。").arg(file);
  }
}

int OpenRead(const QString& path, QString* why, bool* missing) {
  const int fd = OpenChecked(path, O_RDONLY, why);
  if (missing) *missing = fd < 0 && errno == ENOENT;
  return fd;
}

int OpenAppend(const QString& path, QString* why, bool* created) {
  struct stat before;
  // Checked before the open, since O_CREAT alone cannot tell a new file from an existing one.
  const bool existed = ::lstat(Native(path).constData(), &before) == 0;
  const int fd = OpenChecked(path, O_RDWR | O_APPEND | O_CREAT, why);
  if (created) *created = fd >= 0 && !existed;
  return fd;
}

QByteArray ReadWhole(const QString& path, qint64 limit, QString* why, bool* missing) {
  qint64 size = 0;
  const int fd = OpenChecked(path, O_RDONLY, why, &size);
  if (missing) *missing = fd < 0 && errno == ENOENT;
  if (fd < 0) return QByteArray();
  QByteArray bytes;
  // A file already above the limit when opened is refused without being read.
  if (size > limit) {
    if (why) *why = QStringLiteral("%1 が大きすぎます (%2 バイト、%3 バイトまで)。").arg(Shown(path)).arg(size).arg(limit);
    ::close(fd);
    return QByteArray();
  }
  // The size the file had when opened, and one byte more: a read that comes back short is the
  // end of a regular file (one that grew meanwhile is read on).
  bytes.reserve(size + 1);
  char buf[65536];
  for (;;) {
    // With size 100 the first read asks for 101 bytes. Getting 100 back ends reading at once,
    // while getting 101 means the file grew, and reading goes on in 64 KiB steps.
    const qint64 want = bytes.isEmpty() && size < qint64(sizeof buf) ? size + 1 : qint64(sizeof buf);
    const ssize_t n = ::read(fd, buf, size_t(want));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (why) *why = Reason(errno, path);
      ::close(fd);
      return QByteArray();
    }
    if (n == 0) break;
    bytes.append(buf, n);
    if (n < want && bytes.size() == size) break;
    if (bytes.size() > limit) {
      if (why) *why = QStringLiteral("%1 が大きすぎます (%2 バイトまで)。").arg(Shown(path)).arg(limit);
      ::close(fd);
      return QByteArray();
    }
  }
  ::close(fd);
  if (why) why->clear();
  return bytes;
}

Replacement::~Replacement() { abandon(); }

bool Replacement::begin(const QString& path, QString* why) {
  abandon();
  // The file itself must be a regular file or missing; a link is replaced by nothing.
  const QString refused = Refusal(path);
  if (!refused.isEmpty()) {
    if (why) *why = refused;
    return false;
  }
  path_ = path;
  temp_ = path + QStringLiteral(".new");
  err_ = 0;
  // A ".new" file left by an earlier run is removed. O_EXCL with O_NOFOLLOW below then creates the
  // temp file anew and fails if anything has taken its place.
  if (::unlink(Native(temp_).constData()) != 0 && errno != ENOENT) {
    if (why) *why = Reason(errno, temp_);
    return false;
  }
  fd_ = ::open(Native(temp_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    if (why) *why = Reason(errno, temp_);
    return false;
  }
  return true;
}

bool Replacement::write(const QByteArray& bytes) {
  // After the first failure every later write is refused, and commit reports that first errno.
  if (fd_ < 0 || err_) return false;
  return WriteAll(fd_, bytes.constData(), bytes.size(), &err_);
}

bool Replacement::commit(QString* why) {
  if (fd_ < 0) {
    if (why) *why = Reason(EBADF, path_);
    return false;
  }
  // fsync comes before rename so the content is on disk before the name points at it. On any
  // failure the temp file is removed and the old file is left untouched.
  if (!err_ && ::fsync(fd_) != 0) err_ = errno;
  if (::close(fd_) != 0 && !err_ && errno != EINTR) err_ = errno;
  fd_ = -1;
  if (!err_ && ::rename(Native(temp_).constData(), Native(path_).constData()) != 0) err_ = errno;
  if (err_) {
    if (why) *why = Reason(err_, path_);
    ::unlink(Native(temp_).constData());
    temp_.clear();
    return false;
  }
  temp_.clear();
  return true;
}

void Replacement::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.isEmpty()) ::unlink(Native(temp_).constData());
  temp_.clear();
}

bool ReplaceWhole(const QString& path, const QByteArray& bytes, QString* why) {
  Replacement r;
  if (!r.begin(path, why)) return false;
  // write's result is not needed here: a failure is kept in err_ and reported by commit.
  r.write(bytes);
  return r.commit(why);
}

QString Find(const QString& folder, const QString& name) {
  const QStringList found = CaseVariants(folder, name);
  // An exact match comes first and wins; otherwise the first match in sorted order does, so
  // "Save.dat" finds "SAVE.DAT" before "save.dat".
  return WithSlash(folder) + (found.isEmpty() ? name : found.first());
}

QStringList CaseVariants(const QString& folder, const QString& name) { return CaseVariantsIn(Entries(folder), name); }

QStringList CaseVariantsIn(const QStringList& entries, const QString& name) {
  QStringList found;
  for (const QString& e : entries) {
    if (e.compare(name, Qt::CaseInsensitive) != 0) continue;
    if (e == name) found.prepend(e);
    else found << e;
  }
  return found;
}

}  // namespace slotfiles
