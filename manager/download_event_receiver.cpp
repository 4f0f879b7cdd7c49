#include "manager/download_event_receiver.h"

#include "manager/download_begin_event.h"
#include "platform/system_info.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "system/version.h"
#include "telemetry/analytics_events.h"
#include "telemetry/run_stats.h"

namespace {

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/') return folder + name;
  return folder + L"\\" + name;
}

std::string PairKey(const char* prefix, int taskId) { return prefix + std::to_string(taskId); }

}  // namespace

DownloadEventReceiver::DownloadEventReceiver(RunStats& stats, CAnalyticsEvents& analytics)
    : stats_(stats), analytics_(analytics) {}

void DownloadEventReceiver::OnFileName(int taskId, const wchar_t* fileName) {
  DownTask* task = tasks.Find(taskId);
  if (task == nullptr) return;
  const std::wstring name = fileName ? fileName : L"";
  const std::wstring fullPath = JoinPath(task->saveFolder, name);
  task->fileName = name;
  task->fullPath = fullPath;
  if (task->kind == kTaskProduct) OnProductTempPath(fullPath + L".~P2S");
}

void DownloadEventReceiver::OnFileSize(int taskId, int64_t total) {
  if (DownTask* task = tasks.Find(taskId)) task->totalSize = total;
}

void DownloadEventReceiver::OnProgress(int taskId, int64_t downloaded, int64_t total, int speed) {
  DownTask* task = tasks.Find(taskId);
  if (task == nullptr) return;
  task->downloadedSize = downloaded;
  task->totalSize = total;
  task->speed = speed;
  ReportProgress();
}

void DownloadEventReceiver::OnSuccess(int taskId) {
  DownTask* task = tasks.Find(taskId);
  if (task == nullptr) return;
  bool completesEveryTask = false;
  {
    // Two downloads that end at the same moment would each see every task
    // downloaded and start the fork copy twice: under this lock only the
    // success that completes the set sees it.
    std::lock_guard<std::mutex> lock(successMutex_);
    const bool doneBefore = Progress().AllDownloaded();
    task->downloadedSize = task->totalSize.Get();
    task->downloadState = kDownloaded;
    completesEveryTask = !doneBefore && Progress().AllDownloaded();
  }
  task->downloadEnd = platform::GetUnixTimeNow();
  Finished(*task, 0);
  std::wstring version;
  if (!GetFileVersionString(task->fullPath.Get(), &version)) version.clear();
  task->packageVersion = version;
  ReportProgress();
  if (completesEveryTask) ForkInstallDependent();
}

void DownloadEventReceiver::OnFailed(int taskId, int status) {
  DownTask* task = tasks.Find(taskId);
  if (task == nullptr) return;
  task->downloadState = kDownloadFailed;
  task->downloadError = status;
  task->downloadEnd = platform::GetUnixTimeNow();
  const bool optional = task->IsOptionalDependent();
  if (optional) {
    stats_.SetTaskDownloadError(taskId, status);
  } else if (errorCounts.Count(status + kDownloadErrorKeyBase)) {
    AutoReportErrorLog(false, "download err=" + std::to_string(status));
  }
  // An optional dependent's failure must not stop the run.
  Finished(*task, optional ? 0 : status);
}

void DownloadEventReceiver::OnRangeEvent(int, int, int, int64_t) {}

void DownloadEventReceiver::OnStart(int taskId) {
  DownTask* task = tasks.Find(taskId);
  if (task == nullptr) return;
  task->downloadState = kDownloading;
  task->downloadStart = platform::GetUnixTimeNow();
}

void DownloadEventReceiver::OnRangeHost(int taskId, const std::string& address) {
  if (tasks.Find(taskId) != nullptr) stats_.CountHost(address);
}

void DownloadEventReceiver::OnRetry(int taskId, int attempt) {
  DownTask* task = tasks.Find(taskId);
  if (task == nullptr) return;
  const int64_t now = platform::GetUnixTimeNow();
  stats_.SetInt("retrytips", attempt);
  int64_t none = 0;
  firstRetryTime.compare_exchange_strong(none, now);
  task->lastRetry = now;
  task->attempt = attempt;
}

