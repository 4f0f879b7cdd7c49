// The installer's run without its window, end to end: kiv-install against
// the real kiv-platform.
#include "tools/kiv_install/installer_run_fixture.h"

namespace {

using namespace kiv_install_testing;

TEST_F(KivInstallRunTest, InstallsTheProductStartsItAndReportsTheRun) {
  ASSERT_EQ(RunInstaller(), 0) << output_;
  EXPECT_TRUE(platform::FileExists(std::wstring(kInstallFolder) + L"Inkwell.exe")) << output_;
  EXPECT_TRUE(platform::FileExists(std::wstring(kInstallFolder) + L"settings.ini"));
  ExpectProductStartedAndClose();
  EXPECT_THAT(output_, HasSubstr("installed     task 10527 (product): exit code 0"));

  const cJSON* body = ReportBody();
  ASSERT_TRUE(body);
  EXPECT_EQ(ValueAt(body, "product_id"), "10527");
  EXPECT_EQ(ValueAt(body, "downstatus"), "3");     // downloaded
  EXPECT_EQ(ValueAt(body, "installstatus"), "3");  // installed
  EXPECT_EQ(ValueAt(body, "installcode"), "0");
  EXPECT_EQ(ValueAt(body, "closetype"), "0");
  EXPECT_EQ(ValueAt(body, "packagesize"), std::to_string(fs::file_size(folder_ + "/inkwell_setup_x64.exe")));

  const std::vector<std::string> events = Events();
  for (const char* expected :
       {"downloader_config", "downloader_download/product/begin", "downloader_download/product/finish",
        "downloader_install/product/begin", "downloader_install/product/finish"}) {
    EXPECT_THAT(events, ::testing::Contains(expected)) << output_;
  }
}

TEST_F(KivInstallRunTest, AProductPackageThatFailsOnceIsInstalledOnTheRetry) {
  ConfigurePackage("inkwell_setup_x64.exe", "exit=1603,0");
  ASSERT_EQ(RunInstaller(), 0) << output_;
  EXPECT_THAT(output_, HasSubstr("installed     task 10527 (product): exit code 1603 (failed)"));
  EXPECT_THAT(output_, HasSubstr("retry         task 10527"));
  EXPECT_THAT(output_, HasSubstr("installed     task 10527 (product): exit code 0"));
  EXPECT_TRUE(platform::FileExists(std::wstring(kInstallFolder) + L"settings.ini"));
  ExpectProductStartedAndClose();

  const cJSON* body = ReportBody();
  ASSERT_TRUE(body);
  EXPECT_EQ(ValueAt(body, "installstatus"), "3");
  EXPECT_EQ(ValueAt(body, "installcode"), "0");
}

}  // namespace
