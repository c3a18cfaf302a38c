#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/instancelock.h"

using Result = InstanceLock::Result;

TEST(InstanceLock, OneCopyPerSlotFolder) {
  QTemporaryDir one, two, runtime;
  auto first = std::make_unique<InstanceLock>(one.path(), runtime.path());
  ASSERT_EQ(first->acquire(), Result::Held);
  EXPECT_TRUE(QFileInfo(one.filePath(QStringLiteral("TALORIX.LCK"))).isFile());
  // The same folder is refused, another folder is not.
  InstanceLock same(one.path(), runtime.path());
  EXPECT_EQ(same.acquire(), Result::HeldByAnother);
  InstanceLock other(two.path(), runtime.path());
  EXPECT_EQ(other.acquire(), Result::Held);
  // Once the first copy ends, the folder is free again.
  first.reset();
  InstanceLock third(one.path(), runtime.path());
  EXPECT_EQ(third.acquire(), Result::Held);
}

// A copy in another process: refused while it runs, and the lock goes with it when it is
// killed (no stale lock to clear by hand).
TEST(InstanceLock, AnotherProcessHoldsTheFolderUntilItEnds) {
  QTemporaryDir one, two, runtime;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    InstanceLock held(one.path(), runtime.path());
    const char ok = held.acquire() == Result::Held ? 'y' : 'n';
    (void)::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  InstanceLock same(one.path(), runtime.path());
  EXPECT_EQ(same.acquire(), Result::HeldByAnother);
  InstanceLock other(two.path(), runtime.path());
  EXPECT_EQ(other.acquire(), Result::Held);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  InstanceLock after(one.path(), runtime.path());
  EXPECT_EQ(after.acquire(), Result::Held);
  ::close(ready[0]);
  ::close(ready[1]);
}

// Where the folder's lock cannot be used (here: a folder stands in the lock file's place; on
// a network share, a file system without locks), one copy still runs, under the runtime
// folder's lock for that slot folder, and a second copy of the user is still refused.
TEST(InstanceLock, WithoutLocksInTheFolderOneCopyStillRuns) {
  QTemporaryDir one, two, runtime;
  ASSERT_TRUE(QDir(one.path()).mkdir(QStringLiteral("TALORIX.LCK")));
  InstanceLock first(one.path(), runtime.path());
  EXPECT_EQ(first.acquire(), Result::HeldLocally);
  EXPECT_FALSE(first.fallbackReason().isEmpty());
  InstanceLock second(one.path(), runtime.path());
  EXPECT_EQ(second.acquire(), Result::HeldByAnother);
  InstanceLock other(two.path(), runtime.path());
  EXPECT_EQ(other.acquire(), Result::Held);
}

TEST(InstanceLock, ALinkInPlaceOfTheLockFileIsNotFollowed) {
  QTemporaryDir one, outside, runtime;
  const QString target = outside.filePath(QStringLiteral("elsewhere"));
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(one.filePath(QStringLiteral("TALORIX.LCK"))).constData()), 0);
  InstanceLock lock(one.path(), runtime.path());
  EXPECT_EQ(lock.acquire(), Result::HeldLocally);
  EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(InstanceLock, TheSecondCopyIsToldInJapanese) {
  const QString text = InstanceLock::alreadyOpenMessage(QStringLiteral("/home/mina/talorix/DATA3/"));
  EXPECT_TRUE(text.contains(QStringLiteral("すでに開いています"))) << qPrintable(text);
  EXPECT_TRUE(text.contains(QStringLiteral("/home/mina/talorix/DATA3"))) << qPrintable(text);
}
