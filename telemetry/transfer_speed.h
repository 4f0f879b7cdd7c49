#pragma once
// Speeds reported in events and statistics: bytes per second over a whole
// download or install run.
#include <cstdint>

// bytes / seconds, truncated; 0 when `seconds` is zero or negative (a clock
// that stepped back, a run shorter than its first second) or `bytes` is
// negative; clamped to the int range.
int BytesPerSecond(int64_t bytes, int64_t seconds);