void DownloadEventReceiver::OnAttemptEnd(int taskId, int, int) {
  if (DownTask* task = tasks.Find(taskId)) task->lastAttemptEnd = platform::GetUnixTimeNow();
}

void DownloadEventReceiver::OnFileMd5(int taskId, const std::string& digest) {
  if (tasks.Find(taskId) == nullptr) return;
  stats_.SetText("downpackagemd5", AnsiToWide(digest));
  stats_.AddJsonPair(PairKey("filemd5_", taskId), digest, true);
}

void DownloadEventReceiver::OnMd5Match(int taskId) {
  if (tasks.Find(taskId) == nullptr) return;
  stats_.AddJsonPair(PairKey("matchmd5_", taskId), "1", false);
  matchedDigests.Add(taskId);
}

void DownloadEventReceiver::OnFileOpFailed(int taskId, int what, int error) {
  if (tasks.Find(taskId) == nullptr) return;
  stats_.AddJsonPair(PairKey("pkg_opt_failed_", taskId), std::to_string(what) + "-" + std::to_string(error), true);
}

void DownloadEventReceiver::OnGetInfoFailed(int taskId, int reason) {
  if (tasks.Find(taskId) == nullptr) return;
  Log(3, "[INFO] get pkg info failed! task_id=[%d], err=[%d].", taskId, reason);
  stats_.AddJsonPair(PairKey("get_pkg_info_failed_", taskId), std::to_string(reason), false);
}

void DownloadEventReceiver::OnDnsCacheCleared(int taskId, int status) {
  if (tasks.Find(taskId) == nullptr) return;
  Log(3, "[INFO] clear dns cache, task_id=[%d], err=[%d].", taskId, status);
  stats_.AddJsonPair(PairKey("clear_dns_cache_", taskId), std::to_string(status), false);
}

void DownloadEventReceiver::OnDnsQueried(int taskId, const std::string& host, const std::string& addresses) {
  if (tasks.Find(taskId) == nullptr) return;
  Log(3, "[INFO] query dns, domain=[%s], ips=[%s].", host.c_str(), addresses.c_str());
  analytics_.TrackDns(host, addresses);
}

void DownloadEventReceiver::OnPrepare(int taskId) {
  DownTask* task = tasks.Find(taskId);
  if (task == nullptr) return;
  Log(3, "[INFO] prepare download, task_id=[%d].", taskId);
  if (task->downloadRetryCount == 0 && task->downloadState == kDownloadNew) {
    analytics_.TrackDownload(BeginDownloadEvent(task->kind, WideToAnsi(task->url), IsResumingDownload()));
  }
}

void DownloadEventReceiver::OnPlan(int taskId, int threads, int bufferSize) {
  DownTask* task = tasks.Find(taskId);
  if (task == nullptr) return;
  Log(3, "[INFO] download, task_id=[%d], thread=[%d], buffer=[%d].", taskId, threads, bufferSize);
  task->threadCount = threads;
  task->bufferSize = bufferSize;
}

DownloadProgress DownloadEventReceiver::Progress() {
  std::vector<TaskBytes> bytes;
  tasks.ForEach([&](DownTask& task) {
    bytes.push_back({task.totalSize, task.downloadedSize, task.downloadState == kDownloaded});
  });
  return AggregateProgress(bytes);
}

void DownloadEventReceiver::ReportProgress() {
  const DownloadProgress progress = Progress();
  if (KivNotifyHandler* handler = notifyHandler_) {
    handler->OnDownloadProgress(progress.totalBytes, progress.doneBytes, progress.taskCount,
                                progress.tasksWithProgress);
  }
}

void DownloadEventReceiver::Finished(DownTask& task, int result) {
  if (KivNotifyHandler* handler = notifyHandler_) handler->OnFinished(task, result);
}
