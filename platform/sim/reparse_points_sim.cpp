// Reparse points on the simulated machine: symbolic links of the sandbox.
#include <sys/stat.h>

#include <cerrno>

#include "platform/reparse_points.h"
#include "platform/sim/machine.h"

namespace platform {

bool PathCrossesReparsePoint(const std::wstring& path) {
  if (path.size() < 3 || path[2] != L'\\') return true;
  std::string host;
  if (!sim::HostPathOf(path, &host)) return true;
  // "<sandbox>/C" is the drive's root; every part below it is examined.
  const size_t driveRoot = sim::TheMachine().Sandbox().size() + 2;
  for (size_t end = host.find('/', driveRoot + 1);; end = host.find('/', end + 1)) {
    struct stat st;
    if (lstat(host.substr(0, end).c_str(), &st) != 0) return errno != ENOENT && errno != ENOTDIR;
    if (S_ISLNK(st.st_mode)) return true;
    if (end == std::string::npos) return false;
  }
}

}  // namespace platform
