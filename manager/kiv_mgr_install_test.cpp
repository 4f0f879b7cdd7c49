// Installer runs with the demo product's real installer packages (on
// Windows the NSIS-built ones, started elevated through the shell): every
// kind installed and the product started, failures retried, the .NET rule,
// a package changed after its check refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "manager/install_run_fixture.h"
#include "platform/testing/file_holder.h"
#include "system/dotnet.h"
#include "system/process_launch.h"
#include "telemetry/track_id.h"

namespace manager_testing {
namespace {

TEST_F(InstallRunTest, APreparedRunInstallsEveryKindAndStartsTheProduct) {
  SetProductWebOrigin(Utf8ToWide(packages_.Url("")));
  packages_.Serve("/api/v1/prodweb/trk", R"({"code":0,"data":"trk"})");
  Serve("/netfx_setup.exe", "netfx_setup.exe", "netfx=4.0.30319\n" + Counter("net"));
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
  EXPECT_TRUE(IsDotNetVersionInstalled(L"4.0"));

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
  std::string arguments;
  EXPECT_TRUE(platform::ReadWholeFile(folder + L"started_with.txt", &arguments));
  EXPECT_EQ(arguments, "fromkiv");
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
    const std::string counter = "ink" + std::to_string(id);
    DownTask& task = AddOwnProductTask(id, c.exits, c.digest);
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
  Serve("/netfx_setup.exe", "netfx_setup.exe", "netfx=4.0.30319\nexit=1\n" + Counter("net"));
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

// A virus scanner holds the fresh package, sharing nothing, when the install
// monitor comes to it: the package is locked, checked against its digest and
// run once the scanner lets go; a scanner that keeps it is given up on after
// the back-off, as a package that can not be locked, and named in the log.
TEST_F(InstallRunTest, APackageAnotherProcessHoldsIsCheckedAndRunOnceItLetsGo) {
  const std::wstring holderProgram = TestProgram("hold_file");
  const struct {
    uint32_t holdMs;
    int reported;
  } cases[] = {{2000, 0}, {60000, kRunExeLockFailed}};
  int id = 10527;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holdMs);
    NewRun();
    DownTask& task = AddOwnProductTask(id, "", true);
    Download(kTaskProduct);
    platform::testing::FileHolder holder;
    ASSERT_TRUE(holder.Start(holderProgram, task.fullPath.Get(), platform::kShareNone, c.holdMs));
    const std::string holderLine = holder.LockerLogLine();

    EXPECT_EQ(mgr_->InstallTask(kTaskProduct), c.reported == 0);
    EXPECT_EQ(ReportedInstalls(id), std::vector<int>{c.reported});
    EXPECT_EQ(Runs("ink" + std::to_string(id)), c.reported == 0 ? 1 : 0);
    if (!holderLine.empty() && c.reported != 0) {
      EXPECT_THAT(LogText(), ::testing::HasSubstr(holderLine));
    }
    ++id;
  }
}

}  // namespace
}  // namespace manager_testing
