#pragma once
// The fault soak: downloads of a seeded plan through the engine's facade
// (DownloaderManager, real libcurl, real files on the machine), a few at a
// time, against the package host in its child process; every ending is
// checked against the package, every download is bounded in time, and the
// threads and memory of this process are followed throughout.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/kiv_soak/soak_report.h"

namespace kiv_soak {

// A sanitizer's shadow memory and quarantine are no memory of the engine's.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif

struct SoakOptions {
  uint64_t seed = 1;
  int runs = 200;
  int parallel = 4;  // downloads at a time
  // No download starts after this; each one is given up (a hang) after the bound.
  std::chrono::seconds timeLimit{240};
  std::chrono::seconds hangBound{60};
  std::string hostProgram;  // kiv-soak, started with --serve
  std::string workFolder;   // a host folder for the package host's output
  std::wstring saveFolder;  // the machine's folder for the packages, ending in "\\"
  bool judgeMemory = !kUnderSanitizer;
};

// The machine must map the plan's host names (HostsProfile(runs)).
// `say` gets one line per download as it ends.
SoakReport RunSoak(const SoakOptions& options, const std::function<void(const std::string&)>& say);

}  // namespace kiv_soak
