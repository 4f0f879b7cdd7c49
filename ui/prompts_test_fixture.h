#pragma once
// The fixture of the window's prompt tests on simulated machines: the
// window on a machine of the test's own, a user who answers the real boxes,
// and the events read back from a collector on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "manager/down_task.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/testing/http_test_server.h"
#include "platform/testing/journal_entries.h"
#include "service/service_hosts.h"
#include "system/folders.h"
#include "system/simple_log.h"
#include "system/text_convert.h"
#include "telemetry/collector_form_test_support.h"
#include "tools/testprogs/test_programs.h"
#include "ui/kiv_wnd_test_fixture.h"
#include "ui/mask_wnd.h"

namespace prompts_testing {

using namespace kiv_wnd_testing;
using platform::testing::HttpReply;
using platform::testing::HttpRequestRecord;
using platform::testing::HttpTestServer;
using platform::testing::JournalEntries;
using Events = std::vector<std::string>;

inline constexpr const wchar_t* kInstallFolder = L"C:\\Apps\\Tarn\\";
inline constexpr uint64_t kMb = 1024 * 1024;

// The product's record in the machine's registry (the process's 32-bit
// view), with `values` (JSON members after a comma) added.
inline std::string ProductRecord(const std::string& values) {
  return R"("registry": {"HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Tarn": {"PID": 1001, "InstallInfo": "x")" + values +
         "}}";
}

class PromptsTest : public KivWndTest {
 protected:
  // What a message box showed when the user answered it.
  struct Box {
    std::wstring title, content, ok, cancel;  // a hidden button's text is empty
    platform::WindowHandle handle = 0;
  };

  void SetUp() override {
    ASSERT_TRUE(collector_.Start());
    ASSERT_TRUE(service_.Start());
    collector_.Handle("/collect", [](const HttpRequestRecord&) { return HttpReply{}; });
    service_.Serve("/v3/user/client/token", R"({"code":0,"data":{"access_token":"tok"}})");
    SetServiceBases({service_.Url(""), service_.Url("")});
    KivWndTest::SetUp();
    if (HasFatalFailure()) return;
    logger_ = std::make_unique<simpleLog>(WideToAnsi(Scratch()) + "twKIV.log");
    logger_->Open();
    InstallLogger(logger_.get());
    ConnectCollector();
  }
  void TearDown() override {
    MessageLoop::Instance().RunPending();  // answers nobody asked for meet no box
    InstallLogger(nullptr);
    ResetServiceBases();
    KivWndTest::TearDown();
  }

  // The window anew on a machine with these profile members, its install
  // folder kInstallFolder (created), then `configure` applied to the manager.
  void UseMachine(const std::string& members, const std::function<void(KivMgr&)>& configure = {}) {
    events_->RequestStop();
    DropWindow();
    collector_.ClearRecords();
    boxes_.clear();
    UseProfile("{" + members + "}");
    ASSERT_FALSE(IsSkipped());
    ASSERT_TRUE(CreateFolderChain(kInstallFolder));
    BuildWindow([&](KivMgr& mgr) {
      mgr.runConfig.Set(&RunConfig::InstallPath, kInstallFolder);
      if (configure) configure(mgr);
    });
    ConnectCollector();
  }
  void ConnectCollector() { events_->Setup({collector_.Url("/collect?project=UA_Kiv_Web")}, "{5D9E-G}", "UA-Kiv-Web"); }

  // Runs `act` on the next window of that class and title once it is up
  // (its input and the modal loop that waits for it may come a few idle
  // turns after the action was queued); on none when it does not come.
  void WhenShown(const wchar_t* className, const wchar_t* title, std::function<void(toolkit::Window*)> act,
                 int tries = 1000) {
    MessageLoop::Instance().AddIdleAction([=, this] {
      toolkit::Window* window = TopWindow(className, title);
      if (!window && tries > 0) return WhenShown(className, title, act, tries - 1);
      act(window);
    });
  }

