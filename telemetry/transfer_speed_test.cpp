/*
 * Checks BytesPerSecond against a table of byte and second pairs, including non-positive durations
 * and results beyond the int range.
 */
#include "telemetry/transfer_speed.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(TransferSpeedTest, DurationsThatCannotDivideGiveZero) {
  struct Case {
    int64_t bytes;
    int64_t seconds;
    int speed;
  };
  const Case cases[] = {
      {1000, 0, 0},  {1000, -3, 0},  {INT64_MIN, -1, 0},  // would overflow the division
      {-1000, 2, 0}, {1000, 3, 333}, {INT64_MAX, 1, INT_MAX}, {0, 5, 0},
  };
  for (const auto& c : cases) {
    // The streamed operands identify the failing row.
    EXPECT_EQ(BytesPerSecond(c.bytes, c.seconds), c.speed) << c.bytes << " / " << c.seconds;
  }
}

}  // namespace
