// The installer packages: their command lines, their elevated runs one after
// another, and what each run's exit code does to its task.
#include <chrono>
#include <thread>

#include "manager/compat_layer.h"
#include "manager/download_begin_event.h"
#include "manager/host_info_file.h"
#include "manager/install_command_line.h"
#include "manager/install_outcome.h"
#include "manager/kiv_mgr.h"
#include "manager/package_guard.h"
#include "platform/files.h"
#include "platform/reparse_points.h"
#include "platform/system_info.h"
#include "system/folders.h"
#include "system/log.h"
#include "system/os_info.h"
#include "system/process_launch.h"
#include "system/process_search.h"
#include "system/registry_records.h"
#include "system/text_convert.h"
#include "system/version.h"
#include "telemetry/analytics_events.h"
#include "telemetry/run_stats.h"

namespace {

void LogLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const int level = line.rfind("[ERROR]", 0) == 0 ? 1 : line.rfind("[WARN]", 0) == 0 ? 2 : 3;
    Log(level, "%s", line.c_str());
  }
}

// The package is the task's own file directly in its save folder, reached
// through no link: only such a file is run elevated.
bool IsOwnPackage(const DownTask& task) {
  const std::wstring fileName = task.fileName.Get();
  const std::wstring fullPath = task.fullPath.Get();
  return !task.saveFolder.empty() && task.saveFolder.back() == L'\\' && IsPlainFileName(fileName) &&
         fullPath == task.saveFolder + fileName && !platform::PathCrossesReparsePoint(fullPath);
}

}  // namespace

void KivMgr::BuildInstallPara(const std::wstring& langCode) {
  const std::wstring base = runConfig.Get(&RunConfig::InstallPath) + productConfig.ProductBrand + L"\\";
  std::wstring startupDependentFolder;
  for (DownTask* task : tasks.All()) {
    if (task->kind == kTaskDependent && task->isStartupProduct) {
      startupDependentFolder = base + task->productName + L"\\";
    }
  }
  for (DownTask* task : tasks.All()) {
    InstallLineInput in;
    in.kind = task->kind;
    in.taskId = task->id;
    in.langCode = langCode;
    in.tempFolder = GetTempFolder();
    in.windowHandle = static_cast<int>(mainWindow);
    in.isStartupProduct = task->isStartupProduct;
    in.productFolder = base + productConfig.ProductName + L"\\";
    in.startupDependentFolder = startupDependentFolder;
    in.productExe = task->productExe;
    in.productInstallArg = task->productInstallArg;
    in.sceneCode = task->sceneCode;
    in.clipboardTag = clipboardTag;
    in.forkCompanion = forkMode && task->kind == kTaskDependent && task->id == kCompanionProductId;
    if (in.forkCompanion) {
      in.hostInfoPath = WriteHostInfoFile(
          GetTempFolder(), GetTimestampString(),
          {productConfig.ProductID, hostVersion, GetSelfVersion(), runConfig.Get(&RunConfig::SelectLang)});
    }
    const InstallLine line = BuildInstallLine(in);
    LogLines(line.logLines);
    // A line that could not be built safely stays empty: the task's
    // installer is then refused instead of run with part of it.
    task->installCommandLine = line.ok ? line.commandLine : L"";
    task->installDir = line.installDir;
    task->productExePath = line.productExePath;
    if (!line.token.empty()) stats_.SetText("token", line.token);
    if (!line.packageLogPath.empty()) stats_.SetPackageLogPath(line.packageLogPath);
  }
}

bool KivMgr::InstallTask(int kind) {
  int total = 0, done = 0;
  for (DownTask* task : tasks.All()) {
    if (task->kind != kind) continue;
    ++total;
    if (task->downloadState == kDownloaded && task->installState == kInstallNotRun) {
      RunInstaller(*task, done);
    }
    if (IsTaskDone(task->kind, task->forceInstall, task->downloadState, task->installState)) ++done;
  }
  return total == done;
}

