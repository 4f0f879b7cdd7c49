#pragma once
// The tasks' results as the run statistics report them, written just before
// the report is sent.
#include <cstdint>
#include <vector>

#include "manager/down_task.h"

class RunStats;

// For the product task (in fork mode also each dependent; the last one
// wins): its size, times, states, codes, speed and versions. For the .NET
// task its states and codes. Outside fork mode each dependent's times go to
// its task record. Then the run's download and install times and speed
// over every task, taking `now` as the end of what has not ended.
void WriteTaskStatistics(const std::vector<DownTask*>& tasks, bool forkMode, int64_t now, RunStats& stats);
