/*
 * Folds per-task byte counts into one DownloadProgress, clamping negative counts to zero.
 */
#include "manager/download_progress.h"

DownloadProgress AggregateProgress(const std::vector<TaskBytes>& tasks) {
  DownloadProgress progress;
  progress.taskCount = static_cast<int>(tasks.size());
  for (const TaskBytes& task : tasks) {
    const int64_t total = task.total > 0 ? task.total : 0;
    const int64_t downloaded = task.downloaded > 0 ? task.downloaded : 0;
    progress.totalBytes += total;
    progress.doneBytes += downloaded;
    // Under way needs both a size and some bytes: {1000, 0} does not count.
    if (total > 0 && downloaded > 0) ++progress.tasksWithProgress;
    if (task.finished) ++progress.tasksFinished;
  }
  return progress;
}