void KivMgr::RunInstaller(DownTask& task, int doneBefore) {
  Log(3, "[INFO] KivMgr InstallTask pid: %d", task.id);
  if (task.installRetryCount == 0) {
    DownloadEventRecord download = BeginDownloadEvent(task.kind, WideToAnsi(task.url), resumeFlag);
    download.state = "finish";
    download.times = task.downloadRetryCount + 1;
    const int64_t seconds = task.downloadEnd - task.downloadStart;
    download.speed = BytesPerSecond(task.totalSize, seconds);
    download.duration = static_cast<int>(seconds);
    download.thread = task.threadCount;
    download.buffer = task.bufferSize;
    analytics_.TrackDownload(download);
    analytics_.TrackInstall(KindLabel(task.kind), "begin", 1, 0, 0, 0);
  }
  task.installStart = platform::GetUnixTimeNow();
  task.installState = kInstalling;
  const int res = RunPackage(task);
  task.installResult = res;
  Log(3, "[INFO] KivMgr InstallTask res: %d", res);
  task.installEnd = platform::GetUnixTimeNow();

  const InstallOutcome outcome = InstallOutcomeOf(task.id, task.installRetryCount, res);
  if (res != 0) {
    stats_.AddJsonPair("install_err_" + std::to_string(task.id), std::to_string(res), false);
    // A package that failed its check no longer is the one whose digest
    // matched: it goes, and a retry downloads it again.
    if (res == kRunExeRefused) matchedDigests.Remove(task.id);
    if (!matchedDigests.Contains(task.id)) DeleteOwnPackage(task.fullPath.Get(), task.saveFolder, task.fileName.Get());
  }
  task.installState = outcome.installState;
  if (outcome.installState == kInstalled) {
    ReportInstallFinish(task, outcome.reported);
  } else if (errorCounts.Count(res + kInstallErrorKeyBase)) {
    AutoReportErrorLog(true, "install err=" + std::to_string(res));
  }
  Log(3, "[INFO] KivMgr InstallTask: %d, %d, %d, %d, %d",
      doneBefore + (IsTaskDone(task.kind, task.forceInstall, task.downloadState, task.installState) ? 1 : 0), task.kind,
      task.forceInstall ? 1 : 0, task.downloadState.Get(), task.installState.Get());
  if (KivNotifyHandler* window = NotifyHandler()) window->OnInstall(task, outcome.reported);
}

// Runs the package elevated, locked against changes while it runs; a
// package with known digests must still match one of them under the lock.
namespace {

// A package runs for minutes at most; one hung for longer no longer holds
// this run back.
constexpr int kEarlierRunWaitSeconds = 600;

// A run of the installer stopped while its package ran (killed, or its
// session ended) leaves the package running on its own: started again, the
// run waits for it rather than running the same installation beside it.
void WaitForEarlierPackageRun(const std::wstring& path) {
  if (!FindProcessByImagePath(path)) return;
  Log(2, "[WARN] KivMgr InstallTask, package=[%s] still runs from an earlier run; waiting for it.",
      WideToAnsi(path).c_str());
  for (int tick = 0; tick < kEarlierRunWaitSeconds * 4 && FindProcessByImagePath(path); ++tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  Log(3, "[INFO] KivMgr InstallTask, earlier run %s.", FindProcessByImagePath(path) ? "still runs" : "ended");
}

}  // namespace

int KivMgr::RunPackage(DownTask& task) {
  const std::wstring path = task.fullPath.Get();
  const std::wstring commandLine = task.installCommandLine.Get();
  if (commandLine.empty() || !IsOwnPackage(task)) {
    Log(1, "[ERROR] KivMgr InstallTask, package=[%s] refused: no safe command line or not the task's own file.",
        WideToAnsi(path).c_str());
    return kRunExeRefused;
  }
  if (IsKnownCompatLayer(task.compatLayer)) {
    SetCompatibilityLayer(path, task.compatLayer);
  } else if (!task.compatLayer.empty()) {
    Log(2, "[WARN] KivMgr InstallTask, compatibility layer=[%s] left out: not a list of known layers.",
        WideToAnsi(task.compatLayer).c_str());
  }
  WaitForEarlierPackageRun(path);
  const std::wstring digests = task.md5List.Get();
  if (!DigestListNamesAny(digests)) return RunExe(path, commandLine, false);
  return RunExeChecked(path, commandLine, [&](platform::File& locked) {
    const std::string digest = LockedFileMd5(locked);
    if (DigestListHolds(digests, digest)) return true;
    Log(1, "[ERROR] KivMgr InstallTask, package=[%s] md5=[%s] no longer matches.", WideToAnsi(path).c_str(),
        digest.c_str());
    return false;
  });
}

void KivMgr::ReportInstallFinish(DownTask& task, int reported) {
  const int64_t seconds = task.installEnd - task.installStart;
  analytics_.TrackInstall(KindLabel(task.kind), "finish", task.installRetryCount + 1,
                          BytesPerSecond(task.totalSize, seconds), static_cast<int>(seconds), reported);
}
