#pragma once
// Where an unhandled exception happened, as the crash handler records it in
// the run statistics.
#include <cstdint>
#include <string>

struct CrashInfo {
  bool crashed = false;
  uint32_t exceptionCode = 0;
  uint32_t exceptionAddress = 0;
  // Distance of the address from the start of the section that holds it.
  uint32_t offset = 0;
  std::wstring moduleFile = L"-";
  // At most 8 characters.
  std::wstring sectionName = L"-";
};
