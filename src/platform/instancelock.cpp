#include "platform/instancelock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kLockName = "TALORIX.LCK";

}  // namespace

InstanceLock::InstanceLock(QString slotFolder, QString runtimeDir)
    : folder_(std::move(slotFolder)), runtimeDir_(std::move(runtimeDir)) {}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
}

InstanceLock::Result InstanceLock::acquire() {
  QString dir = folder_;
  if (!dir.endsWith(u'/')) dir += u'/';
  const QByteArray path = QFile::encodeName(dir + QString::fromLatin1(kLockName));
  // Never through a link, and only a regular file; a folder that cannot be written (its slots
  // are only read) still has a lock file to read, or none at all.
  int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fallback(QStringLiteral("%1: %2").arg(QString::fromLatin1(kLockName), QString::fromLocal8Bit(std::strerror(errno))));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fallback(QStringLiteral("%1 is not a regular file").arg(QString::fromLatin1(kLockName)));
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    fd_ = fd;
    return Result::Held;
  }
  const int err = errno;
  ::close(fd);
  if (err == EWOULDBLOCK) return Result::HeldByAnother;
  // ENOLCK, EOPNOTSUPP, EINVAL …: the file system takes no locks.
  return fallback(QStringLiteral("flock: %1").arg(QString::fromLocal8Bit(std::strerror(err))));
}

InstanceLock::Result InstanceLock::fallback(const QString& why) {
  fallbackReason_ = why;
  QString d = runtimeDir_.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : runtimeDir_;
  if (d.isEmpty()) d = QDir::tempPath();
  QDir().mkpath(d);
  const QByteArray id = QCryptographicHash::hash(QFile::encodeName(QDir(folder_).absolutePath()), QCryptographicHash::Sha1).toHex().left(16);
  local_ = std::make_unique<QLockFile>(d + QStringLiteral("/talorix-") + QString::fromLatin1(id) + QStringLiteral(".lock"));
  local_->setStaleLockTime(0);  // a lock left by a crashed copy is taken over (its process is gone)
  return local_->tryLock(0) ? Result::HeldLocally : Result::HeldByAnother;
}

QString InstanceLock::alreadyOpenMessage(const QString& slotFolder) {
  return QStringLiteral("ＴＡＬＯＲＩＸ は、このフォルダーの冒険の書ですでに開いています。\n"
                        "先に開いているほうで遊んでください。\n"
                        "フォルダー：%1")
      .arg(QDir::toNativeSeparators(QDir::cleanPath(slotFolder)));
}
