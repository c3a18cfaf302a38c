#include "platform/instancelock.h"

#include <QDir>
#include <QStandardPaths>

InstanceLock::InstanceLock(const QString& dir) {
  QString d = dir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : dir;
  if (d.isEmpty()) d = QDir::tempPath();
  QDir().mkpath(d);
  lock_ = std::make_unique<QLockFile>(d + QStringLiteral("/talorix.lock"));
  lock_->setStaleLockTime(0);  // a lock left by a crashed copy is taken over (its process is gone)
}

bool InstanceLock::acquire() { return lock_->tryLock(0); }
