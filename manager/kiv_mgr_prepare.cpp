// The run's preparation: what to download, from where, into which folder.
#include <cinttypes>

#include "engine/http_request.h"
#include "manager/dotnet_probe.h"
#include "manager/install_command_line.h"
#include "manager/kiv_mgr.h"
#include "manager/package_choice.h"
#include "manager/save_folder.h"
#include "manager/temp_package_path.h"
#include "platform/files.h"
#include "system/client_sign.h"
#include "system/dotnet.h"
#include "system/folders.h"
#include "system/installed_products.h"
#include "system/log.h"
#include "system/os_info.h"
#include "system/text_convert.h"
#include "system/version.h"
#include "telemetry/run_stats.h"

namespace {

// Decimal parse stopping at the first non-digit; an empty or non-numeric text gives 0.
int IdOf(const std::wstring& text) { return static_cast<int>(wcstol(text.c_str(), nullptr, 10)); }

// The installer's own version as major.minor.build.
std::string SelfVersionThree() {
  const std::array<int, 4> v = ParseVersion(GetSelfVersion());
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]);
}

// A task for a package; `names` is the product configuration or a
// dependent item, which name the program and its arguments alike.
template <class Names>
DownTask NewTask(int id, int kind, const PackageSource& source, const std::wstring& folder, const Names& names) {
  // Only identity, source and naming fields are set here; version, scene code, start and force
  // flags are left to the callers.
  DownTask task;
  task.id = id;
  task.kind = kind;
  task.url = source.url;
  task.md5List = source.md5List;
  task.saveFolder = folder;
  task.productName = names.ProductName;
  task.productExe = names.ProductExe;
  task.productArg = names.ProductArg;
  task.productInstallArg = names.ProductInstallArg;
  task.compatLayer = names.ProductInsCmple;
  return task;
}

// Reports through `opened` whether the file could be opened and sized; when it cannot, the size is
// 0 and `opened` is false.
uint64_t FileSizeOf(const std::wstring& path, bool* opened) {
  auto file =
      platform::OpenFile(path, platform::kAccessRead, platform::kShareRead, platform::FileDisposition::kOpenExisting);
  uint64_t size = 0;
  *opened = file && file->GetSize(&size);
  return size;
}

}  // namespace

void KivMgr::PrepareDown() {
  Log(3, "[INFO] PrepareDown");
  // Runs first because the runtime configuration it loads supplies the version and package
  // addresses used by the steps below.
  LoadServerXml();
  retention.Query(IdOf(productConfig.ProductID), WideToUtf8(runtimeConfig.version),
                  WideToUtf8(GetClientSign(productConfig.ProductBrand)), SelfVersionThree());
  DotNetRequirement(&dotNetMinVersion, &dotNetUrl);
  // Added before the product and dependent tasks, so a needed .NET task is always first in the
  // task list.
  if (!IsDotNetReady()) AddDotNetTask();
  BuildProductAndDepentTask();
  // The product configuration's InstallTime is used, not the runtime's. Values from 120 to 600
  // seconds are kept and anything else, including empty or non-numeric text, becomes 240.
  installSeconds = InstallSecondsOf(productConfig.InstallTime);
}

bool KivMgr::IsDotNetReady() {
  // No minimum version means no .NET requirement at all.
  if (dotNetMinVersion.empty()) return true;
  bool installed = IsDotNetVersionInstalled(dotNetMinVersion);
  if (dotNetMinVersion == L"2.0") {
    // For 2.0 the probe's answer replaces the registry's when the probe runs; when it returns
    // nothing, the registry's answer stands.
    if (std::optional<bool> probed = RunDotNetProbeIn(saveFolder)) installed = *probed;
  }
  Log(3, "[INFO] .net version=[%s] ready=[%d].", WideToAnsi(dotNetMinVersion).c_str(), installed ? 1 : 0);
  return installed;
}

void KivMgr::AddDotNetTask() {
  DownTask task;
  task.id = kDotNetTaskId;
  task.kind = kTaskDotNet;
  task.url = dotNetUrl;
  task.saveFolder = saveFolder;
  task.productName = L".NET Framework";
  // A .NET task is always installed, whatever else the run decides.
  task.forceInstall = true;
  tasks.Add(task);
  stats_.SetText("dotnetver", dotNetMinVersion);
}

void KivMgr::BuildProductAndDepentTask() {
  const bool wow64 = IsWow64();
  // 64-bit packages are used only on a 64-bit system when every package involved has a 64-bit
  // build and the run is not limited to the local address.
  const bool x64 = UsesX64Packages(wow64, productConfig, runtimeConfig);
  Log(3, "[INFO] BuildProductAndDepentTask, bit=[%s] package.", x64 ? "64" : "32");
  std::wstring first, second;
  GetProgramFilesFolders(&first, &second);
  // The second Program Files folder is the one chosen for 64-bit packages, the first for 32-bit
  // ones.
  defaultInstallBase = x64 ? second : first;
  stats_.SetText("downpackagebits", x64 ? L"64" : L"32");
  // A non-empty custom installation path overrides either Program Files folder.
  if (std::wstring custom = ResolveCustomInstallPath(); !custom.empty()) defaultInstallBase = custom;

  const int startId = StartupProductId(productConfig);
  // A StartupProduct that parses to 0 is replaced by ProductID, so StartupTask later finds the
  // product itself.
  if (IdOf(productConfig.StartupProduct) == 0) productConfig.StartupProduct = productConfig.ProductID;
  stats_.SetInt("startupproduct", startId);
  // The product is added before the dependents, which fixes the order of the task list.
  AddProductTask(x64, startId);
  AddDependentTasks(x64, startId);
}

