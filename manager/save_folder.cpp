/*
 * Chooses where packages are saved, works out the default installation base, and estimates the
 * space an installation needs. SelectDownloadFolder tries an earlier run's folder, then
 * GetMaxFreeDiskFolder, then the executable's folder and the temporary folder. Each candidate is
 * accepted only when IsOwnFolder's trust check and a write check both pass.
 * ResolveCustomInstallPath and InstallSpaceNeeded are plain rules over their arguments and the
 * installed-product record.
 */
#include "manager/save_folder.h"

#include "system/folders.h"
#include "system/installed_products.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "platform/case_fold.h"
#include "platform/files.h"
#include "platform/folder_security.h"
#include "platform/environment.h"
#include "platform/win_error.h"

namespace {

std::wstring BrandDownloadFolder(const std::wstring& root, const std::wstring& brand) {
  // Root "D:\\" with brand "Tarnwick" gives "D:\\Tarnwick\\Download\\". An empty brand gives
  // "D:\\Download\\".
  return root + (brand.empty() ? L"" : brand + L"\\") + L"Download\\";
}

std::wstring WindowsDriveRoot() {
  std::wstring windir;
  // A zero result counts as failure and gives an empty string. An empty string equals no drive
  // root, so the public-folder rule is skipped.
  if (platform::GetEnvironmentValue(L"windir", 260, &windir) == 0) return L"";
  // The first three characters, e.g. "C:\\" from "C:\\Windows", in the same form as the roots
  // compared at the public-folder check.
  return windir.substr(0, 3);
}

std::string Ansi(const std::wstring& text) { return WideToAnsi(text); }

// A folder found on disk is taken as the installer's own only when this
// account, the Administrators or the system made it and no link leads
// elsewhere: packages saved there are later run elevated.
bool IsOwnFolder(const std::wstring& folder) {
  const platform::FolderTrust trust = platform::CheckFolderTrust(folder);
  if (trust == platform::FolderTrust::kTrusted) return true;
  Log(2, "[WARN] folder=[%s] is not the installer's own (trust=[%d]), not used.", Ansi(folder).c_str(),
      static_cast<int>(trust));
  return false;
}

// The trust check runs first; && stops there, so a foreign folder is never probed for writing.
bool IsUsableSaveFolder(const std::wstring& folder) { return IsOwnFolder(folder) && IsFolderWritable(folder); }

}  // namespace

std::wstring GetMaxFreeDiskFolder(const std::wstring& brand) {
  std::wstring best;
  uint64_t bestFree = 0;
  for (const auto& root : ListFixedDrives()) {
    uint64_t free = GetDiskFreeBytes(root);
    // The first drive is taken even when it has zero free bytes. After that, only strictly more
    // free space replaces it, so the earlier drive wins a tie. With C: at 100 MB and D: at 300 MB
    // the result is D:.
    if (best.empty() || free > bestFree) {
      best = root;
      bestFree = free;
    }
  }
  if (!best.empty() && best == WindowsDriveRoot()) return GetPublicDataFolder(brand);
  std::wstring folder = BrandDownloadFolder(best, brand);
  // A failed creation is only logged. The folder then fails IsUsableSaveFolder in
  // SelectDownloadFolder, which falls back to the next folder.
  if (!CreateFolderChain(folder, FolderAccess::kPrivate))
    Log(1, "[ERROR] create folder=[%s] failed!", Ansi(folder).c_str());
  return folder;
}

std::wstring SelectDownloadFolder(const std::wstring& brand, bool preferMaxFree) {
  std::wstring folder;
  if (!preferMaxFree) {
    for (const auto& root : ListFixedDrives()) {
      std::wstring candidate = BrandDownloadFolder(root, brand);
      // An existing folder that a link leads through, or that another account made, is skipped and
      // the next drive is tried. Writability is checked later, at the usability check.
      if (platform::DirectoryExists(candidate) && IsOwnFolder(candidate)) {
        folder = candidate;
        break;
      }
    }
  }
  if (folder.empty()) folder = GetMaxFreeDiskFolder(brand);
  // The sim test puts a file at D:\\Tarnwick, so creation fails and the executable's folder is
  // chosen.
  if (IsUsableSaveFolder(folder)) return folder;
  Log(2, "[WARN] get default folder=[%s] failed, err=[%d].", Ansi(folder).c_str(),
      static_cast<int>(platform::GetLastErrorCode()));
  folder = GetSelfDataFolder(brand);
  if (IsUsableSaveFolder(folder)) return folder;
  Log(2, "[WARN] get exe folder=[%s] failed, err=[%d].", Ansi(folder).c_str(),
      static_cast<int>(platform::GetLastErrorCode()));
  // The temporary folder is returned even when unusable, with only an error logged.
  folder = GetTempDataFolder(brand);
  if (!IsUsableSaveFolder(folder)) {
    Log(1, "[ERROR] get temp folder=[%s] failed! err=[%d].", Ansi(folder).c_str(),
        static_cast<int>(platform::GetLastErrorCode()));
  }
  return folder;
}

std::wstring ResolveCustomInstallPath(const std::wstring& serverPath, const std::wstring& localPath,
                                      const std::wstring& brand, uint32_t productId) {
  // A non-empty server value wins over the local one.
  std::wstring path = serverPath.empty() ? localPath : serverPath;
  if (!path.empty()) {
    // Only the whole text "%localappdata%" is replaced, with letter case ignored.
    if (platform::EqualsIgnoreCase(path, L"%localappdata%")) {
      path = GetShellUserLocalAppData();
    } else if (!platform::DirectoryExists(path.substr(0, 3))) {
      path.clear();
    }
    if (!path.empty()) return path;
  }
  // "D:\\Programs\\Tarnwick\\Inkwell\\" with brand "Tarnwick" finds "\\Tarnwick\\" at index 11 and
  // returns the first 12 characters, "D:\\Programs\\". No match gives an empty string.
  std::wstring installed = GetInstalledPath(brand, productId);
  size_t at = installed.find(L"\\" + brand + L"\\");
  return at == std::wstring::npos ? L"" : installed.substr(0, at + 1);
}

uint64_t InstallSpaceNeeded(const std::wstring& folder, const std::wstring& saveFolder, uint64_t packageSize,
                            bool estimate) {
  if (!estimate) return packageSize;
  // Drive letters compare without regard to case. A 100-byte package on the save drive needs 500
  // bytes, and on another drive 400.
  const bool sameDrive = platform::EqualsIgnoreCase(folder.substr(0, 3), saveFolder.substr(0, 3));
  return packageSize * (sameDrive ? 5 : 4);
}
