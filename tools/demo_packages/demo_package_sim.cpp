// A demo installer package for the simulated machine: installs the demo
// product's program into the folder its command line names, posts its
// progress to the installer's window, writes its log, and ends with the
// exit code its configuration block chooses (package_config.h). The same
// steps as the NSIS packages of the Windows build (demo_package.nsi).
//
// Built once per product; the build defines its identity:
// KIV_DEMO_NAME (L"Tarnwick Inkwell"), KIV_DEMO_EXE (L"Inkwell.exe"),
// KIV_DEMO_PID (10527, when /PID= is not given) and KIV_DEMO_START (1: start
// the program at the end unless /NOTRUN).
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "platform/windowing.h"
#include "system/folders.h"
#include "system/text_convert.h"
#include "tools/demo_packages/app_payload.h"
#include "tools/demo_packages/install_switches.h"
#include "tools/demo_packages/package_config.h"

namespace demo_package {
namespace {

constexpr uint32_t kInstallProgressMessage = 0x400 + 111;  // WM_USER + 111
constexpr uint32_t kFailAtPercent = 50;

// The log at /LOG=, rewritten whole after each line so that it is complete
// whenever the package ends.
class PackageLog {
 public:
  explicit PackageLog(std::wstring path) : path_(std::move(path)) {}
  void Line(const std::wstring& text) {
    text_ += WideToUtf8(text) + "\r\n";
    if (!path_.empty()) platform::WriteWholeFile(path_, text_);
  }

 private:
  std::wstring path_;
  std::string text_;
};

// The end of this program's file, where its configuration block is.
std::string OwnTail() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  in.seekg(-static_cast<std::streamoff>(kConfigBlockSize), std::ios::end);
  std::string tail(kConfigBlockSize, '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  return in ? tail : std::string();
}

// Counts this run in the counter file; returns its number (1 for the first).
uint32_t CountRun(const std::wstring& counterFile) {
  std::string text;
  uint32_t runs = platform::ReadWholeFile(counterFile, &text) ? static_cast<uint32_t>(atol(text.c_str())) : 0;
  platform::WriteWholeFile(counterFile, std::to_string(runs + 1));
  return runs + 1;
}

std::wstring DefaultFolder() {
  std::wstring programFiles, ignored;
  GetProgramFilesFolders(&programFiles, &ignored);
  return programFiles + L"Tarnwick\\" + KIV_DEMO_NAME + L"\\";
}

std::string SettingsText(const InstallSwitches& s) {
  std::string hostInfo;
  if (!s.hostInfoPath.empty()) platform::ReadWholeFile(s.hostInfoPath, &hostInfo, 4096);
  if (size_t end = hostInfo.find_first_of("\r\n"); end != std::string::npos) hostInfo.resize(end);
  return "[install]\r\nlang=" + WideToUtf8(s.lang) + "\r\npid=" + WideToUtf8(s.pid) +
         "\r\nscene_code=" + WideToUtf8(s.sceneCode) + "\r\ntoken=" + WideToUtf8(s.token) +
         "\r\nnotrun=" + (s.notRun ? "1" : "0") + "\r\nhost_info=" + hostInfo + "\r\n";
}

// The installed-product record that the installer looks for:
// HKLM\Software\Tarnwick\<name> with PID, InstallInfo, Version,
// InstallName (the program) and InstallPath (the folder).
bool WriteInstalledRecord(const std::wstring& folder, const std::wstring& pid, const std::wstring& version) {
  std::unique_ptr<platform::RegKey> key;
  if (platform::OpenRegKey(platform::RegRoot::kLocalMachine, L"Software\\Tarnwick\\" KIV_DEMO_NAME, platform::kRegAll,
                           platform::RegView::kDefault, true, &key) != platform::kErrorSuccess)
    return false;
  uint32_t id = pid.empty() ? KIV_DEMO_PID : static_cast<uint32_t>(wcstoul(pid.c_str(), nullptr, 10));
  bool ok = key->SetValue(L"PID", platform::MakeRegDword(id)) == platform::kErrorSuccess;
  ok = key->SetValue(L"InstallInfo", platform::MakeRegSz(L"demo package")) == platform::kErrorSuccess && ok;
  ok = key->SetValue(L"Version", platform::MakeRegSz(version)) == platform::kErrorSuccess && ok;
  ok = key->SetValue(L"InstallName", platform::MakeRegSz(folder + KIV_DEMO_EXE)) == platform::kErrorSuccess && ok;
  return key->SetValue(L"InstallPath", platform::MakeRegSz(folder)) == platform::kErrorSuccess && ok;
}

class Installation {
 public:
  Installation(const InstallSwitches& s, const PackageConfig& c) : switches_(s), config_(c), log_(s.log) {}

