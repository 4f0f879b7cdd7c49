/*
 * Divides bytes by seconds into a non-negative speed, capped at INT_MAX.
 */
#include "telemetry/transfer_speed.h"

#include <climits>

int BytesPerSecond(int64_t bytes, int64_t seconds) {
  if (seconds <= 0 || bytes < 0) return 0;
  const int64_t speed = bytes / seconds;
  return speed > INT_MAX ? INT_MAX : static_cast<int>(speed);
}
