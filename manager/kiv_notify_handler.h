#pragma once
// What the manager reports to the main window. Calls arrive on engine and
// worker threads; the window moves UI work to its own thread itself.
#include <cstdint>

struct DownTask;

class KivNotifyHandler {
 public:
  // The task's download ended: 0 success, else the engine's result code.
  virtual void OnFinished(DownTask& task, int result) = 0;
  // Progress of all downloads together.
  virtual void OnDownloadProgress(int64_t totalBytes, int64_t doneBytes, int taskCount, int tasksWithProgress) = 0;
  // The task's installer ended with `code` (0 success).
  virtual void OnInstall(DownTask& task, int code) = 0;

 protected:
  ~KivNotifyHandler() = default;
};
