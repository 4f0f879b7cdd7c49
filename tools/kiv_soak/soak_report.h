#pragma once
// What a soak saw, its targets, and the summary it prints.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kiv_soak {

// Threads a download holds beside its ranges: its own thread, its MD5
// stream digest and its resume-record writer; the engine's command thread
// once for all downloads.
inline constexpr int kThreadsPerDownload = 3;
inline constexpr int kEngineThreads = 1;
// Memory the engine may hold beside its range buffers.
inline constexpr int64_t kMemoryAllowance = int64_t{24} << 20;

struct SoakReport {
  uint64_t seed = 0;
  int planned = 0;
  int finished = 0;  // downloads that ended (or hung and were given up)
  int rightFile = 0;
  // Reported successful with another file than the package: never allowed,
  // except where nothing but a digest could tell and none was given
  // (SoakRun::UndetectableWithoutDigest), which is counted apart.
  int corruptAccepted = 0;
  int undetectableAccepted = 0;
  int hangs = 0;
  int failedLeavingFile = 0;  // failed, yet a file under the package's name
  int unrecovered = 0;        // failed although SoakRun::Recoverable
  std::map<int, int> failures;  // by final status
  std::vector<std::string> faultsSeen;  // one line per corrupt file or hang

  int threadsBefore = 0;  // before the engine started
  int mostThreads = 0;
  int threadBound = 0;
  int64_t residentBefore = 0;
  int64_t rangeBuffers = 0;  // the most the range buffers of the downloads in flight may take
  int64_t ownData = 0;       // the soak's own copies of a package while it checks one
  int64_t peakResident = 0;
  int64_t memoryBound = 0;
  bool judgeMemory = true;  // off under a sanitizer, whose shadow and quarantine are no engine memory

  bool TargetsMet() const;
  // The summary, one line each, with every target and whether it was met.
  std::vector<std::string> Summary() const;
};

}  // namespace kiv_soak
