// Installer runs on the simulated machine with the demo product's real
// installer packages: served by a package host on loopback, downloaded by
// the engine, run elevated by the manager, posting their progress to a
// window of this test.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "engine/md5.h"
#include "manager/manager_test_fixture.h"
#include "platform/testing/journal_entries.h"
#include "platform/windowing.h"
#include "system/process_launch.h"
#include "telemetry/track_id.h"
#include "tools/demo_packages/package_config.h"

namespace manager_testing {
namespace {

constexpr uint32_t kInstallProgressMessage = 0x400 + 111;  // WM_USER + 111
constexpr uint32_t kWmClose = 0x0010;

class InstallRunTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    RemoveKeyAfterwards(platform::RegRoot::kLocalMachine, L"Software\\Tarnwick\\Tarnwick Inkwell");
    RemoveKeyAfterwards(platform::RegRoot::kLocalMachine, L"Software\\Tarnwick\\Tarnwick Mosswell");
    window_handle_ = platform::CreateTopLevelWindow(L"KivInstallRunTest", L"install run");
    ASSERT_NE(window_handle_, 0u);
    Configure();
    // The window's message loop: a package waits while its messages are not
    // taken.
    pump_ = std::thread([this] {
      platform::WindowMessage message;
      while (!stopPump_) {
        if (!platform::ReceiveWindowMessage(&message, 50)) continue;
        if (message.window != window_handle_ || message.message != kInstallProgressMessage) continue;
        std::lock_guard<std::mutex> hold(progressLock_);
        progress_.push_back(message.wParam);
      }
    });
  }
  void TearDown() override {
    stopPump_ = true;
    if (pump_.joinable()) pump_.join();
    platform::DestroyTopLevelWindow(window_handle_);
    ManagerTest::TearDown();
  }

  void Configure() {
    mgr_->SetNotifyHandler(&window_);
    mgr_->saveFolder = Scratch();
    mgr_->productConfig.ProductID = L"10527";
    mgr_->mainWindow = window_handle_;
    mgr_->productConfig.ProductBrand = L"Tarnwick";
    mgr_->productConfig.ProductName = L"Tarnwick Inkwell";
    mgr_->productConfig.StartupProduct = L"10527";
    mgr_->runConfig.Set(&RunConfig::InstallPath, Scratch() + L"Programs\\");
  }
  // A manager of a run of its own.
  void NewRun() {
    mgr_.reset();
    mgr_ = std::make_unique<KivMgr>(ManagerServices{&stats_, events_.get()});
    Configure();
  }

