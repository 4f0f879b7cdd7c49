// Folder ownership on the simulated machine: the host's owner of the sandbox
// folder stands for the Windows owner.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folder_security.h"
#include "platform/reparse_points.h"
#include "platform/sim/host_files.h"
#include "platform/sim/machine.h"
#include "platform/win_error.h"

namespace platform {

bool CreatePrivateDirectory(const std::wstring& path) {
  std::string host;
  if (!sim::HostPathOf(path, &host)) return false;
  if (mkdir(host.c_str(), 0700) != 0) {
    SetLastErrorCode(errno == ENOENT ? sim::MissingPathError(host) : sim::WinErrorOf(errno));
    return false;
  }
  return chmod(host.c_str(), 0700) == 0;
}

FolderTrust CheckFolderTrust(const std::wstring& path) {
  if (PathCrossesReparsePoint(path)) return FolderTrust::kReparsePoint;
  std::string host;
  struct stat st;
  if (!sim::HostPathOf(path, &host) || lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return FolderTrust::kUnknown;
  }
  return (st.st_uid == geteuid() || st.st_uid == 0) ? FolderTrust::kTrusted : FolderTrust::kForeignOwner;
}

}  // namespace platform
