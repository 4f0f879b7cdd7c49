#include "system/disk_cleanup.h"

#include "platform/environment.h"
#include "system/log.h"
#include "system/os_info.h"
#include "system/process_launch.h"

std::wstring DiskCleanupToolPath(const std::wstring& windowsFolder, bool wow64) {
  return windowsFolder + (wow64 ? L"\\Sysnative" : L"\\System32") + L"\\cleanmgr.exe";
}

int RunDiskCleanup(const std::wstring& folder) {
  std::wstring windows;
  if (!platform::GetSystemWindowsFolder(&windows)) {
    Log(1, "[ERROR] disk clean-up not started: the system names no Windows folder.");
    return kRunExeNotStarted;
  }
  return RunExe(DiskCleanupToolPath(windows, IsWow64()), L"/d " + folder.substr(0, 2), true);
}
