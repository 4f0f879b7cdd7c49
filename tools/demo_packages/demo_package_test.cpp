// The demo packages run as the installer runs them: copied as a download
// would be, started elevated through RunExe with the installer's own command
// lines, reporting to a window of this test. On Windows the NSIS packages
// run under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/testing/machine_fixture.h"
#include "platform/windowing.h"
#include "system/dotnet.h"
#include "system/folders.h"
#include "system/installed_products.h"
#include "system/process_launch.h"
#include "system/text_convert.h"
#include "tools/demo_packages/package_config.h"

namespace demo_package {
namespace {

constexpr uint32_t kInstallProgressMessage = 0x400 + 111;  // WM_USER + 111
constexpr uint32_t kWmClose = 0x0010;
const std::wstring kQuote = L"\"";

std::string Utf8(const std::wstring& text) { return WideToUtf8(text); }

class DemoPackageTest : public platform::testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RemoveKeyAfterwards(platform::RegRoot::kLocalMachine, L"Software\\Tarnwick\\Tarnwick Inkwell");
    RemoveKeyAfterwards(platform::RegRoot::kLocalMachine, L"Software\\Tarnwick\\Tarnwick Mosswell");
    window_ = platform::CreateTopLevelWindow(L"KivDemoPackageTest", L"package test");
    ASSERT_NE(window_, 0u);
  }
  void TearDown() override {
    platform::DestroyTopLevelWindow(window_);
    MachineTest::TearDown();
  }