  uint32_t Run(const std::wstring& tail) {
    log_.Line(L"demo package " KIV_DEMO_NAME L", command line: " + tail);
    std::wstring counter = config_.counterFile.empty()
                               ? GetTempFolder() + L"kiv-demo-" + std::wstring(KIV_DEMO_EXE) + L".attempts"
                               : config_.counterFile;
    uint32_t attempt = CountRun(counter);
    uint32_t exitCode = config_.ExitCodeFor(attempt);
    if (!config_.netfxVersion.empty()) return RegisterNetFx(exitCode);
    std::wstring folder = switches_.Folder().empty() ? DefaultFolder() : switches_.Folder();
    log_.Line(L"run " + std::to_wstring(attempt) + L", folder " + folder);

    Progress(0);
    if (!CreateFolderChain(folder)) return Fail(L"can not create the folder", 2);
    Progress(20);
    if (!platform::WriteWholeFile(folder + KIV_DEMO_EXE, AppPayload())) return Fail(L"can not write " KIV_DEMO_EXE, 3);
    Progress(kFailAtPercent);
    if (exitCode != 0) return Fail(L"failing as configured", exitCode);
    if (!platform::WriteWholeFile(folder + L"settings.ini", SettingsText(switches_)))
      return Fail(L"can not write settings.ini", 4);
    Progress(80);
    if (!WriteInstalledRecord(folder, switches_.pid, config_.version)) return Fail(L"can not write the record", 5);
    Progress(100);
    bool start = config_.start < 0 ? KIV_DEMO_START != 0 : config_.start == 1;
    if (start && !switches_.notRun) StartProgram(folder);
    log_.Line(L"installed, exit code 0");
    return 0;
  }

 private:
  void Progress(uint32_t percent) {
    bool posted =
        switches_.window != 0 && platform::PostWindowMessage(switches_.window, kInstallProgressMessage, percent, 0);
    log_.Line(L"progress " + std::to_wstring(percent) + (posted ? L"" : L" (not posted)"));
    std::this_thread::sleep_for(std::chrono::milliseconds(config_.stepMs));
  }

  // The .NET Framework stand-in: the framework's record and nothing else.
  uint32_t RegisterNetFx(uint32_t exitCode) {
    Progress(0);
    if (exitCode != 0) return Fail(L"failing as configured", exitCode);
    std::unique_ptr<platform::RegKey> key;
    if (platform::OpenRegKey(platform::RegRoot::kLocalMachine, NetFxKey(config_.netfxVersion), platform::kRegAll,
                             platform::RegView::kDefault, true, &key) != platform::kErrorSuccess ||
        key->SetValue(L"Install", platform::MakeRegDword(1)) != platform::kErrorSuccess ||
        key->SetValue(L"Version", platform::MakeRegSz(config_.netfxVersion)) != platform::kErrorSuccess) {
      return Fail(L"can not write the .NET Framework record", 5);
    }
    Progress(100);
    log_.Line(L".NET Framework " + config_.netfxVersion + L" registered, exit code 0");
    return 0;
  }

  uint32_t Fail(const std::wstring& why, uint32_t exitCode) {
    log_.Line(why + L", exit code " + std::to_wstring(exitCode));
    return exitCode;
  }

  void StartProgram(const std::wstring& folder) {
    platform::ShellExecuteRequest request;
    request.verb = L"open";
    request.file = folder + KIV_DEMO_EXE;
    request.directory = folder;
    platform::ShellExecuteResult result;
    bool started = platform::ShellExecuteFile(request, &result);
    log_.Line(std::wstring(L"start ") + request.file + (started ? L"" : L" failed"));
  }

  const InstallSwitches& switches_;
  const PackageConfig& config_;
  PackageLog log_;
};

}  // namespace
}  // namespace demo_package

int main(int argc, char** argv) {
  std::vector<std::wstring> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8ToWide(argv[i]));
  std::wstring tail = demo_package::JoinArguments(args);
  demo_package::InstallSwitches switches = demo_package::ParseInstallSwitches(tail);
  demo_package::PackageConfig config = demo_package::ParseConfig(demo_package::OwnTail());
  platform::ExitCurrentProcess(demo_package::Installation(switches, config).Run(tail));
}
