// The simulated Restart Manager answers from the record of open handles that
// enforces share modes across the sandbox's processes (host_files.h): every
// process with a handle on the file, this one included, named after its
// image when the sandbox started it (SnapshotProcesses), else after its host
// program (a test, a tool started from the shell).
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_lockers.h"
#include "platform/process.h"
#include "platform/sim/host_files.h"
#include "platform/sim/machine.h"
#include "platform/win_error.h"

namespace platform {
namespace {

std::wstring FileNameOf(const std::wstring& path, wchar_t separator) {
  return path.substr(path.find_last_of(separator) + 1);
}

std::wstring AppNameOf(uint32_t processId, const std::vector<ProcessEntry>& processes) {
  for (const ProcessEntry& process : processes) {
    if (process.id == processId && !process.imagePath.empty()) return FileNameOf(process.imagePath, L'\\');
  }
  char program[4096];
  const std::string link = "/proc/" + std::to_string(processId) + "/exe";
  const ssize_t length = readlink(link.c_str(), program, sizeof(program) - 1);
  return length > 0 ? FileNameOf(sim::WideOf(std::string(program, size_t(length))), L'/') : std::wstring();
}

}  // namespace

bool ListFileLockers(const std::wstring& path, uint32_t maxProcesses, std::vector<FileLocker>* lockers) {
  lockers->clear();
  std::string host;
  if (!sim::HostPathOf(path, &host)) return false;
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;  // nothing holds what is not there
  sim::ShareRecord record;
  if (!record.Open(st)) return false;
  const std::vector<uint32_t> holders = record.HolderIds();
  if (holders.size() > maxProcesses) {
    SetLastErrorCode(kErrorMoreData);  // as RmGetList when the caller's array is too small
    return false;
  }
  std::vector<ProcessEntry> processes;
  SnapshotProcesses(&processes);
  for (uint32_t id : holders) lockers->push_back({id, AppNameOf(id, processes)});
  return true;
}

}  // namespace platform
