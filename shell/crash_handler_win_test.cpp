// The crash dump on Windows is a real minidump.
#include <gtest/gtest.h>

#include "shell/crashing_child_fixture.h"

namespace {

TEST_F(CrashingChildTest, TheDumpIsAMinidumpOfTheCrashedProcess) {
  Crash(L"access");
  EXPECT_EQ(DumpBytes().substr(0, 4), "MDMP");
}

}  // namespace
