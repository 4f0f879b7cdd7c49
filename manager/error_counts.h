#pragma once
// How often each download and install error occurred in the run. The first
// occurrence of a code uploads the log; the engine's threads and the install
// thread count at the same time, so the count and the "first?" answer are
// one step under a lock.
#include <map>
#include <mutex>

inline constexpr int kDownloadErrorKeyBase = 1000;
inline constexpr int kInstallErrorKeyBase = 2000;

class ErrorCounts {
 public:
  // Counts one occurrence of `key`; true when it is the first of the run.
  bool Count(int key);
  int Occurrences(int key) const;

 private:
  mutable std::mutex lock_;
  std::map<int, int> counts_;
};
