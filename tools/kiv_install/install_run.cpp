#include "tools/kiv_install/install_run.h"

#include <chrono>
#include <cstdarg>
#include <thread>

#include "manager/kiv_mgr.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "telemetry/analytics_events.h"
#include "telemetry/run_stats.h"
#include "ui/out_of_retries_event.h"
#include "ui/run_retry_rule.h"

namespace {

constexpr int kNotEnoughDiskSpace = 10;
constexpr int kCancelled = 13;

std::string Narrow(const std::wstring& text) { return WideToUtf8(text); }

}  // namespace

InstallRun::InstallRun(KivMgr& mgr, std::FILE* out) : mgr_(mgr), out_(out) { mgr_.SetNotifyHandler(this); }

InstallRun::~InstallRun() { mgr_.SetNotifyHandler(nullptr); }

void InstallRun::Say(const char* format, ...) {
  std::lock_guard<std::mutex> hold(sayLock_);
  va_list args;
  va_start(args, format);
  std::vfprintf(out_, format, args);
  va_end(args);
  std::fputc('\n', out_);
  std::fflush(out_);
}

int InstallRun::RetryCount() const {
  std::lock_guard<std::mutex> hold(retryLock_);
  return retryCount_;
}

bool InstallRun::DownloadAndInstall(const std::wstring& langCode) {
  mgr_.BuildInstallPara(langCode);
  for (DownTask* task : mgr_.tasks.All()) {
    Say("command line  %s: %s", Narrow(task->productName).c_str(), Narrow(task->installCommandLine.Get()).c_str());
  }
  for (int kind : kInstallKindOrder) {
    Say("download      kind %d (%s)", kind, KindLabel(kind));
    mgr_.StartDownTask(kind);
  }
  mgr_.WriteRunConfig();
  // The install monitor.
  while (!runFailed_) {
    if (InstallKindsInOrder([this](int kind) { return mgr_.InstallTask(kind); })) {
      Log(3, "[INFO] kiv-install, install success.");
      mgr_.DeleteRunConfig();
      return true;
    }
    RetryQueued();
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return false;
}

void InstallRun::RetryQueued() {
  std::vector<int> ids;
  {
    std::lock_guard<std::mutex> hold(retryLock_);
    ids.swap(retryIds_);
  }
  for (int id : ids) {
    Log(2, "[WARN] kiv-install, retry down task, task_id=[%d]", id);
    Say("retry         task %d", id);
    mgr_.RedownloadTask(id);
  }
}

void InstallRun::OnFinished(DownTask& task, int result) {
  Log(3, "[INFO] kiv-install OnFinished, result=[%d].", result);
  Say("downloaded    task %d (%s): result %d%s", task.id, KindLabel(task.kind), result, result == 0 ? "" : " (failed)");
  if (result == 0) return;
  if (result == kCancelled) return;  // only a user cancels; there is none here
  if (result == kNotEnoughDiskSpace) {
    const std::wstring folder = mgr_.GetMaxFreeDiskFolder();
    if (!folder.empty()) {
      Say("save folder   %s (more free space)", Narrow(folder).c_str());
      task.saveFolder = folder;
    }
  }
  Failed(task, result, false);
}

void InstallRun::OnInstall(DownTask& task, int code) {
  Log(3, "[INFO] kiv-install OnInstall, code=[%d].", code);
  Say("installed     task %d (%s): exit code %d%s", task.id, KindLabel(task.kind), code, code == 0 ? "" : " (failed)");
  if (code != 0) Failed(task, code, true);
}

void InstallRun::OnDownloadProgress(int64_t totalBytes, int64_t doneBytes, int taskCount, int tasksWithProgress) {
  if (totalBytes <= 0 || taskCount <= 0) return;
  const int tenths = static_cast<int>(doneBytes * 10 / totalBytes);
  int shown = shownTenths_;
  // One line per tenth; a retry starts the count again.
  if (tenths == shown || !shownTenths_.compare_exchange_strong(shown, tenths)) return;
  Say("progress      %lld of %lld bytes, %d of %d tasks under way", static_cast<long long>(doneBytes),
      static_cast<long long>(totalBytes), tasksWithProgress, taskCount);
}

// The run's retry rule: retried by the install monitor while retries are
// left; then the run fails unless the task is optional.
void InstallRun::Failed(DownTask& task, int code, bool install) {
  std::lock_guard<std::mutex> hold(retryLock_);
  switch (ActionForFailure({retryCount_, install, task.forceInstall, false})) {
    case FailureAction::kRetry:
      retryIds_.push_back(task.id);
      (install ? task.installRetryCount : task.downloadRetryCount).Increment();
      ++retryCount_;
      Log(3, "[INFO] kiv-install, retry=[%d].", retryCount_);
      if (!install) TheRunStats().SetInt("retry", retryCount_);
      Say("will retry    task %d, retry %d of %d", task.id, retryCount_, kMaxRunRetries);
      return;
    case FailureAction::kRecordAndGoOn:
      Say("given up      task %d is optional, the run goes on", task.id);
      return;
    case FailureAction::kEndByTrayExit:
    case FailureAction::kFailRun:
      break;
  }
  Log(2, "[WARN] kiv-install, last retry failed!");
  TrackOutOfRetries(CAnalyticsEvents::Instance(), task, code, install, mgr_.resumeFlag);
  Say("failed        task %d: no retry left after %d", task.id, retryCount_);
  runFailed_ = true;
}
