#pragma once
// The installation as the main window's run flow runs it, without the window:
// the manager's reports arrive here, failures go through the run's retry
// rule (ui/run_retry_rule.h), and the install monitor runs the installers
// kind by kind once a second. Each step is printed as one line.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "manager/kiv_notify_handler.h"

class KivMgr;

class InstallRun : public KivNotifyHandler {
 public:
  // Prints to `out`; reports of `mgr` come here while the run lasts.
  InstallRun(KivMgr& mgr, std::FILE* out);
  ~InstallRun();
  InstallRun(const InstallRun&) = delete;
  InstallRun& operator=(const InstallRun&) = delete;

  // Builds the command lines, starts the downloads kind by kind and runs the
  // install monitor until every task is installed (true) or a failure has
  // no retry left (false).
  bool DownloadAndInstall(const std::wstring& langCode);
  // Failures retried so far.
  int RetryCount() const;

  void OnFinished(DownTask& task, int result) override;
  void OnDownloadProgress(int64_t totalBytes, int64_t doneBytes, int taskCount, int tasksWithProgress) override;
  void OnInstall(DownTask& task, int code) override;

  // One line of output; callable from every thread.
  void Say(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  void Failed(DownTask& task, int code, bool install);
  void RetryQueued();

  KivMgr& mgr_;
  std::FILE* out_;
  std::mutex sayLock_;
  mutable std::mutex retryLock_;
  int retryCount_ = 0;  // under retryLock_
  std::vector<int> retryIds_;
  std::atomic<bool> runFailed_{false};
  std::atomic<int> shownTenths_{-1};  // download progress printed so far, in tenths
};
