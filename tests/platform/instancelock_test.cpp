#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/instancelock.h"

TEST(InstanceLock, ASecondCopyIsRefusedUntilTheFirstEnds) {
  QTemporaryDir dir;
  auto first = std::make_unique<InstanceLock>(dir.path());
  ASSERT_TRUE(first->acquire());
  InstanceLock second(dir.path());
  EXPECT_FALSE(second.acquire());
  first.reset();
  InstanceLock third(dir.path());
  EXPECT_TRUE(third.acquire());
}
