#include "engine/range_end_signal.h"

#include <gtest/gtest.h>

#include <thread>

namespace ns_VYN {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The watch loop's wait: cut short once the awaited ranges have all ended
// on their own threads, and the whole interval while one still runs.
TEST(RangeEndSignal, TheWaitEndsWhenTheAwaitedRangesHaveEndedAndNotBefore) {
  RangeEndSignal signal;
  signal.Ended();  // a range of an earlier pass
  const uint64_t target = signal.Count() + 2;

  std::thread ranges([&] {
    std::this_thread::sleep_for(50ms);
    signal.Ended();
    std::this_thread::sleep_for(50ms);
    signal.Ended();
  });
  const auto started = Clock::now();
  signal.WaitUntil(target, 30s);
  const auto waited = Clock::now() - started;
  ranges.join();
  EXPECT_EQ(signal.Count(), 3u);
  EXPECT_GE(waited, 90ms);  // not at the first of the two
  EXPECT_LT(waited, 20s);

  // A range still running: the whole interval.
  const auto again = Clock::now();
  signal.WaitUntil(signal.Count() + 1, 300ms);
  EXPECT_GE(Clock::now() - again, 290ms);
}

}  // namespace
}  // namespace ns_VYN
