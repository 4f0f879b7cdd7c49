/*
 * Folds each task's download and install times into one span each, running from the earliest
 * positive start to the latest end, and sums the positive downloaded bytes. ComputeRunTotals turns
 * the download span and the byte total into a speed through BytesPerSecond, and WriteRunTotals
 * stores the three results as integers in a RunStats.
 */
#include "telemetry/run_totals.h"

#include <climits>

#include "telemetry/transfer_speed.h"

namespace {

struct Span {
  int64_t start = 0, end = 0;
  void Take(int64_t taskStart, int64_t taskEnd) {
    if (taskStart > 0 && (start == 0 || taskStart < start)) start = taskStart;
    if (taskEnd > end) end = taskEnd;
  }
  int Seconds(int64_t now) const {
    // `now` stands in only when no task has an end yet, so download spans (100,160) and (120,0)
    // with now 200 give 160 - 100 = 60, not 100.
    const int64_t last = start > 0 && end == 0 ? now : end;
    if (start <= 0 || last <= start) return 0;
    // A span longer than INT_MAX seconds is clamped rather than wrapped.
    return last - start > INT_MAX ? INT_MAX : static_cast<int>(last - start);
  }
};

}  // namespace

RunTotals ComputeRunTotals(const std::vector<TaskSpan>& tasks, int64_t now) {
  Span down, install;
  int64_t bytes = 0;
  for (const TaskSpan& task : tasks) {
    down.Take(task.downStart, task.downEnd);
    install.Take(task.installStart, task.installEnd);
    if (task.downloadedBytes > 0) bytes += task.downloadedBytes;
  }
  RunTotals totals;
  totals.downTime = down.Seconds(now);
  totals.installTime = install.Seconds(now);
  totals.downSpeed = BytesPerSecond(bytes, totals.downTime);
  return totals;
}

void WriteRunTotals(RunStats& stats, const RunTotals& totals) {
  stats.SetInt("downtime", totals.downTime);
  stats.SetInt("installtime", totals.installTime);
  stats.SetInt("downspeed", totals.downSpeed);
}
