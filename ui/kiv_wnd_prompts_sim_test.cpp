// The window's prompts on simulated machines: what the install click checks
// (installed version, running product, the folder's permission, write access
// and room), the close flow of the first page with the retention offers, and
// the disk-full prompt of the download. A user answers the real boxes; the
// events are read back from a collector on loopback.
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

namespace {

using namespace kiv_wnd_testing;
using platform::testing::HttpReply;
using platform::testing::HttpRequestRecord;
using platform::testing::HttpTestServer;
using platform::testing::JournalEntries;
using Events = std::vector<std::string>;

constexpr const wchar_t* kInstallFolder = L"C:\\Apps\\Tarn\\";
constexpr uint64_t kMb = 1024 * 1024;

// The product's record in the machine's registry (the process's 32-bit
// view), with `values` (JSON members after a comma) added.
std::string ProductRecord(const std::string& values) {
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

TEST_F(PromptsTest, AnInstalledVersionThatIsNotOlderAsksBeforeItIsOverwritten) {
  struct Case {
    const char* installed;  // "": the record has no version
    const wchar_t* server;
    const wchar_t* answer;  // null: no box expected
    bool started;
    Events events;
  };
  const Case cases[] = {
      // Equal: only three numbers count.
      {"5.2.1.7",
       L"5.2.1.0",
       L"btn_ok",
       true,
       {"downloader_cover_pop", "downloader_cover 5.2.1.7 downloader_cover_yes"}},
      {"5.2.1.7",
       L"5.2.1.0",
       L"btn_cancel",
       false,
       {"downloader_cover_pop", "downloader_cover 5.2.1.7 downloader_cover_no"}},
      {"6.0", L"5.2.1", L"btn_close", false, {"downloader_cover_pop", "downloader_cover 6.0 downloader_cover_no"}},
      {"5.2.0", L"5.2.1", nullptr, true, {}},
      {"", L"5.2.1", nullptr, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " against " + WideToUtf8(c.server));
    const std::string version = *c.installed ? std::string(R"(, "Version": ")") + c.installed + "\"" : "";
    ASSERT_NO_FATAL_FAILURE(
        UseMachine(ProductRecord(version), [&](KivMgr& mgr) { mgr.runtimeConfig.version = c.server; }));
    EXPECT_EQ(ClickInstall(c.answer ? std::vector{c.answer} : std::vector<const wchar_t*>{}), c.started);
    EXPECT_EQ(Contents(),
              c.answer ? std::vector<std::wstring>{Text(L"tipmsg_installed")} : std::vector<std::wstring>{});
    EXPECT_EQ(PromptEvents(), c.events);
    // Only the start of the download joins the run to the statistics.
    EXPECT_EQ(stats_.Get("isjoinexp"), c.started ? "1" : "");
    stats_.SetText("isjoinexp", L"");
  }
}

TEST_F(PromptsTest, ARunningProductStopsTheInstallAndMayBeBroughtToTheFront) {
  struct Case {
    const char* values;
    const wchar_t* answer;  // null: no box expected
    const wchar_t* name;
    const char* button;
  };
  const Case cases[] = {
      {R"(, "InstallName": "C:\\Program Files\\Tarn\\tarn.exe")", L"btn_ok", L"tarn.exe", "ok"},
      // Without an executable the folder is looked for.
      {R"(, "InstallPath": "C:\\Program Files\\Tarn")", L"btn_close", L"Tarn", "close"},
      {R"(, "InstallName": "C:\\Program Files\\Other\\tarn.exe")", nullptr, L"", ""},
      {R"(, "InstallName": "c:\\program files\\tarn\\tarn.exe")", nullptr, L"", ""},  // paths match exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    ASSERT_NO_FATAL_FAILURE(
        UseMachine(ProductRecord(c.values) + ", " +
                   testprogs::ProgramsMember({{"C:\\Program Files\\Tarn\\tarn.exe", "window_holder"}})));
    platform::WindowHandle productWindow = 0;
    auto product = StartInstalledProduct(&productWindow);
    ASSERT_NE(productWindow, 0u);
    EXPECT_EQ(ClickInstall(c.answer ? std::vector{c.answer} : std::vector<const wchar_t*>{}), c.answer == nullptr);

    std::vector<std::string> brought;
    for (auto& entry : JournalEntries("foreground")) {
      if (entry["window"] == std::to_string(productWindow)) brought.push_back(entry["window"]);
    }
    if (c.answer) {
      EXPECT_EQ(Contents(),
                std::vector<std::wstring>{FormatLangText(Text(L"product_is_running_tip"), {std::wstring(c.name)})});
      EXPECT_EQ(brought.size(), std::string(c.button) == "ok" ? 1u : 0u);
      EXPECT_EQ(PromptEvents(), (Events{"pop_view install_error_software",
                                        std::string("pop_click install_error_software ") + c.button}));
    } else {
      EXPECT_TRUE(boxes_.empty());
    }
    product->Terminate(0);
    product->Wait(platform::kWaitInfinite);
  }
}

TEST_F(PromptsTest, ProtectedFoldersAreRefusedOnlyWhereTheProductSaysSo) {
  struct Case {
    const wchar_t* allowed;  // the product's IsAllowInstallAdminPath
    const wchar_t* serverAllowed;
    const wchar_t* folder;
    bool started;
  };
  const Case cases[] = {
      {L"0", L"", L"C:\\Program Files\\Tarn\\", false},
      {L"0", L"", L"C:\\Windows\\Tarn\\", false},
      {L"1", L"", L"C:\\Program Files\\Tarn\\", true},
      {L"1", L"0", L"C:\\Program Files (x86)\\Tarn\\", false},  // the service's word wins
      {L"0", L"", L"C:\\Apps\\Tarn\\", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.folder));
    ASSERT_NO_FATAL_FAILURE(UseMachine("", [&](KivMgr& mgr) {
      mgr.productConfig.IsAllowInstallAdminPath = c.allowed;
      mgr.runtimeConfig.is_allow_install_admin_path = c.serverAllowed;
      mgr.runConfig.Set(&RunConfig::InstallPath, c.folder);
    }));
    ASSERT_TRUE(CreateFolderChain(c.folder));
    // The protected folder's answer does not matter.
    EXPECT_EQ(ClickInstall(c.started ? std::vector<const wchar_t*>{} : std::vector{L"btn_cancel"}), c.started);
    EXPECT_EQ(Contents(),
              c.started ? std::vector<std::wstring>{} : std::vector<std::wstring>{Text(L"tipmsg_adminpath")});
  }

