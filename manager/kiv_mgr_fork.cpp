// The companion product handed to a fork copy of this installer.
#include "manager/fork_command_line.h"
#include "manager/install_command_line.h"
#include "manager/kiv_mgr.h"
#include "platform/process.h"
#include "platform/win_error.h"
#include "platform/windowing.h"
#include "system/folders.h"
#include "system/log.h"
#include "system/text_convert.h"

bool KivMgr::HasCompanionForkItem() const {
  const std::wstring companion = std::to_wstring(kCompanionProductId);
  for (const DependentItem& item : productConfig.Dependent) {
    if (item.ProductID == companion && item.ForkInstall == L"1") return true;
  }
  return false;
}

bool KivMgr::ForkInstallDependent() {
  if (!HasForkDependents() || runConfig.Get(&RunConfig::AgreeExtInstall).empty()) return false;
  std::wstring hostPackageVersion;
  for (DownTask* task : tasks.All()) {
    if (task->kind == kTaskProduct) {
      hostPackageVersion = task->packageVersion.Get();
      break;
    }
  }
  platform::ProcessStart start;
  start.commandLine =
      ForkCommandLine(GetSelfPath(), runConfig.Get(&RunConfig::SelectLang), hostPackageVersion, mainWindow);
  start.inheritHandles = true;
  start.noWindow = true;
  start.show = platform::kSwHide;
  Log(3, "[INFO] Fork install dependent: \n %s", WideToAnsi(start.commandLine).c_str());
  // Neither waited for nor tracked: the host runs on without it when it fails.
  if (!platform::StartProcess(start)) {
    Log(2, "[WARN] fork copy not started, err=[%u].", platform::GetLastErrorCode());
  }
  return true;
}
