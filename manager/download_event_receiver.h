#pragma once
// What the manager does with every event of the download engine: it keeps
// each task's state and timing, feeds the run statistics and the analytics
// events, and reports to the main window. The engine calls these on its
// download threads, several tasks at once; an event for an id that is not in
// the task list is ignored.
//
// The manager derives from this and supplies the few steps that need the
// rest of the run (its run configuration, the log upload, the fork copy).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/downloader_manager_callback.h"
#include "manager/download_progress.h"
#include "manager/error_counts.h"
#include "manager/kiv_notify_handler.h"
#include "manager/task_id_set.h"
#include "manager/task_list.h"

class CAnalyticsEvents;
class RunStats;

class DownloadEventReceiver : public ns_VYN::IDownloaderManagerCallBack {
 public:
  DownloadEventReceiver(RunStats& stats, CAnalyticsEvents& analytics);

  // Set by the window; not owned. Calls go to no one while it is null.
  void SetNotifyHandler(KivNotifyHandler* handler) { notifyHandler_ = handler; }
  KivNotifyHandler* NotifyHandler() const { return notifyHandler_; }

  void OnFileName(int taskId, const wchar_t* fileName) override;
  void OnFileSize(int taskId, int64_t total) override;
  void OnProgress(int taskId, int64_t downloaded, int64_t total, int speed) override;
  void OnSuccess(int taskId) override;
  void OnFailed(int taskId, int status) override;
  void OnRangeEvent(int taskId, int sender, int kind, int64_t value) override;
  void OnStart(int taskId) override;
  void OnRangeHost(int taskId, const std::string& address) override;
  void OnRetry(int taskId, int attempt) override;
  void OnAttemptEnd(int taskId, int attempt, int status) override;
  void OnFileMd5(int taskId, const std::string& digest) override;
  void OnMd5Match(int taskId) override;
  void OnFileOpFailed(int taskId, int what, int error) override;
  void OnGetInfoFailed(int taskId, int reason) override;
  void OnDnsCacheCleared(int taskId, int status) override;
  void OnDnsQueried(int taskId, const std::string& host, const std::string& addresses) override;
  void OnPrepare(int taskId) override;
  void OnPlan(int taskId, int threads, int bufferSize) override;

  // Reports the progress of all tasks to the notify handler.
  void ReportProgress();

  TaskList tasks;
  TaskIdSet matchedDigests;  // tasks whose package digest matched
  // Per download error (code + kDownloadErrorKeyBase) and install error
  // (code + kInstallErrorKeyBase).
  ErrorCounts errorCounts;
  std::atomic<int64_t> firstRetryTime{0};  // Unix seconds of the run's first download retry

 protected:
  ~DownloadEventReceiver() = default;

  // The product's temporary package file is known: the run configuration
  // keeps it for a later start.
  virtual void OnProductTempPath(const std::wstring& tmpPackagePath) = 0;
  // Uploads the log for the first occurrence of an error code.
  virtual bool AutoReportErrorLog(bool includePackageLog, const std::string& remark) = 0;
  // Every known byte is downloaded: the companion may be handed to a fork copy.
  virtual bool ForkInstallDependent() = 0;
  // The run resumes an earlier run's download.
  virtual bool IsResumingDownload() const = 0;

  RunStats& stats_;
  CAnalyticsEvents& analytics_;

 private:
  void Finished(DownTask& task, int result);
  DownloadProgress Progress();  // of all tasks

  std::atomic<KivNotifyHandler*> notifyHandler_{nullptr};
  std::mutex successMutex_;  // marks a task downloaded and sees whether that completed every task
};
