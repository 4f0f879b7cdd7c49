// Linux keeps the figures in /proc/self/status: Threads, VmRSS and VmHWM.
#include <fstream>
#include <string>

#include "platform/testing/process_census.h"

namespace platform::testing {
namespace {

// The number after "`name`:" in /proc/self/status; -1 when missing.
int64_t StatusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = name + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    try {
      return std::stoll(line.substr(prefix.size()));
    } catch (...) {
      return -1;
    }
  }
  return -1;
}

int64_t KilobytesField(const std::string& name) {
  const int64_t kilobytes = StatusField(name);
  return kilobytes < 0 ? 0 : kilobytes * 1024;
}

}  // namespace

int ThreadsOfThisProcess() {
  const int64_t threads = StatusField("Threads");
  return threads < 0 ? 0 : int(threads);
}

int64_t ResidentBytes() { return KilobytesField("VmRSS"); }

int64_t PeakResidentBytes() { return KilobytesField("VmHWM"); }

}  // namespace platform::testing