  // A protected folder chosen in the folder picker is not taken either.
  ASSERT_NO_FATAL_FAILURE(UseMachine(R"("folder_picker": "C:\\Program Files\\Tarn")",
                                     [](KivMgr& mgr) { mgr.productConfig.IsAllowInstallAdminPath = L"0"; }));
  HeadlessDriver user(*window_);
  ASSERT_TRUE(user.Click(L"btn_settings"));
  Answer({L"btn_ok"});
  ASSERT_TRUE(user.Click(L"btn_select_dir"));
  EXPECT_EQ(Contents(), std::vector<std::wstring>{Text(L"tipmsg_adminpath")});
  EXPECT_EQ(user.TextOf(L"edit_install_dir"), kInstallFolder);
  EXPECT_EQ(mgr_->runConfig.Get(&RunConfig::InstallPath), kInstallFolder);
}

TEST_F(PromptsTest, AFolderWithoutWriteAccessAsksForAnotherOrStaysOnTheFirstPage) {
  struct Case {
    const wchar_t* answer;
    bool started;
    Events events;
  };
  const Case cases[] = {
      {L"btn_ok", true, {"pop_view install_error_folder", "pop_click install_error_folder ok"}},
      {L"btn_close", false, {"pop_view install_error_folder", "pop_click install_error_folder close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.answer));
    // A drive the machine does not have: the folder can be neither written nor made.
    ASSERT_NO_FATAL_FAILURE(UseMachine(R"("folder_picker": "C:\\Apps\\Other")",
                                       [](KivMgr& mgr) { mgr.runConfig.Set(&RunConfig::InstallPath, L"Q:\\Tarn\\"); }));
    ASSERT_TRUE(CreateFolderChain(L"C:\\Apps\\Other\\"));
    EXPECT_EQ(ClickInstall({c.answer}), c.started);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, Text(L"install_error"));
    EXPECT_EQ(boxes_[0].content, Text(L"unavailable_dir_tip"));
    EXPECT_EQ(boxes_[0].cancel, L"");
    EXPECT_EQ(mgr_->runConfig.Get(&RunConfig::InstallPath), c.started ? L"C:\\Apps\\Other\\" : L"Q:\\Tarn\\");
    EXPECT_EQ(HeadlessDriver(*window_).IsShown(L"lay_before"), !c.started);
    EXPECT_EQ(PromptEvents(), c.events);
    // On the first page the boxes stay in the normal band.
    EXPECT_TRUE(JournalEntries("topmost").empty());
  }
}

TEST_F(PromptsTest, WithoutRoomTheUserCleansTheDiskOrChangesTheFolderOrGoesOnWhenThePackageFits) {
  struct Case {
    std::vector<const wchar_t*> answers;
    uint64_t packageMb;
    bool started;
    const wchar_t* folder;  // where the installation goes
    size_t cleanups;
    Events events;
  };
  const Case cases[] = {
      // Cleaning loops back to the check, which still finds too little room.
      {{L"btn_cancel", L"btn_close"},
       30,
       true,
       kInstallFolder,
       1,
       {"pop_view install_error_disk", "pop_click install_error_disk clean_disk", "pop_view install_error_disk",
        "pop_click install_error_disk close"}},
      {{L"btn_close"},
       200,
       false,
       kInstallFolder,
       0,
       {"pop_view install_error_disk", "pop_click install_error_disk close"}},
      {{L"btn_ok"},
       200,
       true,
       L"D:\\Apps\\",
       0,
       {"pop_view install_error_disk", "pop_click install_error_disk change_install_location"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packageMb);
    // 100 MB free on C: is less than four packages of 30 MB, and D: is large.
    ASSERT_NO_FATAL_FAILURE(UseMachine(
        R"("drives": {"C": {"type": "fixed", "quota_mb": 100}, "D": {"type": "fixed"}},
           "folder_picker": "D:\\Apps", )" +
            testprogs::ProgramsMember({{"C:\\Windows\\Sysnative\\cleanmgr.exe", "exit_with"}}),
        [&](KivMgr& mgr) { mgr.packageSize = c.packageMb * kMb; }));
    ASSERT_TRUE(CreateFolderChain(L"D:\\Apps\\"));
    EXPECT_EQ(ClickInstall(c.answers), c.started);
    ASSERT_EQ(boxes_.size(), c.answers.size());
    EXPECT_EQ(boxes_[0].title, Text(L"install_error"));
    EXPECT_EQ(boxes_[0].content, Text(L"not_enough_disk_space") + L" " + Text(L"change_dir_or_clean_disk"));
    EXPECT_EQ(boxes_[0].ok, Text(L"change_install_location"));
    EXPECT_EQ(boxes_[0].cancel, Text(L"clean_disk"));
    auto cleanups = JournalEntries("process_start");
    ASSERT_EQ(cleanups.size(), c.cleanups);
    for (auto& cleanup : cleanups) {
      EXPECT_EQ(cleanup["file"], "C:\\Windows\\Sysnative\\cleanmgr.exe");
      EXPECT_EQ(cleanup["parameters"], "/d C:");
    }
    if (c.started) {
      EXPECT_EQ(mgr_->runConfig.Get(&RunConfig::InstallPath), c.folder);
    }
    EXPECT_EQ(LogText().find("[ERROR] disk space less then package size.") != std::string::npos, !c.started);
    EXPECT_EQ(PromptEvents(), c.events);
  }
}

TEST_F(PromptsTest, ADiskFullDuringTheDownloadOffersTheCleanUpAboveEverything) {
  const std::pair<const wchar_t*, const char*> cases[] = {{L"btn_ok", "clean_disk"}, {L"btn_close", "close"}};
  for (const auto& [answer, word] : cases) {
    SCOPED_TRACE(word);
    ASSERT_NO_FATAL_FAILURE(
        UseMachine(testprogs::ProgramsMember({{"C:\\Windows\\Sysnative\\cleanmgr.exe", "exit_with"}})));
    ShowDownloadingPage();
    DownTask task;
    task.saveFolder = L"D:\\Tarnwick\\";
    Answer({answer});
    window_->ShowDiskFullPrompt(task);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, Text(L"install_error"));
    EXPECT_EQ(boxes_[0].content, Text(L"not_enough_disk_space"));
    EXPECT_EQ(boxes_[0].ok, Text(L"clean_disk"));
    EXPECT_EQ(boxes_[0].cancel, L"");
    auto topmost = JournalEntries("topmost");
    ASSERT_EQ(topmost.size(), 1u);
    EXPECT_EQ(topmost[0]["window"], std::to_string(boxes_[0].handle));
    EXPECT_EQ(topmost[0]["on"], "1");
    auto cleanups = JournalEntries("process_start");
    ASSERT_EQ(cleanups.size(), std::string(word) == "clean_disk" ? 1u : 0u);
    if (!cleanups.empty()) {
      EXPECT_EQ(cleanups[0]["parameters"], "/d D:");
    }
    EXPECT_EQ(PromptEvents(),
              (Events{"pop_view install_error_disk_full", std::string("pop_click install_error_disk_full ") + word}));
  }
}

