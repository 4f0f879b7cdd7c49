#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "config/run_config_file.h"
#include "manager/kiv_mgr.h"
#include "platform/files.h"
#include "platform/testing/machine_fixture.h"
#include "system/simple_log.h"
#include "system/text_convert.h"

namespace {

using ::testing::HasSubstr;

// A manager whose run configuration file lies in the test's scratch folder,
// with a log of its own.
class RunConfigTest : public platform::testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    logFile_ = WideToAnsi(Scratch()) + "twKIV.log";
    logger_ = std::make_unique<simpleLog>(logFile_);
    logger_->Open();
    InstallLogger(logger_.get());
    path_ = Scratch() + L"KIV_DOWNTASK_10527.xml";
  }
  void TearDown() override {
    InstallLogger(nullptr);
    MachineTest::TearDown();
  }
  std::unique_ptr<KivMgr> Manager(bool forkMode = false) {
    auto mgr = std::make_unique<KivMgr>();
    mgr->runConfigPath = path_;
    mgr->forkMode = forkMode;
    return mgr;
  }
  std::string LogText() {
    std::string text;
    platform::ReadWholeFile(AnsiToWide(logFile_), &text);
    return text;
  }
  void ExpectFirstRun(const KivMgr& mgr) {
    EXPECT_FALSE(mgr.resumeFlag);
    EXPECT_EQ(mgr.runConfig.Get(&RunConfig::Status), L"0");
    EXPECT_EQ(mgr.runConfig.Get(&RunConfig::AgreeExtInstall), L"1");
    EXPECT_EQ(mgr.runConfig.Get(&RunConfig::SelectLang), L"");
  }
  std::string logFile_;
  std::unique_ptr<simpleLog> logger_;
  std::wstring path_;
};

TEST_F(RunConfigTest, AnInterruptedRunIsResumedByTheNextStart) {
  auto first = Manager();
  first->ReadRunConfig();
  ExpectFirstRun(*first);
  first->runConfig.Set(&RunConfig::Status, L"1");
  first->runConfig.Set(&RunConfig::SelectLang, L"Deutsch");
  first->runConfig.Set(&RunConfig::InstallPath, L"D:\\Tools & \"Apps\"\\");
  first->runConfig.Set(&RunConfig::AgreeExtInstall, L"");
  first->WriteRunConfig();
  EXPECT_FALSE(platform::FileExists(path_ + L".tmp"));

  auto second = Manager();
  second->ReadRunConfig();
  EXPECT_TRUE(second->resumeFlag);
  EXPECT_EQ(second->runConfig.Get(&RunConfig::SelectLang), L"Deutsch");
  EXPECT_EQ(second->runConfig.Get(&RunConfig::InstallPath), L"D:\\Tools & \"Apps\"\\");
  EXPECT_EQ(second->runConfig.Get(&RunConfig::AgreeExtInstall), L"");

  second->DeleteRunConfig();
  EXPECT_FALSE(second->resumeFlag);
  EXPECT_FALSE(platform::FileExists(path_));
  auto third = Manager();
  third->ReadRunConfig();
  ExpectFirstRun(*third);

  std::string log = LogText();
  EXPECT_THAT(log, HasSubstr("[INFO] ReadRunConfig"));
  EXPECT_THAT(log, HasSubstr("[INFO] WriteRunConfig"));
}

TEST_F(RunConfigTest, ForkModeReadsButNeverWritesOrDeletes) {
  ASSERT_TRUE(platform::WriteWholeFile(path_, "<config><Status>1</Status><SelectLang>English</SelectLang></config>"));
  auto fork = Manager(true);
  fork->ReadRunConfig();
  EXPECT_TRUE(fork->resumeFlag);
  EXPECT_EQ(fork->runConfig.Get(&RunConfig::SelectLang), L"English");
  fork->runConfig.Set(&RunConfig::SelectLang, L"Svenska");
  fork->WriteRunConfig();
  fork->DeleteRunConfig();
  EXPECT_FALSE(fork->resumeFlag);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path_, &bytes));
  EXPECT_THAT(bytes, HasSubstr("English"));
  EXPECT_THAT(LogText(), ::testing::Not(HasSubstr("WriteRunConfig")));
}

TEST_F(RunConfigTest, WithoutAPathNothingIsReadOrWritten) {
  auto mgr = Manager();
  mgr->runConfigPath.clear();
  mgr->runConfig.Set(&RunConfig::Status, L"1");
  mgr->ReadRunConfig();
  EXPECT_FALSE(mgr->resumeFlag);  // nothing at all was done, not even the flag
  mgr->WriteRunConfig();
  mgr->DeleteRunConfig();
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(Scratch(), &entries));
  for (const auto& entry : entries) EXPECT_THAT(WideToUtf8(entry.name), ::testing::Not(HasSubstr("KIV_DOWNTASK")));
}

