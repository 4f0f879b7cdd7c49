#include "manager/dotnet_probe.h"

#include "platform/files.h"
#include "platform/resources.h"
#include "platform/system_info.h"
#include "system/log.h"
#include "system/process_launch.h"
#include "system/text_convert.h"

namespace {

// Windows 6.0 and later run the probe as any hidden program; earlier
// systems need the loader's error boxes kept away (RunDotNetProbe).
bool IsVistaOrLater() {
  platform::OsVersionNumbers version;
  return platform::GetVersionInformation(&version) && version.major >= 6;
}

}  // namespace

std::optional<bool> RunDotNetProbeIn(const std::wstring& folder) {
  const std::optional<std::string> program = platform::FindResourceData("EXE", kDotNetProbeResourceId);
  if (!program || program->empty()) return std::nullopt;
  const std::optional<std::string> config = platform::FindResourceData("XML", kDotNetProbeConfigResourceId);
  const std::wstring path = folder + L"NFWCHK.exe";
  const std::wstring configPath = path + L".config";
  bool ready = false;
  if (!platform::WriteWholeFile(path, *program) || (config && !platform::WriteWholeFile(configPath, *config))) {
    Log(1, "[ERROR] write .net probe=[%s] failed!", WideToAnsi(path).c_str());
  } else {
    const std::wstring commandLine = L"\"" + path + L"\"";
    ready = IsVistaOrLater() ? RunHiddenAndWait(commandLine) : RunDotNetProbe(commandLine);
  }
  platform::DeleteFileAt(path);
  platform::DeleteFileAt(configPath);
  Log(3, "[INFO] .net probe ready=[%d].", ready ? 1 : 0);
  return ready;
}
