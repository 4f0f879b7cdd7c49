#pragma once
// The whole run's download and install times and speed, over every task, as
// the manager's statistics fill step writes them.
#include <cstdint>
#include <vector>

#include "telemetry/run_stats.h"

// One task's times (Unix seconds, 0 when not reached) and downloaded bytes.
struct TaskSpan {
  int64_t downStart = 0, downEnd = 0;
  int64_t installStart = 0, installEnd = 0;
  int64_t downloadedBytes = 0;
};

struct RunTotals {
  int downTime = 0;     // whole seconds from the earliest start to the latest end
  int installTime = 0;  // likewise
  int downSpeed = 0;    // all downloaded bytes / downTime; 0 when downTime is 0
};

// Earliest positive starts and latest ends over the tasks; a span that has
// begun and has no end yet ends `now`. A duration is counted only when its
// start is positive and its end later (a clock stepped back gives 0).
RunTotals ComputeRunTotals(const std::vector<TaskSpan>& tasks, int64_t now);
// "downtime", "installtime" and "downspeed".
void WriteRunTotals(RunStats& stats, const RunTotals& totals);