  // The built package `file` with the configuration `lines`, written into
  // the test's folder as a download is (no execute bit on the sim).
  std::wstring Download(const std::string& file, const std::string& lines) {
    std::ifstream in(std::string(KIV_DEMO_PACKAGES_DIR) + "/" + file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << file << " is not built";
    std::wstring path = Scratch() + Utf8ToWide(file);
    EXPECT_TRUE(platform::WriteWholeFile(path, WithConfig(bytes.str(), lines)));
    return path;
  }

  std::wstring WindowText() const { return IntToHexText(static_cast<int>(window_)); }

  // The percentages posted to the window so far.
  std::vector<uintptr_t> Progress() {
    std::vector<uintptr_t> percents;
    platform::WindowMessage message;
    while (platform::ReceiveWindowMessage(&message, 200)) {
      if (message.window == window_ && message.message == kInstallProgressMessage) percents.push_back(message.wParam);
    }
    return percents;
  }

  static std::string Read(const std::wstring& path) {
    std::string text;
    platform::ReadWholeFile(path, &text);
    return text;
  }

  // The installed program's window once it shows, within a few seconds.
  static platform::WindowHandle ProgramWindow(const std::wstring& title, int waitMs) {
    for (int waited = 0;; waited += 100) {
      if (auto window = platform::FindTopLevelWindow(L"KivDemoApp", title)) return window;
      if (waited >= waitMs) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  static void CloseProgram(platform::WindowHandle window) {
    platform::PostWindowMessage(window, kWmClose, 0, 0);
    for (int i = 0; i < 100 && platform::IsWindowVisibleNow(window); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  platform::WindowHandle window_ = 0;
};

// The product's command line, as the installer builds it for the product.
std::wstring ProductLine(const std::wstring& log, const std::wstring& folder, const std::wstring& window) {
  return L"/VERYSILENT /NOPAGE /LANG=DEU /LOG=" + kQuote + log + kQuote + L" /installpath: " + kQuote + folder +
         kQuote + L" /DIR=" + kQuote + folder + kQuote + L" /KIVWIN=" + window +
         L" /PID=10527 /SCENE_CODE=demo_default /TOKEN_PRODUCTINSTALL_ARG=tok-42";
}

TEST_F(DemoPackageTest, ProductInstallsIntoTheFolderWithProgressLogAndSettings) {
  std::wstring package =
      Download("inkwell_setup_x86.exe", "step_ms=10\nversion=2.5.0.1\ncounter=" + Utf8(Scratch()) + "runs.txt\n");
  std::wstring folder = Scratch() + L"Program Files\\Tarnwick\\T\u00e4rnwick \u00cdnkwell \u65e5\u672c\\";
  std::wstring log = Scratch() + L"KIV-10527.log";

  EXPECT_EQ(RunExe(package, ProductLine(log, folder, WindowText()), false), 0);

  std::vector<uintptr_t> percents = Progress();
  ASSERT_GE(percents.size(), 4u);
  EXPECT_EQ(percents.front(), 0u);
  EXPECT_EQ(percents.back(), 100u);
  for (size_t i = 1; i < percents.size(); ++i) EXPECT_LT(percents[i - 1], percents[i]);

  EXPECT_TRUE(platform::FileExists(folder + L"Inkwell.exe"));
  std::string settings = Read(folder + L"settings.ini");
  for (const char* line : {"lang=DEU", "pid=10527", "scene_code=demo_default", "token=tok-42", "notrun=0"})
    EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
  EXPECT_EQ(GetInstalledPath(L"Tarnwick", 10527), folder);
  EXPECT_EQ(GetInstalledVersion(L"Tarnwick", 10527), L"2.5.0.1");
  std::string logText = Read(log);
  EXPECT_NE(logText.find("progress 100"), std::string::npos) << logText;
  EXPECT_NE(logText.find("exit code 0"), std::string::npos) << logText;

  // The product package does not start the program itself (the installer
  // does); the installed program is a real one that runs until closed.
  EXPECT_EQ(ProgramWindow(L"Inkwell", 300), 0u);
  platform::ShellExecuteRequest start;
  start.file = folder + L"Inkwell.exe";
  start.wantProcess = true;
  platform::ShellExecuteResult started;
  ASSERT_TRUE(platform::ShellExecuteFile(start, &started));
  platform::WindowHandle program = ProgramWindow(L"Inkwell", 10000);
  ASSERT_NE(program, 0u);
  CloseProgram(program);
  ASSERT_NE(started.process, nullptr);
  EXPECT_EQ(started.process->Wait(10000), platform::WaitResult::kSignaled);
  uint32_t code = 1;
  EXPECT_TRUE(started.process->GetExitCode(&code));
  EXPECT_EQ(code, 0u);
}

TEST_F(DemoPackageTest, ExitCodesFollowTheConfiguredRuns) {
  struct Case {
    const char* exit;  // the configuration's exit list; empty: no block at all
    std::vector<int> runs;
  };
  const Case cases[] = {
      {"", {0, 0}},
      {"1603,0", {1603, 0, 0}},      // fails once
      {"5,5,0", {5, 5, 0, 0}},       // fails twice
      {"1603", {1603, 1603, 1603}},  // fails always
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exit);
    std::wstring counter = Scratch() + L"runs-" + std::to_wstring(++n) + L".txt";
    std::string lines = "step_ms=0\ncounter=" + Utf8(counter) + "\n";
    if (*c.exit) lines += std::string("exit=") + c.exit + "\n";
    std::wstring package = Download("inkwell_setup_x64.exe", lines);
    std::wstring folder = Scratch() + L"case " + std::to_wstring(n) + L"\\";
    std::wstring log = Scratch() + L"case-" + std::to_wstring(n) + L".log";
    for (int expected : c.runs) {
      EXPECT_EQ(RunExe(package, ProductLine(log, folder, WindowText()), false), expected);
      std::vector<uintptr_t> percents = Progress();
      ASSERT_FALSE(percents.empty());
      // A failing run stops before the end and says why in its log.
      EXPECT_EQ(percents.back() == 100u, expected == 0);
      EXPECT_NE(Read(log).find("exit code " + std::to_string(expected)), std::string::npos) << Read(log);
    }
  }
}

TEST_F(DemoPackageTest, CompanionStartsItsProgramUnlessNotRun) {
  std::wstring package = Download("mosswell_setup_x86.exe", "step_ms=0\ncounter=" + Utf8(Scratch()) + "runs.txt\n");
  std::wstring hostInfo = Scratch() + L"kiv_fork_msw_20260101120000.txt";
  const std::string hostJson =
      "{\"product_id\":\"10527\",\"prodcutver\":\"2.1\",\"kivversion\":\"1.0.3.7\",\"selectlang\":\"English\"}";
  ASSERT_TRUE(platform::WriteWholeFile(hostInfo, hostJson));
  std::wstring programFiles, ignored;
  GetProgramFilesFolders(&programFiles, &ignored);
  std::wstring folder = programFiles + L"Tarnwick\\Tarnwick Mosswell\\";

  for (bool notRun : {true, false}) {
    SCOPED_TRACE(notRun ? "/NOTRUN" : "without /NOTRUN");
    // The companion's line in fork mode: no folder, so it installs where it
    // installs by default.
    std::wstring line = L"/VERYSILENT /NOPAGE /LANG=ENG /LOG=" + kQuote + Scratch() + L"KIV-10819.log" + kQuote +
                        L" /KIVWIN=" + WindowText() + L" /PID=10819";
    if (notRun) line += L" /NOTRUN /HOSTINFOPATH=" + kQuote + hostInfo + kQuote;
    ASSERT_EQ(RunExe(package, line, false), 0);
    std::vector<uintptr_t> percents = Progress();
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100u);
    EXPECT_TRUE(platform::FileExists(folder + L"Mosswell.exe"));
    EXPECT_EQ(GetCompanionInstallName(), folder + L"Mosswell.exe");
    std::string settings = Read(folder + L"settings.ini");
    EXPECT_NE(settings.find(notRun ? "notrun=1" : "notrun=0"), std::string::npos) << settings;
    if (notRun) {
      EXPECT_NE(settings.find("host_info=" + hostJson), std::string::npos) << settings;
    }

    platform::WindowHandle program = ProgramWindow(L"Mosswell", notRun ? 500 : 10000);
    EXPECT_EQ(program != 0, !notRun);
    if (program) {
      CloseProgram(program);
      EXPECT_FALSE(platform::IsWindowVisibleNow(program));
    }
  }
  platform::DeleteFileAt(folder + L"Mosswell.exe");
  platform::DeleteFileAt(folder + L"settings.ini");
  platform::RemoveDirectoryAt(folder);
}

// The platform serves the companion's package configured as the .NET
// Framework installer's stand-in: run with the framework's command line it
// makes the installer's check pass, and installs nothing of the product.
TEST_F(DemoPackageTest, NetFxStandInRegistersTheFrameworkOnly) {
  RemoveKeyAfterwards(platform::RegRoot::kLocalMachine, L"Software\\Microsoft\\NET Framework Setup\\NDP\\v4");
  ASSERT_FALSE(IsDotNetVersionInstalled(L"4.0"));
  std::ifstream built(std::string(KIV_DEMO_PACKAGES_DIR) + "/netfx_setup.exe", std::ios::binary);
  std::stringstream bytes;
  bytes << built.rdbuf();
  EXPECT_EQ(ParseConfig(bytes.str()).netfxVersion, L"4.0.30319");

  std::wstring package = Download("netfx_setup.exe", "netfx=4.0.30319\nstep_ms=0\ncounter=" + Utf8(Scratch()) + "runs.txt\n");
  ASSERT_EQ(RunExe(package, L"/VERYSILENT /NOPAGE ", false), 0);
  EXPECT_TRUE(IsDotNetVersionInstalled(L"4.0"));
  EXPECT_FALSE(IsDotNetVersionInstalled(L"4.5"));
  EXPECT_EQ(GetCompanionInstallName(), L"");

  const std::wstring ndp = L"Software\\Microsoft\\NET Framework Setup\\NDP\\";
  EXPECT_EQ(NetFxKey(L"3.5.30729"), ndp + L"v3.5");
  EXPECT_EQ(NetFxKey(L"2.0.50727"), ndp + L"v2.0");
  EXPECT_EQ(NetFxKey(L"4.8"), ndp + L"v4\\Full");
}

}  // namespace
}  // namespace demo_package