TEST_F(RunConfigTest, UnreadableFilesReadAsNoPreviousRun) {
  const std::string oversized = "<config><Status>1</Status>" + std::string(2 << 20, ' ') + "</config>";
  for (const std::string& bytes :
       {std::string("<config><Status>1</Sta"), std::string("\xFF\xFE<\0c\0", 6), oversized}) {
    ASSERT_TRUE(platform::WriteWholeFile(path_, bytes));
    auto mgr = Manager();
    mgr->ReadRunConfig();
    ExpectFirstRun(*mgr);
  }
  EXPECT_THAT(LogText(), HasSubstr("[WARN] ReadRunConfig, file unreadable"));
  EXPECT_THAT(LogText(), HasSubstr("[WARN] ReadRunConfig, file not read, err=[223]"));
}

TEST_F(RunConfigTest, AFailedWriteKeepsThePreviousFileAndTheValues) {
  auto mgr = Manager();
  mgr->runConfig.Set(&RunConfig::Status, L"1");
  mgr->WriteRunConfig();
  // A folder where the partial file would go makes the next write fail.
  ASSERT_TRUE(platform::CreateDirectoryAt(path_ + L".tmp"));
  mgr->runConfig.Set(&RunConfig::SelectLang, L"日本語");
  mgr->WriteRunConfig();
  EXPECT_EQ(mgr->runConfig.Get(&RunConfig::SelectLang), L"日本語");
  EXPECT_THAT(LogText(), HasSubstr("[WARN] WriteRunConfig failed"));
  auto next = Manager();
  next->ReadRunConfig();
  EXPECT_TRUE(next->resumeFlag);
  EXPECT_EQ(next->runConfig.Get(&RunConfig::SelectLang), L"");
  platform::RemoveDirectoryAt(path_ + L".tmp");
}

// The file lies in a folder other users can write, and the package's
// temporary file it names is deleted later by this elevated installer.
TEST_F(RunConfigTest, OnlyATemporaryPackageFileDirectlyInTheSaveFolderIsTaken) {
  const std::wstring save = Scratch();
  const std::wstring own = save + L"inkwell_setup_x64.exe.~P2S";
  ASSERT_TRUE(platform::WriteWholeFile(own, "partial"));
  const std::pair<std::wstring, bool> cases[] = {
      {own, true},
      {save + L"not_yet_created.exe.~P2S", true},
      {save + L"lower_case.exe.~p2s", true},  // the same name to Windows
      {L"C:\\Windows\\System32\\config\\SAM", false},
      {save + L"inkwell_setup_x64.exe", false},
      {save + L"sub\\x.exe.~P2S", false},
      {save + L"..\\x.exe.~P2S", false},
      {save + L"x.exe.~P2S\\..\\..\\boot.ini", false},
      {save + L"x.exe:hidden.~P2S", false},
      {save + L".~P2S", false},
      {save + L"x.exe.~P2S ", false},
      {L"\\\\server\\share\\x.exe.~P2S", false},
      {L"x.exe.~P2S", false},
  };
  for (const auto& [tmpPath, taken] : cases) {
    SCOPED_TRACE(WideToUtf8(tmpPath));
    RunConfig written;
    written.Status = L"1";
    written.TmpPackagePath = tmpPath;
    ASSERT_TRUE(platform::WriteWholeFile(path_, RunConfigDocument(written)));
    auto mgr = Manager();
    mgr->saveFolder = save;
    mgr->ReadRunConfig();
    EXPECT_EQ(mgr->runConfig.Get(&RunConfig::TmpPackagePath), taken ? tmpPath : L"");
    EXPECT_TRUE(mgr->resumeFlag);  // the rest of the file still counts
  }
  EXPECT_THAT(LogText(),
              HasSubstr("[WARN] ReadRunConfig, TmpPackagePath=[C:\\Windows\\System32\\config\\SAM] ignored"));
}

// The engine's callback records the package's temporary file and writes while
// the download thread records the started downloads and writes: every value
// set before a write is in that write's file.
TEST_F(RunConfigTest, UpdatesAndWritesFromSeveralThreadsLoseNothing) {
  auto mgr = Manager();
  constexpr int kRounds = 60;
  std::thread engine([&] {
    for (int i = 1; i <= kRounds; ++i) {
      mgr->runConfig.Set(&RunConfig::TmpPackagePath, L"C:\\Save\\package" + std::to_wstring(i) + L".exe.~P2S");
      mgr->WriteRunConfig();
    }
  });
  std::thread download([&] {
    for (int i = 1; i <= kRounds; ++i) {
      mgr->runConfig.Set(&RunConfig::InstallPath, L"D:\\Apps" + std::to_wstring(i) + L"\\");
      mgr->runConfig.Set(&RunConfig::Status, L"1");
      mgr->WriteRunConfig();
    }
  });
  std::thread window([&] {
    for (int i = 1; i <= kRounds; ++i) mgr->runConfig.Set(&RunConfig::SelectLang, i % 2 ? L"English" : L"Deutsch");
  });
  engine.join();
  download.join();
  window.join();
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path_, &bytes));
  EXPECT_THAT(bytes, HasSubstr("<Status>1</Status>"));
  EXPECT_THAT(bytes, HasSubstr("<InstallPath>D:\\Apps" + std::to_string(kRounds) + "\\</InstallPath>"));
  EXPECT_THAT(bytes, HasSubstr("package" + std::to_string(kRounds) + ".exe.~P2S</TmpPackagePath>"));
}

}  // namespace
