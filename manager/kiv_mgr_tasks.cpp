// The manager's task operations: handing tasks to the download engine,
// taking them back, window retries, and the tasks' statistics.
#include "manager/kiv_mgr.h"
#include "manager/task_statistics.h"
#include "platform/files.h"
#include "platform/system_info.h"
#include "service/error_log_report.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "telemetry/run_stats.h"

void KivMgr::StartDownTask(int kind) {
  if (!engine_) {
    Log(1, "[ERROR] function interface is null.");
    return;
  }
  for (DownTask* task : tasks.All()) {
    if (task->kind != kind) continue;
    Log(3, "[INFO] KivMgr StartDownTask: %d, %s, %s, %s", task->id, WideToAnsi(task->saveFolder).c_str(),
        WideToAnsi(task->productVersion).c_str(), WideToAnsi(task->md5List.Get()).c_str());
    AddToEngine(*task);
    stats_.CountUrl(WideToAnsi(task->url));
  }
  runConfig.Set(&RunConfig::Status, L"1");
}

void KivMgr::StopDownTasks() {
  if (!engine_) return;
  for (DownTask* task : tasks.All()) engine_->RemoveTask(task->id);
}

void KivMgr::RedownloadTask(int taskId) {
  if (!engine_) return;
  DownTask* task = tasks.Find(taskId);
  if (task == nullptr) return;
  if (matchedDigests.Contains(taskId) && platform::FileExists(task->fullPath.Get())) {
    task->installState = kInstallNotRun;
    return;
  }
  task->ResetForRedownload();
  matchedDigests.Remove(taskId);
  AddToEngine(*task);
}

void KivMgr::ShutdownEngine() {
  if (engine_) engine_->Shutdown();
}

void KivMgr::AddToEngine(const DownTask& task) {
  engine_->AddTask(task.url.c_str(), task.saveFolder.c_str(), L"", task.id, task.productVersion.c_str(),
                   task.md5List.Get().c_str(), 0);
}

bool KivMgr::FillStatistics() {
  const std::vector<DownTask*> all = tasks.All();
  WriteTaskStatistics(all, forkMode, platform::GetUnixTimeNow(), stats_);
  return !all.empty();
}

bool KivMgr::AutoReportErrorLog(bool includePackageLog, const std::string& remark) {
  ErrorLogReport report;
  report.productId = WideToUtf8(productConfig.ProductID);
  report.productVersion = WideToUtf8(runtimeConfig.version);
  report.remark = remark;
  report.packageLog = stats_.PackageLogPath();
  report.includePackageLog = includePackageLog;
  return SendErrorLogReport(report);
}

void KivMgr::OnProductTempPath(const std::wstring& tmpPackagePath) {
  runConfig.Set(&RunConfig::TmpPackagePath, tmpPackagePath);
  WriteRunConfig();
}
