// The end of the run on the simulated machine, whose shell journals every
// page and program it opens: the post-install pages, the package page, the
// install-error page, the companion's start; and the installer command
// lines as BuildInstallPara writes them into the tasks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "manager/manager_test_fixture.h"
#include "platform/testing/journal_entries.h"

namespace manager_testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Collects the "file" field of each shell_open journal entry, in the order the shell received
// them.
std::vector<std::string> OpenedFiles() {
  std::vector<std::string> files;
  for (const auto& open : platform::testing::JournalEntries("shell_open")) files.push_back(open.at("file"));
  return files;
}

class EndOfRunTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // Matches the id that AddTask uses below, so the product task becomes the startup task once it
    // exists.
    mgr_->productConfig.StartupProduct = L"10527";
    mgr_->productConfig.SceneCode = L"sc";
    mgr_->runtimeConfig.version = L"5.2.1";
  }
};

TEST_F(EndOfRunTest, JumpPagesThenTheThankYouPageWithTheQuery) {
  // The runtime list wins, so the product's "never" page must not appear among the opened files.
  mgr_->runtimeConfig.Url_Jump = L"ftp://bad.test/x;https://jump.test/a?x=1";
  mgr_->productConfig.Url_Jump = L"https://local.test/never";
  mgr_->productConfig.Installurl.Url_Install = L"https://thanks.test/done";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(mgr_->OpenPostInstallPages());
  // Proves the pause between the jump page and the thank-you page.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(280));
  const std::vector<std::string> files = OpenedFiles();
  // The ftp entry is only logged, so exactly one jump page and the thank-you page reach the shell.
  ASSERT_EQ(files.size(), 2u);
  // The jump address already has a query, so the shared query is joined with '&'.
  EXPECT_THAT(files[0], StartsWith("https://jump.test/a?x=1&client_sign="));
  EXPECT_THAT(files[1], StartsWith("https://thanks.test/done?client_sign="));
  EXPECT_THAT(files[1], HasSubstr("&m_nProductID=10527&installtime="));
  EXPECT_THAT(files[1], HasSubstr("&product_version=5.2.1&kiv_version="));
  EXPECT_THAT(files[1], HasSubstr("&scene_code=sc"));
  EXPECT_EQ(LogCount("[WARN] jump url=[ftp://bad.test/x] is invalid."), 1u);

  // An invalid thank-you page ends it with false after the jump pages.
  mgr_->productConfig.Installurl.Url_Install = L"file:///C:/x.html";
  EXPECT_FALSE(mgr_->OpenPostInstallPages());
  EXPECT_EQ(OpenedFiles().size(), 3u);
}

TEST_F(EndOfRunTest, PackagePageAndInstallErrorPage) {
  // No task with id 10527 exists yet.
  EXPECT_FALSE(mgr_->OpenPackagePage());  // no startup task
  AddTask(10527, kTaskProduct, "/cbs_down/x/cbs_down.exe");
  EXPECT_TRUE(mgr_->OpenPackagePage());
  // The package page is derived from the task's address: the cbs_down path becomes the retry path
  // on the same host.
  EXPECT_EQ(OpenedFiles().back(), packages_.Url("/retry/x/retry.exe"));
  EXPECT_EQ(stats_.Get("browserdown"), "1");

  EXPECT_FALSE(mgr_->OpenInstallErrorPage());  // none configured
  mgr_->productConfig.InstallErrorUrl = L"https://local.test/err";
  mgr_->runtimeConfig.install_error_url = L"https://server.test/err";
  // Both configurations name an error page; the journal shows the runtime's one was opened.
  EXPECT_TRUE(mgr_->OpenInstallErrorPage());
  EXPECT_EQ(OpenedFiles().back(), "https://server.test/err");
}

TEST_F(EndOfRunTest, BuildInstallParaFillsTheTasksAndTheForkCompanionsHostInfo) {
  mgr_->productConfig.ProductBrand = L"Tarnwick";
  mgr_->productConfig.ProductName = L"Tarnwick Inkwell";
  mgr_->runConfig.Set(&RunConfig::InstallPath, L"C:\\Apps\\");
  mgr_->runConfig.Set(&RunConfig::SelectLang, L"English");
  // The window handle reappears in the command line as hexadecimal, /KIVWIN=1A2B.
  mgr_->mainWindow = 0x1A2B;
  DownTask& product = AddTask(10527, kTaskProduct, "/p.exe");
  product.productExe = L"Inkwell.exe";
  product.productInstallArg = L"tok-1";
  product.isStartupProduct = true;
  mgr_->BuildInstallPara(L"ENG");
  // The installation folder is InstallPath, then the brand, then the product name, each ending in
  // a backslash.
  EXPECT_EQ(product.installDir.Get(), L"C:\\Apps\\Tarnwick\\Tarnwick Inkwell\\");
  EXPECT_EQ(product.productExePath.Get(), L"C:\\Apps\\Tarnwick\\Tarnwick Inkwell\\Inkwell.exe");
  EXPECT_THAT(WideToUtf8(product.installCommandLine.Get()), HasSubstr(" /KIVWIN=1A2B /PID=10527"));
  // The product's install argument is recorded under the stats key "token".
  EXPECT_EQ(stats_.Get("token"), "tok-1");
  // Each package's log goes to the temp folder as KIV-<id>.log.
  EXPECT_EQ(stats_.PackageLogPath(), GetTempFolder() + L"KIV-10527.log");

  // The fork copy hands the companion's installer the host-info file.
  mgr_->forkMode = true;
  mgr_->hostVersion = L"5.2.1.0";
  // In fork mode only the dependent task receives the host-info argument checked below.
  DownTask& companion = AddTask(10819, kTaskDependent, "/m.exe");
  mgr_->BuildInstallPara(L"ENG");
  const std::wstring line = companion.installCommandLine.Get();
  const size_t at = line.find(L" /NOTRUN /HOSTINFOPATH=\"");
  ASSERT_NE(at, std::wstring::npos) << WideToUtf8(line);
  // The marker " /NOTRUN /HOSTINFOPATH=\"" is 24 characters long, so the path starts right after
  // it; subtracting 25 also drops the closing quote at the end of the line.
  const std::wstring path = line.substr(at + 24, line.size() - at - 25);
  EXPECT_THAT(WideToUtf8(path), StartsWith(WideToUtf8(GetTempFolder()) + "kiv_fork_msw_"));
  std::string info;
  ASSERT_TRUE(platform::ReadWholeFile(path, &info));
  // The host-info file is JSON holding the host product id and the host version set above, under
  // the key names exactly as written here.
  EXPECT_THAT(info, StartsWith(R"({"product_id":"10527","prodcutver":"5.2.1.0","kivversion":")"));
  EXPECT_THAT(info, HasSubstr(R"("selectlang":"English"})"));
}

TEST_F(EndOfRunTest, TheCompanionStartsInFloatingMode) {
  mgr_->StartCompanion();  // not installed: the shell finds nothing
  // A companion that is not installed gives the shell's result 2, which is stored and logged
  // unchanged.
  EXPECT_EQ(stats_.Get("prodstartcode"), "2");
  EXPECT_EQ(LogCount("[INFO] startup msw ret=[2]"), 1u);
}

}  // namespace
}  // namespace manager_testing
