// Windows: the threads from a Toolhelp snapshot, the working set and its
// peak from GetProcessMemoryInfo (K32GetProcessMemoryInfo of kernel32).
#include <windows.h>
// windows.h first: these need its types.
#include <psapi.h>
#include <tlhelp32.h>

#include "platform/testing/process_census.h"

namespace platform::testing {
namespace {

bool MemoryCounters(PROCESS_MEMORY_COUNTERS* counters) {
  return K32GetProcessMemoryInfo(GetCurrentProcess(), counters, sizeof *counters) != 0;
}

}  // namespace

int ThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  const DWORD self = GetCurrentProcessId();
  int threads = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == self) ++threads;
  }
  CloseHandle(snapshot);
  return threads;
}

int64_t ResidentBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  return MemoryCounters(&counters) ? int64_t(counters.WorkingSetSize) : 0;
}

int64_t PeakResidentBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  return MemoryCounters(&counters) ? int64_t(counters.PeakWorkingSetSize) : 0;
}

}  // namespace platform::testing