  // The demo package `file` with the configuration `lines`.
  static std::string PackageBytes(const std::string& file, const std::string& lines) {
    std::ifstream in(std::string(KIV_DEMO_PACKAGES_DIR) + "/" + file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << file << " is not built";
    return demo_package::WithConfig(bytes.str(), lines);
  }
  // Serves the package at `path`; its MD5.
  std::string Serve(const std::string& path, const std::string& file, const std::string& lines) {
    const std::string bytes = PackageBytes(file, lines + "step_ms=5\n");
    packages_.Serve(path, bytes);
    return ns_VYN::Md5HexUpper(bytes);
  }
  // A run counter of its own for each package (a Windows path).
  std::string Counter(const std::string& name) { return "counter=" + WideToUtf8(Scratch()) + name + ".runs\n"; }
  int Runs(const std::string& name) {
    std::string text;
    return platform::ReadWholeFile(Scratch() + Utf8ToWide(name) + L".runs", &text) ? atoi(text.c_str()) : 0;
  }

  // The percentages the packages posted to the window so far.
  std::vector<uintptr_t> PostedProgress() {
    std::lock_guard<std::mutex> hold(progressLock_);
    return progress_;
  }

  // Downloads the tasks of `kind` and waits for their ends.
  void Download(int kind) {
    const size_t before = window_.Finished().size();
    int count = 0;
    for (DownTask* task : mgr_->tasks.All()) count += task->kind == kind ? 1 : 0;
    mgr_->StartDownTask(kind);
    ASSERT_TRUE(window_.WaitForFinished(before + count));
  }
  // A window retry of the task: counted, then downloaded again or only made
  // installable again; waits for a download it started.
  void Retry(DownTask& task) {
    task.installRetryCount.Increment();
    const size_t before = window_.Finished().size();
    const bool downloads = !(mgr_->matchedDigests.Contains(task.id) && platform::FileExists(task.fullPath.Get()));
    mgr_->RedownloadTask(task.id);
    if (downloads) {
      ASSERT_TRUE(window_.WaitForFinished(before + 1));
    }
  }
  std::vector<int> ReportedInstalls(int id) {
    std::vector<int> codes;
    for (auto [task, code] : window_.Installs()) {
      if (task == id) codes.push_back(code);
    }
    return codes;
  }

  platform::WindowHandle window_handle_ = 0;
  std::thread pump_;
  std::atomic<bool> stopPump_{false};
  std::mutex progressLock_;
  std::vector<uintptr_t> progress_;
};

TEST_F(InstallRunTest, APreparedRunInstallsEveryKindAndStartsTheProduct) {
  SetProductWebOrigin(Utf8ToWide(packages_.Url("")));
  packages_.Serve("/api/v1/prodweb/trk", R"({"code":0,"data":"trk"})");
  const std::string netMd5 = Serve("/netfx_setup.exe", "mosswell_setup_x86.exe", "start=0\n" + Counter("net"));
  const std::string depMd5 = Serve("/mosswell_setup_x86.exe", "mosswell_setup_x86.exe", "start=0\n" + Counter("dep"));
  const std::string inkMd5 = Serve("/inkwell_setup_x86.exe", "inkwell_setup_x86.exe", Counter("ink"));
  packages_.Serve("/platform/rest/v2/downloader/runtime/",
                  "<twrp><downloader><runtime><version>5.2.1</version><download_url>" +
                      packages_.Url("/inkwell_setup_x86.exe") + "</download_url><md5>" + inkMd5 +
                      "</md5></runtime></downloader></twrp>");
  ProductConfig& p = mgr_->productConfig;
  p.ServerHost = Utf8ToWide(packages_.Url("/platform/"));
  p.ProductExe = L"Inkwell.exe";
  p.ProductArg = L"fromkiv";
  p.SceneCode = L"demo_scene";
  p.Dotnetminver = L"4.0";
  p.Dotneturl = Utf8ToWide(packages_.Url("/netfx_setup.exe"));
  DependentItem dependent;
  dependent.ProductID = L"555";
  dependent.ProductName = L"Tarnwick Mosswell";
  dependent.ProductExe = L"Mosswell.exe";
  dependent.Url_Down = Utf8ToWide(packages_.Url("/mosswell_setup_x86.exe"));
  dependent.md5 = Utf8ToWide(depMd5);
  p.Dependent = {dependent};

  mgr_->PrepareDown();
  std::vector<int> ids;
  for (DownTask* task : mgr_->tasks.All()) ids.push_back(task->id);
  ASSERT_EQ(ids, (std::vector<int>{kDotNetTaskId, 10527, 555}));
  mgr_->BuildInstallPara(L"ENG");
  for (int kind : {kTaskDotNet, kTaskDependent, kTaskProduct}) Download(kind);
  for (auto [id, result] : window_.Finished()) EXPECT_EQ(result, 0) << id;

  for (int kind : {kTaskDotNet, kTaskDependent, kTaskProduct}) EXPECT_TRUE(mgr_->InstallTask(kind)) << kind;
  EXPECT_EQ(window_.Installs(), (std::vector<std::pair<int, int>>{{kDotNetTaskId, 0}, {555, 0}, {10527, 0}}));
  EXPECT_EQ(Runs("net") + Runs("dep") + Runs("ink"), 3);

  const std::wstring folder = Scratch() + L"Programs\\Tarnwick\\Tarnwick Inkwell\\";
  EXPECT_TRUE(platform::FileExists(folder + L"Inkwell.exe"));
  std::string settings;
  ASSERT_TRUE(platform::ReadWholeFile(folder + L"settings.ini", &settings));
  for (const char* line : {"lang=ENG", "pid=10527", "scene_code=demo_scene", "notrun=0"}) {
    EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
  }
  WaitUntil(
      [&] {
        const std::vector<uintptr_t> posted = PostedProgress();
        return std::count(posted.begin(), posted.end(), 100u) >= 2;
      },
      5s);
  const std::vector<uintptr_t> percents = PostedProgress();
  // The dependent and the product get the window on their command line.
  EXPECT_EQ(std::count(percents.begin(), percents.end(), 100u), 2);
  EXPECT_EQ(stats_.PackageLogPath(), GetTempFolder() + L"KIV-10527.log");

  ASSERT_TRUE(mgr_->StartProduct());
  platform::WindowHandle program = 0;
  WaitUntil([&] { return (program = platform::FindTopLevelWindow(L"KivDemoApp", L"Inkwell")) != 0; }, 10s);
  ASSERT_NE(program, 0u) << "the installed product did not start";
  platform::PostWindowMessage(program, kWmClose, 0, 0);
  WaitUntil([&] { return !platform::IsWindowVisibleNow(program); }, 5s);
  bool startedWithArgument = false;
  for (const auto& start : platform::testing::JournalEntries("process_start")) {
    if (start.at("file") == WideToUtf8(folder) + "Inkwell.exe" && start.at("parameters") == "fromkiv") {
      startedWithArgument = true;
    }
  }
  EXPECT_TRUE(startedWithArgument);
  SetProductWebOrigin(L"");
}

TEST_F(InstallRunTest, AFailingPackageIsRetriedUntilItInstalls) {
  struct Case {
    const char* name;
    const char* exits;
    bool digest;
    std::vector<int> reported;
    int downloads;  // a package whose digest matched is run again without a download
  } cases[] = {
      {"fails once, digest known", "exit=1603,0\n", true, {1603, 0}, 1},
      {"fails twice, no digest", "exit=5,5,0\n", false, {5, 5, 0}, 3},
      {"fails always", "exit=1603\n", true, {1603, 1603, 1603}, 1},
  };
  int id = 10527;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun();
    const size_t remarksBefore = LogReportRemarks().size();
    const std::string path = "/ink" + std::to_string(id) + "/inkwell_setup_x86.exe";
    const std::string counter = "ink" + std::to_string(id);
    const std::string md5 = Serve(path, "inkwell_setup_x86.exe", c.exits + Counter(counter));
    DownTask& task = AddTask(id, kTaskProduct, path, c.digest ? md5 + "," : ",");
    task.saveFolder = Scratch() + Utf8ToWide(counter) + L"\\";
    ASSERT_TRUE(platform::CreateDirectoryAt(task.saveFolder));
    task.productName = L"Tarnwick Inkwell";
    task.productExe = L"Inkwell.exe";
    task.isStartupProduct = true;
    mgr_->BuildInstallPara(L"ENG");
    const size_t finishedBefore = window_.Finished().size();
    Download(kTaskProduct);
    for (size_t attempt = 0; attempt < c.reported.size(); ++attempt) {
      if (attempt > 0) Retry(task);
      EXPECT_EQ(mgr_->InstallTask(kTaskProduct), c.reported[attempt] == 0);
      // Without a verified digest the failed package goes, so that the
      // retry downloads it again.
      EXPECT_EQ(platform::FileExists(task.fullPath.Get()), c.reported[attempt] == 0 || c.digest);
    }
    EXPECT_EQ(ReportedInstalls(id), c.reported);
    EXPECT_EQ(window_.Finished().size() - finishedBefore, static_cast<size_t>(c.downloads));
    EXPECT_EQ(Runs(counter), static_cast<int>(c.reported.size()));
    // The first failure's code uploads the log once in the run.
    const std::vector<std::string> remarks = LogReportRemarks();
    EXPECT_EQ(std::vector<std::string>(remarks.begin() + remarksBefore, remarks.end()),
              std::vector<std::string>{"install err=" + std::to_string(c.reported[0])});
    EXPECT_THAT(SentStatistics()["remark1"], ::testing::HasSubstr("{\"install_err_" + std::to_string(id) +
                                                                  "\":" + std::to_string(c.reported[0]) + "}"));
    ++id;
  }
}