void KivMgr::AddProductTask(bool x64, int startId) {
  const PackageSource source = ProductPackage(x64, productConfig, runtimeConfig);
  if (source.localUrl) {
    Log(3, x64 ? "[INFO] BuildProductAndDepentTask, use local x64 down url."
               : "[INFO] BuildProductAndDepentTask, use local x86 down url.");
  }
  // Runs before the task is built, so the task takes the folder chosen for the package.
  ChooseSaveFolder(source.url);
  DownTask task = NewTask(IdOf(productConfig.ProductID), kTaskProduct, source, saveFolder, productConfig);
  task.productVersion = runtimeConfig.version;
  task.sceneCode = productConfig.SceneCode;
  task.forceInstall = true;
  task.isStartupProduct = startId == task.id;
  // The fork copy still sizes the package and picks the save folder but does not download the
  // product.
  if (!forkMode) tasks.Add(task);
}

// The save folder for the product package of `url`: the disk with most free
// space when its size is unknown, the folder of a resumed download when its
// temporary file is already as large as the package, else the current one
// when its disk holds the package.
void KivMgr::ChooseSaveFolder(const std::wstring& url) {
  const int64_t size = ns_VYN::GetRemoteFileSize(url, L"");
  // A failed or zero size query is treated as an unknown size.
  packageSize = size > 0 ? static_cast<uint64_t>(size) : 0;
  Log(3, "[INFO] query package size=[%" PRIu64 "] by domain_url.", packageSize.load());
  if (packageSize == 0) {
    Log(3, "[INFO] save the package on the max free disk.");
    saveFolder = SelectDownloadFolder(productConfig.ProductBrand, true);
    return;
  }
  const std::wstring tmpPath = runConfig.Get(&RunConfig::TmpPackagePath);
  bool opened = false;
  const uint64_t tmpSize = resumeFlag && !tmpPath.empty() ? FileSizeOf(tmpPath, &opened) : 0;
  // A resumed temporary file at least as large as the package keeps the current folder, and
  // UpdateSaveFolder is skipped; for example, 1008 bytes against a 1008-byte package is kept.
  if (opened && tmpSize >= packageSize) return;
  if (opened) {
    Log(3, "[INFO] delete old temp package.");
    // The run configuration file named it; it is checked once more right
    // before the delete, so that a link put there meanwhile is not followed.
    std::string why;
    if (IsOwnTempPackagePath(tmpPath, saveFolder, &why)) {
      platform::DeleteFileAt(tmpPath);
    } else {
      Log(1, "[ERROR] temp package=[%s] not deleted: %s.", WideToAnsi(tmpPath).c_str(), why.c_str());
    }
  }
  // A temporary file that is missing, smaller than the package or not named still leads here.
  UpdateSaveFolder();
}

void KivMgr::AddDependentTasks(bool x64, int startId) {
  for (const DependentItem& item : productConfig.Dependent) {
    const int id = IdOf(item.ProductID);
    // An installed companion is skipped in both the main run and the fork copy.
    if (id == kCompanionProductId && IsCompanionInstalled()) {
      Log(3, "[INFO] already install msw.");
      continue;
    }
    DownTask task = NewTask(id, kTaskDependent, DependentPackage(x64, item), saveFolder, item);
    // Only the exact text "true" forces installation.
    task.forceInstall = item.ForceInstall == L"true";
    task.isStartupProduct = startId == id;
    const bool byFork = item.ForkInstall == L"1";
    if (byFork) hasForkDependents = true;
    // Items with ForkInstall "1" become tasks only in the fork copy, all others only in the main
    // run; hasForkDependents is set in either mode.
    if (byFork == forkMode) tasks.Add(task);
  }
}

void KivMgr::UpdateSaveFolder() {
  const uint64_t free = GetDiskFreeBytes(saveFolder);
  // With a package size of 0 this never moves the folder.
  if (free < packageSize) {
    Log(2, "[WARN] update save folder, dir=[%s], disk_free_size=[%lld]", WideToAnsi(saveFolder).c_str(),
        static_cast<long long>(free));
    std::wstring candidate = GetMaxFreeDiskFolder();
    // An empty candidate keeps the current folder, even though it is too small.
    if (candidate.empty()) {
      Log(1, "[ERROR] update save folder, not enough disk space.");
    } else {
      saveFolder = candidate;
    }
  }
  // Every task, including a .NET task added earlier, gets the final folder.
  for (DownTask* task : tasks.All()) task->saveFolder = saveFolder;
}

// The global qualifier calls the free function of the same name, not this method.
std::wstring KivMgr::GetMaxFreeDiskFolder() const { return ::GetMaxFreeDiskFolder(productConfig.ProductBrand); }

bool KivMgr::CheckInstallSpace(const std::wstring& folder, bool estimateMode) const {
  // The need depends on the target folder, the save folder and the package size; the log line
  // names it either the estimate or the package size, depending on the mode.
  const uint64_t need = InstallSpaceNeeded(folder, saveFolder, packageSize, estimateMode);
  const uint64_t free = GetDiskFreeBytes(folder);
  if (free >= need) return true;
  Log(2,
      estimateMode ? "[WARN] check install space size failed! dir=[%s], free=[%lld], estimate=[%lld]"
                   : "[WARN] check install space size failed! dir=[%s], free=[%lld], pkg_size=[%lld]",
      WideToAnsi(folder).c_str(), static_cast<long long>(free), static_cast<long long>(need));
  return false;
}
