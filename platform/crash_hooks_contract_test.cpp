// Locating addresses in the loaded modules, on both backends.
#include <gtest/gtest.h>

#include <memory>

#include "platform/crash_hooks.h"
#include "platform/resources.h"

namespace {

struct Location {
  bool found = false;
  std::wstring module;
  uint32_t offset = 0;
  std::string section;
};

Location Locate(uintptr_t address) {
  Location at;
  at.found = platform::LocateAddress(address, &at.module, &at.offset, &at.section);
  return at;
}

__attribute__((noinline)) int OwnCode(int x) { return x * 3 + 1; }

TEST(CrashHooksTest, OwnCodeLiesInTheExecutablesTextSection) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(&OwnCode);
  Location at = Locate(address);
  ASSERT_TRUE(at.found);
  EXPECT_EQ(at.module, platform::GetModulePath());
  EXPECT_EQ(at.section, ".text");
  // The offset counts from the section's start, byte for byte.
  Location next = Locate(address + 5);
  ASSERT_TRUE(next.found);
  EXPECT_EQ(next.offset, at.offset + 5);
  EXPECT_EQ(next.section, ".text");
}

TEST(CrashHooksTest, AddressesOutsideEveryModuleAreNotFound) {
  auto heap = std::make_unique<int>(7);
  for (uintptr_t address : {uintptr_t{0}, uintptr_t{0x10}, reinterpret_cast<uintptr_t>(heap.get())}) {
    SCOPED_TRACE(address);
    Location at = Locate(address);
    EXPECT_FALSE(at.found);
  }
}

}  // namespace
