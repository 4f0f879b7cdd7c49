#pragma once
// How the watch loop learns that its ranges have ended: each range counts
// itself here as it enters a final state, and the loop's wait between two
// passes ends early once every range it left running has done so. A
// download's last pass then follows its last byte at once instead of up to
// a watch interval later; while any range runs, the passes keep their pace.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ns_VYN {

class RangeEndSignal {
 public:
  // One more range is final (any range thread).
  void Ended();
  // How many ranges have ended so far.
  uint64_t Count() const;
  // Waits `interval`, or less once the count reaches `target`.
  void WaitUntil(uint64_t target, std::chrono::milliseconds interval);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t ended_ = 0;
};

}  // namespace ns_VYN