TEST_F(InstallRunTest, TheDotNetInstallerFailingAThirdTimeCountsAsInstalled) {
  Serve("/netfx_setup.exe", "mosswell_setup_x86.exe", "start=0\nexit=1\n" + Counter("net"));
  DownTask& task = AddTask(kDotNetTaskId, kTaskDotNet, "/netfx_setup.exe");
  mgr_->BuildInstallPara(L"ENG");
  Download(kTaskDotNet);
  std::vector<bool> done;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) Retry(task);
    done.push_back(mgr_->InstallTask(kTaskDotNet));
  }
  EXPECT_EQ(done, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(ReportedInstalls(kDotNetTaskId), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(Runs("net"), 3);
  EXPECT_EQ(task.installState, kInstalled);
}

// The packages lie in a folder other users can write: between the
// download's digest check and the elevated run the file can be swapped.
TEST_F(InstallRunTest, APackageReplacedAfterItsDigestCheckIsRefusedDeletedAndDownloadedAgain) {
  const std::string md5 = Serve("/inkwell_setup_x86.exe", "inkwell_setup_x86.exe", Counter("ink"));
  DownTask& task = AddTask(10527, kTaskProduct, "/inkwell_setup_x86.exe", md5 + ",");
  task.productName = L"Tarnwick Inkwell";
  task.productExe = L"Inkwell.exe";
  task.isStartupProduct = true;
  mgr_->BuildInstallPara(L"ENG");
  Download(kTaskProduct);
  ASSERT_TRUE(mgr_->matchedDigests.Contains(10527));
  ASSERT_TRUE(platform::WriteWholeFile(task.fullPath.Get(), PackageBytes("inkwell_setup_x86.exe", Counter("planted"))));

  EXPECT_FALSE(mgr_->InstallTask(kTaskProduct));
  EXPECT_EQ(ReportedInstalls(10527), std::vector<int>{kRunExeRefused});
  EXPECT_EQ(Runs("planted"), 0) << "the planted package ran";
  EXPECT_FALSE(platform::FileExists(task.fullPath.Get()));
  EXPECT_FALSE(mgr_->matchedDigests.Contains(10527));

  Retry(task);  // downloads the package again
  EXPECT_TRUE(mgr_->InstallTask(kTaskProduct));
  EXPECT_EQ(Runs("ink"), 1);
}

// The save folder swapped for a link to another folder after the download:
// the file the link reaches is neither run nor deleted.
TEST_F(InstallRunTest, APackageReachedThroughALinkIsNeitherRunNorDeleted) {
  Serve("/inkwell_setup_x86.exe", "inkwell_setup_x86.exe", "exit=1603\n" + Counter("ink"));
  DownTask& task = AddTask(10527, kTaskProduct, "/inkwell_setup_x86.exe");
  task.saveFolder = L"C:\\Users\\Public\\Documents\\Tarnwick\\";
  ASSERT_TRUE(CreateFolderChain(task.saveFolder));
  task.productName = L"Tarnwick Inkwell";
  task.productExe = L"Inkwell.exe";
  mgr_->BuildInstallPara(L"ENG");
  Download(kTaskProduct);
  ASSERT_TRUE(platform::FileExists(task.fullPath.Get()));

  const std::string victim = WriteHostFile("C/Windows/System32/inkwell_setup_x86.exe",
                                           PackageBytes("inkwell_setup_x86.exe", Counter("victim")));
  const std::string save = Sandbox() + "/C/Users/Public/Documents/Tarnwick";
  ASSERT_EQ(rename(save.c_str(), (save + ".old").c_str()), 0);
  ASSERT_EQ(symlink((Sandbox() + "/C/Windows/System32").c_str(), save.c_str()), 0);

  EXPECT_FALSE(mgr_->InstallTask(kTaskProduct));
  EXPECT_EQ(ReportedInstalls(10527), std::vector<int>{kRunExeRefused});
  EXPECT_EQ(Runs("victim"), 0) << "the file behind the link ran";
  EXPECT_EQ(access(victim.c_str(), F_OK), 0) << "the file behind the link was deleted";
}

TEST_F(InstallRunTest, OnlyAPlainProgramNameInTheInstallationFolderIsStarted) {
  DownTask& task = AddTask(10527, kTaskProduct, "/inkwell_setup_x86.exe");
  task.installDir = Scratch();
  struct Case {
    const wchar_t* exe;
    const wchar_t* arg;
    const char* logLine;
    size_t logged;  // so far in the test
  } cases[] = {
      {L"..\\..\\Windows\\System32\\cmd.exe", L"", "[ERROR] startup refused", 1},
      {L"C:\\Windows\\System32\\cmd.exe", L"", "[ERROR] startup refused", 2},
      {L"sub\\Inkwell.exe", L"", "[ERROR] startup refused", 3},
      {L"Inkwell.exe", L"/S \"C:\\evil.dll\"", "[WARN] startup arg=[/S \"C:\\evil.dll\"] left out", 1},
  };
  for (const Case& c : cases) {
    task.productExe = c.exe;
    task.productArg = c.arg;
    task.productExePath = Scratch() + c.exe;
    EXPECT_FALSE(mgr_->StartProduct()) << WideToUtf8(c.exe);
    EXPECT_EQ(LogCount(c.logLine), c.logged) << c.logLine;
    for (const auto& start : platform::testing::JournalEntries("process_start")) {
      ADD_FAILURE() << "started " << start.at("file") << " " << start.at("parameters");
    }
  }
}

}  // namespace
}  // namespace manager_testing
