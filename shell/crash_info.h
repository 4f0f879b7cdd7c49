#pragma once
// Where and how the process crashed, as the run statistics report it.
#include <cstdint>
#include <string>

struct CrashInfo {
  bool crashed = false;
  uint32_t exceptionCode = 0;
  uintptr_t exceptionAddress = 0;
  // Distance of the address from the start of its section.
  uint32_t offset = 0;
  // "-" until the address has been located.
  std::wstring moduleFile = L"-";
  std::wstring sectionName = L"-";
};
