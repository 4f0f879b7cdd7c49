// The window's prompts on simulated machines: what the install click checks
// (installed version, running product, the folder's permission, write access
// and room) and the disk-full prompt of the download. A user answers the
// real boxes; the events are read back from a collector on loopback.
#include "ui/prompts_test_fixture.h"

namespace {

using namespace prompts_testing;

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

// A preparation that outlasts the click's wait is still writing what the
// room estimate reads: the estimate is skipped (no box, the install goes on)
// and left to the download's full-disk prompt.
TEST_F(PromptsTest, AClickWhileThePreparationStillRunsSkipsTheRoomEstimate) {
  ASSERT_NO_FATAL_FAILURE(UseMachine(R"("drives": {"C": {"type": "fixed", "quota_mb": 100}})",
                                     [](KivMgr& mgr) { mgr.packageSize = 200 * kMb; }));
  window_->SetPreparing(true);
  EXPECT_TRUE(ClickInstall());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_NE(LogText().find("[WARN] check install space skipped, preparation not done."), std::string::npos);
  window_->SetPreparing(false);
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

}  // namespace
