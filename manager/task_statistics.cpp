/*
 * Copies task results into the run statistics report, then the run-wide totals.
 * WriteTaskStatistics walks the tasks once. The product task (and in fork mode each dependent)
 * fills the shared main keys, and the .NET task, found by id, fills its own keys. Outside fork
 * mode each dependent's times go to its own task record. Every task's times and downloaded size
 * also go into the span list handed to ComputeRunTotals.
 */
#include "manager/task_statistics.h"

#include "telemetry/run_stats.h"
#include "telemetry/run_totals.h"

namespace {

void WriteMainTask(const DownTask& task, RunStats& stats) {
  stats.SetInt64("packagesize", task.totalSize);
  stats.SetInt64("downstart", task.downloadStart);
  stats.SetInt64("downend", task.downloadEnd);
  stats.SetInt64("installstart", task.installStart);
  stats.SetInt64("installend", task.installEnd);
  stats.SetInt("downstatus", task.downloadState);
  stats.SetInt("downcode", task.downloadError);
  stats.SetInt("installstatus", task.installState);
  stats.SetInt("installcode", task.installResult);
  stats.SetInt64("downspeed", task.speed);
  // The version the downloaded package carries, and the one the runtime
  // configuration announced.
  stats.SetText("prodcutver", task.packageVersion.Get());
  stats.SetText("xmlprodcutver", task.productVersion);
}

void WriteDotNetTask(const DownTask& task, RunStats& stats) {
  stats.SetInt("dotnetdownstate", task.downloadState);
  stats.SetInt("dotnetinstallstate", task.installState);
  stats.SetInt("dotnetdowncode", task.downloadError);
  stats.SetInt("dotnetinstallcode", task.installResult);
}

// Unix seconds in the task record's 32-bit fields.
int Seconds(int64_t time) { return static_cast<int>(time); }

}  // namespace

void WriteTaskStatistics(const std::vector<DownTask*>& tasks, bool forkMode, int64_t now, RunStats& stats) {
  std::vector<TaskSpan> spans;
  for (const DownTask* task : tasks) {
    const bool dependent = task->kind == kTaskDependent;
    // The main keys are shared, so each matching task overwrites the previous one's values.
    if (task->kind == kTaskProduct || (forkMode && dependent)) WriteMainTask(*task, stats);
    // Chosen by id, not by kind, so one task can also have filled the main keys above.
    if (task->id == kDotNetTaskId) WriteDotNetTask(*task, stats);
    // In fork mode dependents already went to the main keys, so they get no task record.
    if (!forkMode && dependent) {
      stats.SetTaskTimes(task->id, Seconds(task->downloadStart), Seconds(task->downloadEnd),
                         Seconds(task->installStart), Seconds(task->installEnd));
    }
    // Every task, whatever its kind, contributes a span to the run totals.
    spans.push_back(
        {task->downloadStart, task->downloadEnd, task->installStart, task->installEnd, task->downloadedSize});
  }
  WriteRunTotals(stats, ComputeRunTotals(spans, now));
}
