#include "system/process_search.h"

#include <vector>

#include "platform/process.h"
#include "platform/system_info.h"

std::optional<uint32_t> FindProcessByImagePath(const std::wstring& pathPart) {
  std::vector<platform::ProcessEntry> processes;
  if (pathPart.empty() || !platform::SnapshotProcesses(&processes)) return std::nullopt;
  const uint32_t self = platform::CurrentProcessId();
  for (const platform::ProcessEntry& process : processes) {
    if (process.id != self && process.imagePath.find(pathPart) != std::wstring::npos) return process.id;
  }
  return std::nullopt;
}
