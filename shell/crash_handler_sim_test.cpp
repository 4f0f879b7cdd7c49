// The crash dump on the simulated machine: a short text of the crash.
#include <gtest/gtest.h>

#include "shell/crashing_child_fixture.h"

namespace {

TEST_F(CrashingChildTest, TheDumpNamesTheCrash) {
  Crash(L"nomodule");
  const std::string head = "KIVDUMP 1\ncode=0xC0000005\naddress=0x00000010\nprocess=";
  EXPECT_EQ(DumpBytes().substr(0, head.size()), head);
}

}  // namespace
