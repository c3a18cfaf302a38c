#pragma once
#include <QLockFile>
#include <QString>
#include <memory>

// Refuses a second running copy: a lock file in the user's runtime directory.
class InstanceLock {
 public:
  // `dir` empty: the user's runtime directory.
  explicit InstanceLock(const QString& dir = QString());
  // True when this process holds the lock (no other copy runs).
  bool acquire();

 private:
  std::unique_ptr<QLockFile> lock_;
};
