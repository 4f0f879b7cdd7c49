#pragma once
// Installer runs with the demo product's real installer packages: served by
// a package host on loopback, downloaded by the engine, run elevated by the
// manager, posting their progress to a window of the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/md5.h"
#include "manager/manager_test_fixture.h"
#include "platform/windowing.h"
#include "tools/demo_packages/package_config.h"

namespace manager_testing {

constexpr uint32_t kInstallProgressMessage = 0x400 + 111;  // WM_USER + 111
constexpr uint32_t kWmClose = 0x0010;

class InstallRunTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    RemoveKeyAfterwards(platform::RegRoot::kLocalMachine, L"Software\\Tarnwick\\Tarnwick Inkwell");
    RemoveKeyAfterwards(platform::RegRoot::kLocalMachine, L"Software\\Tarnwick\\Tarnwick Mosswell");
    RemoveKeyAfterwards(platform::RegRoot::kLocalMachine, L"Software\\Microsoft\\NET Framework Setup\\NDP\\v4");
    // The window and its message loop on a thread of their own (a window's
    // messages reach the thread that made it): a package waits while its
    // messages are not taken.
    std::promise<platform::WindowHandle> made;
    std::future<platform::WindowHandle> madeWindow = made.get_future();
    pump_ = std::thread([this, made = std::move(made)]() mutable {
      const platform::WindowHandle window = platform::CreateTopLevelWindow(L"KivInstallRunTest", L"install run");
      made.set_value(window);
      platform::WindowMessage message;
      while (window != 0 && !stopPump_) {
        if (!platform::ReceiveWindowMessage(&message, 50)) continue;
        if (message.window != window || message.message != kInstallProgressMessage) continue;
        std::lock_guard<std::mutex> hold(progressLock_);
        progress_.push_back(message.wParam);
      }
      platform::DestroyTopLevelWindow(window);
    });
    window_handle_ = madeWindow.get();
    ASSERT_NE(window_handle_, 0u);
    Configure();
  }
  void TearDown() override {
    stopPump_ = true;
    if (pump_.joinable()) pump_.join();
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
  // The startup product as task `id`, with a package of its own (the
  // configuration `lines`, counted as "ink<id>"), its own save folder and
  // its command line; not downloaded yet.
  DownTask& AddOwnProductTask(int id, const std::string& lines, bool digest) {
    const std::string path = "/ink" + std::to_string(id) + "/inkwell_setup_x86.exe";
    const std::string counter = "ink" + std::to_string(id);
    const std::string md5 = Serve(path, "inkwell_setup_x86.exe", lines + Counter(counter));
    DownTask& task = AddTask(id, kTaskProduct, path, digest ? md5 + "," : ",");
    task.saveFolder = Scratch() + Utf8ToWide(counter) + L"\\";
    EXPECT_TRUE(platform::CreateDirectoryAt(task.saveFolder));
    task.productName = L"Tarnwick Inkwell";
    task.productExe = L"Inkwell.exe";
    task.isStartupProduct = true;
    mgr_->BuildInstallPara(L"ENG");
    return task;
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

}  // namespace manager_testing
