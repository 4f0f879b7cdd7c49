#pragma once
// The progress of all downloads together, as the window shows it.
#include <cstdint>
#include <vector>

struct TaskBytes {
  int64_t total = 0;       // the package's size; 0 while not known
  int64_t downloaded = 0;  // bytes downloaded so far
  bool finished = false;   // the download succeeded
};

struct DownloadProgress {
  int64_t totalBytes = 0;
  int64_t doneBytes = 0;
  int taskCount = 0;
  int tasksWithProgress = 0;  // tasks with a known size and some bytes
  int tasksFinished = 0;
  // Every task is downloaded and all its bytes are counted. The byte sums
  // alone would also agree while a task's size is not known yet.
  bool AllDownloaded() const { return tasksFinished == taskCount && doneBytes == totalBytes; }
};

// Sums the sizes and the downloaded bytes of every task. A negative value
// (the engine's "not known yet") counts as 0.
DownloadProgress AggregateProgress(const std::vector<TaskBytes>& tasks);
