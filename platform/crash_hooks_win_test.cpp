// Locating an address in a system library.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/case_fold.h"
#include "platform/crash_hooks.h"

namespace {

TEST(CrashHooksWinTest, ASystemFunctionLiesInItsLibrarysTextSection) {
  FARPROC function = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount");
  ASSERT_NE(function, nullptr);
  std::wstring module;
  uint32_t offset = 0;
  std::string section;
  ASSERT_TRUE(platform::LocateAddress(reinterpret_cast<uintptr_t>(function), &module, &offset, &section));
  const std::wstring name = L"\\kernel32.dll";
  ASSERT_GT(module.size(), name.size());
  EXPECT_EQ(platform::FoldCase(module.substr(module.size() - name.size())), platform::FoldCase(name));
  EXPECT_EQ(section, ".text");
}

}  // namespace