TEST_F(PromptsTest, ClosingTheFirstPageMakesTheOfferOrAsksUnlessTheProductIsInstalled) {
  const std::string valueOffer =
      R"({"code":0,"data":{"id":77,"type":1,"tips":{"title":"Before you go","content":"Tarn saves you hours"}}})";
  struct Case {
    const char* name;
    std::string offer;  // the service's answer; empty: no offer
    bool installed;
    std::vector<const wchar_t*> answers;
    std::vector<std::wstring> contents;
    bool closed, started;
    Events events;
  };
  const Case cases[] = {
      {"confirmed", "", false, {L"btn_ok"}, {Text(L"tipmsg_close")}, true, false, {}},
      {"not confirmed", "", false, {L"btn_cancel"}, {Text(L"tipmsg_close")}, false, false, {}},
      {"installed", "", true, {}, {}, true, false, {}},
      {"offer declined",
       valueOffer,
       true,
       {L"btn_cancel"},
       {L"Tarn saves you hours"},
       true,
       false,
       {"pop_view product_value_redeem", "pop_click product_value_redeem give_up"}},
      {"offer taken",
       valueOffer,
       false,
       {L"btn_ok"},
       {L"Tarn saves you hours"},
       false,
       true,
       {"pop_view product_value_redeem", "pop_click product_value_redeem continue_to_install"}},
      {"offer without a title",
       R"({"code":0,"data":{"id":77,"type":1,"tips":{"title":"","content":"Tarn saves you hours"}}})",
       false,
       {L"btn_cancel"},
       {Text(L"tipmsg_close")},
       false,
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(UseMachine(c.installed ? ProductRecord("") : ""));
    if (!c.offer.empty()) {
      service_.Serve("/v1/product/downloader/recovery", c.offer);
      ASSERT_TRUE(mgr_->retention.Query(1001, "5.2.1", "{5D9E-G}", "1.0.3"));
    }
    HeadlessDriver user(*window_);
    ASSERT_TRUE(user.Click(L"cbx_agree"));
    Answer(c.answers);
    stats_.SetText("closetype", L"");
    ASSERT_TRUE(user.Click(L"btn_close"));
    if (c.closed) {
      EXPECT_EQ(MessageLoop::Instance().Run(), 0);  // the run ended
    }
    EXPECT_EQ(Contents(), c.contents);
    if (c.offer == valueOffer) {
      ASSERT_FALSE(boxes_.empty());
      EXPECT_EQ(boxes_[0].title, L"Before you go");
      EXPECT_EQ(boxes_[0].ok, Text(L"continue_to_install"));
      EXPECT_EQ(boxes_[0].cancel, Text(L"give_up"));
    }
    EXPECT_EQ(stats_.Get("closetype"), c.closed ? "3" : "");
    EXPECT_EQ(Visible(), !c.closed);
    EXPECT_EQ(window_->hooks.back(), c.closed ? "close" : c.started ? "download" : "prepare");
    EXPECT_EQ(PromptEvents(), c.events);
  }
}

TEST_F(PromptsTest, TheFreeMembershipIsAppliedForAfterTheInstallStartsAndAFailureShowsInTheMask) {
  struct Case {
    int code;  // the service's answer to the application
    const wchar_t* tip;
  };
  const Case cases[] = {{0, nullptr}, {366001, L"redeem_tip_not_again"}, {7, L"redeem_tip_fail"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_NO_FATAL_FAILURE(UseMachine(""));
    service_.Serve("/v1/product/downloader/recovery",
                   R"({"code":0,"data":{"id":123,"type":2,"tips":{"title":"Gift","content":"A year free"}}})");
    service_.Serve("/v1/product/downloader/recovery/123/apply",
                   R"({"code":)" + std::to_string(c.code) + R"(,"msg":"answered"})");
    ASSERT_TRUE(mgr_->retention.Query(1001, "5.2.1", "{5D9E-G}", "1.0.3"));
    HeadlessDriver user(*window_);
    ASSERT_TRUE(user.Click(L"cbx_agree"));
    std::wstring offered, tip;
    WhenShown(L"kiv_redeembox", L"redeembox", [&](toolkit::Window* box) {
      ASSERT_NE(box, nullptr);
      HeadlessDriver boxUser(*box);
      offered = boxUser.TextOf(L"lbl_content");
      tip = boxUser.TextOf(L"lbl_tip");
      boxUser.TypeText(L"edit_email", L"a@b.cn");
      boxUser.Click(L"btn_ok");
    });
    ASSERT_TRUE(user.Click(L"btn_close"));
    MessageLoop::Instance().RunPending();
    EXPECT_EQ(offered, L"A year free");
    EXPECT_EQ(tip, Text(L"redeem_tip"));
    EXPECT_TRUE(DownloadStarted());
    ASSERT_NE(window_->Mask(), nullptr);

    // The application's end reaches the window as a message.
    for (int i = 0; i < 1000 && LogText().find("[INFO] WM_APPLY_FINISH nErr = ") == std::string::npos; ++i) {
      MessageLoop::Instance().RunFor(std::chrono::milliseconds(10));
    }
    ASSERT_NE(LogText().find("[INFO] WM_APPLY_FINISH nErr = " + std::to_string(c.code)), std::string::npos);
    bool applied = false;
    for (const auto& request : service_.Requests()) {
      applied |= request.path == "/v1/product/downloader/recovery/123/apply" &&
                 request.body.find("\"a@b.cn\"") != std::string::npos;
    }
    EXPECT_TRUE(applied);
    EXPECT_EQ(window_->Mask()->IsTipShown(), c.tip != nullptr);
    if (c.tip) {
      EXPECT_EQ(HeadlessDriver(*window_->Mask()).TextOf(L"lbl_tips"), Text(c.tip));
    }
    Events events{"pop_view free_membership_benefits", "pop_click free_membership_benefits continue_to_install"};
    if (c.code) events.push_back("redeem_failed free_membership_benefits " + std::to_string(c.code));
    EXPECT_EQ(PromptEvents(), events);
  }
}

TEST_F(PromptsTest, GivingUpTheFreeMembershipClosesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(UseMachine(""));
  service_.Serve("/v1/product/downloader/recovery",
                 R"({"code":0,"data":{"id":123,"type":2,"tips":{"title":"Gift","content":"A year free"}}})");
  ASSERT_TRUE(mgr_->retention.Query(1001, "5.2.1", "{5D9E-G}", "1.0.3"));
  WhenShown(L"kiv_redeembox", L"redeembox", [](toolkit::Window* box) {
    ASSERT_NE(box, nullptr);
    HeadlessDriver(*box).Click(L"btn_cancel");
  });
  ASSERT_TRUE(HeadlessDriver(*window_).Click(L"btn_close"));
  EXPECT_EQ(MessageLoop::Instance().Run(), 0);
  EXPECT_EQ(stats_.Get("closetype"), "3");
  EXPECT_EQ(window_->hooks, (std::vector<std::string>{"prepare", "close"}));
  EXPECT_EQ(PromptEvents(),
            (Events{"pop_view free_membership_benefits", "pop_click free_membership_benefits give_up"}));
}

}  // namespace