  // Answers the next message boxes in turn, one button each, recording what
  // they showed; a box beyond them is closed and recorded as unexpected.
  void Answer(const std::vector<const wchar_t*>& buttons) {
    if (buttons.empty()) {
      WhenShown(L"kiv_messagebox", L"messagebox", [this](toolkit::Window* box) {
        if (!box) return;
        boxes_.push_back(Box{L"(unexpected)", HeadlessDriver(*box).TextOf(L"edit_content"), L"", L"", 0});
        HeadlessDriver(*box).Click(L"btn_close");
      });
      return;
    }
    WhenShown(L"kiv_messagebox", L"messagebox", [this, buttons](toolkit::Window* box) {
      if (!box) {
        boxes_.push_back(Box{L"(no box)", L"", L"", L"", 0});
      } else {
        HeadlessDriver user(*box);
        auto shown = [&user](const wchar_t* name) { return user.IsShown(name) ? user.TextOf(name) : L""; };
        boxes_.push_back({user.TextOf(L"lbl_title"), user.TextOf(L"edit_content"), shown(L"btn_ok"),
                          shown(L"btn_cancel"), box->Handle()});
        user.Click(buttons.front());
      }
      Answer({buttons.begin() + 1, buttons.end()});
    });
  }
  std::vector<std::wstring> Contents() const {
    std::vector<std::wstring> contents;
    for (const Box& box : boxes_) contents.push_back(box.content);
    return contents;
  }

  // Ticks the terms, clicks install and answers the boxes that come up;
  // true when the download was asked for.
  bool ClickInstall(const std::vector<const wchar_t*>& answers = {}) {
    HeadlessDriver user(*window_);
    if (!window_->TermsAccepted()) user.Click(L"cbx_agree");
    Answer(answers);
    user.Click(L"btn_install");
    MessageLoop::Instance().RunPending();
    return DownloadStarted();
  }
  bool DownloadStarted() const { return std::count(window_->hooks.begin(), window_->hooks.end(), "download") == 1; }

  // The prompt events so far: "pop_view PAGE", "pop_click PAGE BUTTON",
  // "downloader_cover_pop", "downloader_cover VERSION BUTTON",
  // "redeem_failed PAGE ERROR".
  Events PromptEvents() {
    auto received = kiv_analytics::testing::CollectedUpTo(*events_, "test_marker", [this] {
      std::vector<std::string> bodies;
      for (const auto& request : collector_.Requests()) bodies.push_back(request.body);
      return kiv_analytics::testing::CollectedEventsOf(bodies);
    });
    EXPECT_TRUE(received) << "the collector got no marker";
    Events events;
    for (auto& [name, p] : received.value_or(std::vector<kiv_analytics::testing::CollectedEvent>{})) {
      if (name == "pop_view") events.push_back(name + " " + p["page"]);
      if (name == "pop_click") events.push_back(name + " " + p["page"] + " " + p["button"]);
      if (name == "downloader_cover_pop") events.push_back(name);
      if (name == "downloader_cover") events.push_back(name + " " + p["cover_version"] + " " + p["button"]);
      if (name == "redeem_failed") events.push_back(name + " " + p["page"] + " " + p["error"]);
    }
    return events;
  }

  std::string LogText() {
    std::string text;
    platform::ReadWholeFile(Scratch() + L"twKIV.log", &text);
    return text;
  }

  // Starts the product's executable (a window holder) where it is installed.
  std::unique_ptr<platform::Process> StartInstalledProduct(platform::WindowHandle* window) {
    platform::ProcessStart start;
    start.commandLine = L"\"C:\\Program Files\\Tarn\\tarn.exe\" TarnMain \"Tarn Editor\" 20000 visible";
    auto product = platform::StartProcess(start);
    for (int i = 0; i < 500 && product && (*window = platform::FindTopLevelWindow(L"TarnMain", L"Tarn Editor")) == 0;
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return product;
  }

  HttpTestServer collector_{"127.0.0.1"};
  HttpTestServer service_{"127.0.0.1"};
  std::unique_ptr<simpleLog> logger_;
  std::vector<Box> boxes_;
};

}  // namespace prompts_testing
