// Locating an address in a shared library of the simulated machine's host.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/crash_hooks.h"
#include "platform/sim/machine.h"

namespace {

TEST(CrashHooksSimTest, ALibraryFunctionLiesInThatLibrarysTextSection) {
  double (*function)(double, double) = &std::atan2;  // in the shared C math library
  std::wstring module;
  uint32_t offset = 0;
  std::string section;
  ASSERT_TRUE(platform::LocateAddress(reinterpret_cast<uintptr_t>(function), &module, &offset, &section));
  EXPECT_NE(platform::sim::Utf8Of(module).find("libm.so"), std::string::npos) << platform::sim::Utf8Of(module);
  EXPECT_EQ(section, ".text");
}

}  // namespace
