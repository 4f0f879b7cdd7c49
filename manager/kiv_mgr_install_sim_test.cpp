// Installer runs on the simulated machine that a real Windows machine can not
// stage in a test: a save folder swapped for a link into the system folder,
// and the product's start refused for names that leave its folder (the
// machine's journal shows that nothing started).
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "manager/install_run_fixture.h"
#include "platform/process.h"
#include "platform/testing/journal_entries.h"
#include "system/process_launch.h"

namespace manager_testing {
namespace {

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

// A run killed while its package ran left the package running: the next
// run's installation waits for it instead of running the package beside it.
TEST_F(InstallRunTest, APackageLeftRunningByAStoppedRunIsNotStartedBesideIt) {
  packages_.Serve("/inkwell_setup_x86.exe", PackageBytes("inkwell_setup_x86.exe", "step_ms=150\n" + Counter("ink")));
  DownTask& task = AddTask(10527, kTaskProduct, "/inkwell_setup_x86.exe");
  task.saveFolder = L"C:\\Users\\Public\\Documents\\Tarnwick\\";
  ASSERT_TRUE(CreateFolderChain(task.saveFolder));
  mgr_->BuildInstallPara(L"ENG");
  Download(kTaskProduct);
  const std::wstring package = task.fullPath.Get();
  platform::ProcessStart start;
  start.commandLine = L"\"" + package + L"\" /VERYSILENT";
  std::unique_ptr<platform::Process> earlier = platform::StartProcess(start);
  ASSERT_TRUE(earlier);

  std::atomic<bool> done{false};
  std::atomic<int> most{0};
  std::thread watch([&] {
    while (!done) {
      std::vector<platform::ProcessEntry> processes;
      int running = 0;
      if (platform::SnapshotProcesses(&processes)) {
        for (const platform::ProcessEntry& p : processes) running += p.imagePath == package ? 1 : 0;
      }
      most = std::max(most.load(), running);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  EXPECT_TRUE(mgr_->InstallTask(kTaskProduct));
  done = true;
  watch.join();
  EXPECT_EQ(most.load(), 1) << "the package ran twice at once";
  EXPECT_EQ(Runs("ink"), 2);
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
