#pragma once
#include <QString>
#include <memory>

class QLockFile;

// One running copy per folder of save slots: a lock held on TALORIX.LCK in that folder for as
// long as the program runs (flock, released by the system when the process ends however it
// ends). Copies on other game folders run side by side. On a disk where locks cannot be taken
// (some network shares), the lock falls back to a lock file of the user's runtime folder named
// after the slots' folder: a second copy of the same user on the same computer is still
// refused, and one copy is safe to use as ever.
class InstanceLock {
 public:
  // `runtimeDir` empty: the user's runtime folder (for the fallback).
  explicit InstanceLock(QString slotFolder, QString runtimeDir = QString());
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  enum class Result { Held, HeldByAnother, HeldLocally };
  // Held: this process holds the folder's lock. HeldByAnother: another copy runs on the folder.
  // HeldLocally: locks failed on the folder; the fallback lock is held instead.
  Result acquire();
  // Why the folder's lock could not be used (for Result::HeldLocally), for standard error.
  const QString& fallbackReason() const { return fallbackReason_; }

  // The message for the second copy, in Japanese, naming the folder.
  static QString alreadyOpenMessage(const QString& slotFolder);

 private:
  Result fallback(const QString& why);

  QString folder_, runtimeDir_, fallbackReason_;
  int fd_ = -1;
  std::unique_ptr<QLockFile> local_;
};
