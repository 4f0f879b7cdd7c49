#include "engine/range_end_signal.h"

namespace ns_VYN {

void RangeEndSignal::Ended() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ended_;
  }
  changed_.notify_all();
}

uint64_t RangeEndSignal::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

void RangeEndSignal::WaitUntil(uint64_t target, std::chrono::milliseconds interval) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, interval, [&] { return ended_ >= target; });
}

}  // namespace ns_VYN
