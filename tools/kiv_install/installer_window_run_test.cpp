// The installer itself, end to end through its window: a scripted user at
// the simulated machine, the real kiv-platform, the fork copy, faults of the
// host, kills and crashes.
#include "system/dotnet.h"
#include "tools/kiv_install/installer_run_fixture.h"

namespace {

using namespace kiv_install_testing;

// The installer itself, through its window, as the demo runs it: the user
// ticks the terms, clicks install, waits for the last page and starts the
// product; the screen is drawn on the output as it goes.
TEST_F(KivInstallRunTest, TheInstallerInstallsThroughItsWindowAndStartsTheProduct) {
  // Each of the product's 24 answers held to about 3 s, so that the bar is
  // seen between its ends.
  RestartPlatformAtPace(fs::file_size(folder_ + "/inkwell_setup_x64.exe") / 24 / 3);
  ASSERT_EQ(RunInstallerWindow(), 0) << InstallerLog();
  EXPECT_THAT(output_, HasSubstr("[x] "));                                 // the terms ticked
  EXPECT_THAT(output_, ::testing::ContainsRegex("\\[#+\\.*\\] [0-9]+%"));  // the bar moving
  EXPECT_TRUE(platform::FileExists(std::wstring(kInstallFolder) + L"Inkwell.exe")) << InstallerLog();
  ExpectProductStartedAndClose();
  const std::string log = InstallerLog();
  for (const char* line : {"[INFO] KivWnd Download, create install thread.", "[INFO] KivWnd Install success.",
                           "[INFO] KivWnd CloseKIV, page_visible=[0][0][1][0].", "[INFO] MessageLoop end"}) {
    EXPECT_THAT(log, HasSubstr(line));
  }
  const cJSON* body = ReportBody();
  ASSERT_TRUE(body);
  EXPECT_EQ(ValueAt(body, "installstatus"), "3");
  EXPECT_EQ(ValueAt(body, "closetype"), "0");
  EXPECT_THAT(Events(), ::testing::IsSupersetOf({"downloader_startup", "downloader_install/donet/finish",
                                                "downloader_install/product/finish", "downloader_finish_pop"}));
  // The .NET Framework 4.0 the platform asks for, which the machine lacked,
  // installed first by the platform's stand-in.
  EXPECT_TRUE(IsDotNetVersionInstalled(L"4.0"));
  // The companion, offered and ticked, installed by the fork copy on its own.
  EXPECT_THAT(ForkLog(), HasSubstr("[INFO] exit!")) << ForkLog();
  EXPECT_TRUE(platform::FileExists(L"C:\\Program Files (x86)\\Tarnwick\\Tarnwick Mosswell\\Mosswell.exe"));
  auto reports = LinesAt("platform", "/platform/rest/v2/downloader/track");
  ASSERT_EQ(reports.size(), 2u);
  for (const JsonPtr& each : reports) {
    const cJSON* body = cJSON_GetObjectItemCaseSensitive(each.get(), "body");
    if (ValueAt(body, "product_id") == "10819") {
      EXPECT_EQ(ValueAt(body, "installstatus"), "3");
    }
  }
}

// An installer that fails every time: eight retries, then the failed page,
// from which the user sends a support report that reaches the platform.
TEST_F(KivInstallRunTest, AnInstallerFailingNineTimesEndsOnTheFailedPageAndTheReportReachesThePlatform) {
  ConfigurePackage("inkwell_setup_x64.exe", "exit=1603");
  RunInstallerWindow(R"([{"wait_for": "lay_before", "click": "cbx_agree"},
                         {"wait_for": "lay_before", "click": "btn_install"},
                         {"wait_for": "lay_failed", "click": "edit_contact", "type": "me@example.com"},
                         {"click": "btn_send_report"},
                         {"click": "btn_ok"}])");
  const std::string log = InstallerLog();
  EXPECT_THAT(log, HasSubstr("[INFO] KivWnd OnInstall, retry=[8]."));
  EXPECT_THAT(log, HasSubstr("[WARN] KivWnd OnInstall, last retry failed!"));
  auto tickets = LinesAt("product", "/v1/support/tickets");
  ASSERT_EQ(tickets.size(), 1u) << log;
  std::unique_ptr<char, decltype(&cJSON_free)> ticket(cJSON_PrintUnformatted(tickets[0].get()), cJSON_free);
  EXPECT_THAT(ticket.get(), HasSubstr("install  error_code=[ 1603 ]"));
  EXPECT_THAT(ticket.get(), HasSubstr("me@example.com"));
  EXPECT_GE(LinesAt("product", "/v1/crm/ticket/file/upload").size(), 1u);
  const cJSON* body = ReportBody();
  ASSERT_TRUE(body);
  EXPECT_EQ(ValueAt(body, "installcode"), "1603");
  EXPECT_EQ(ValueAt(body, "closetype"), "10");
  EXPECT_THAT(Events(), ::testing::Contains("sent_log_pop"));
}

// The package host answers 503 for a while: the download is tried again and
// the product installed.
TEST_F(KivInstallRunTest, APackageHostFailingForAWhileIsRetriedAndTheProductInstalled) {
  RestartPlatform(R"({"unavailable_first": 12})");
  ASSERT_EQ(RunInstallerWindow(), 0) << InstallerLog();
  EXPECT_TRUE(platform::FileExists(std::wstring(kInstallFolder) + L"Inkwell.exe")) << InstallerLog();
  ExpectProductStartedAndClose();
  int refused = 0;
  for (const JsonPtr& line : Lines("packages")) {
    const cJSON* status = cJSON_GetObjectItemCaseSensitive(line.get(), "status");
    if (cJSON_IsNumber(status) && status->valueint == 503) ++refused;
  }
  EXPECT_EQ(refused, 12);
  const cJSON* body = ReportBody();
  ASSERT_TRUE(body);
  EXPECT_EQ(ValueAt(body, "installstatus"), "3");
}

// The installer killed while it downloads: started again, it goes on
// downloading without a click and asks the host only for what it lacked.
TEST_F(KivInstallRunTest, ARunKilledWhileDownloadingResumesWithoutAClickAndFetchesOnlyWhatWasMissing) {
  // The download keeps a resume record from 30 MiB on: a package of more
  // than that (the demo package with bytes after its program, which the
  // package ignores), served slowly enough to be killed after the record.
  const std::string padded = fs::path(data_).parent_path() / "padded.exe";
  fs::copy_file(std::string(KIV_DEMO_PACKAGES) + "/inkwell_setup_x64.exe", padded);
  {
    std::ofstream out(padded, std::ios::binary | std::ios::app);
    std::string block(1 << 20, '\0');
    for (int mb = 0; mb < 40; ++mb) {
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + mb * 7) >> 3);
      out << block;
    }
  }
  const std::string served = folder_ + "/inkwell_setup_x64.exe";
  ASSERT_EQ(RunToExit("/bin/bash", {KIV_CONFIGURE_PACKAGE, padded, served}, {}, &output_), 0) << output_;
  const uint64_t size = fs::file_size(served);
  RestartPlatformAtPace(size / 120);

  const pid_t first = StartInstallerWindow();
  ASSERT_GT(first, 0);
  // The temporary file grows past the package's size once a record is in it.
  const fs::path temp = TempPackage();
  std::error_code error;
  for (int i = 0; i < 1200 && !(fs::file_size(temp, error) > size && !error); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(first, SIGKILL);
  ASSERT_EQ(ExitCodeOf(first), 128 + SIGKILL);
  ASSERT_GT(fs::file_size(temp, error), size) << "no resume record before the kill\n" << InstallerLog();
  ASSERT_FALSE(platform::FileExists(std::wstring(kInstallFolder) + L"Inkwell.exe"));
  const size_t firstRunRequests = LinesAt("packages", "/packages/inkwell_setup_x64.exe").size();

  // No click on the first page this time: only the product's start at the end.
  ASSERT_EQ(RunInstallerWindow(R"([{"wait_for": "lay_after", "click": "btn_run"}])"), 0) << InstallerLog();
  EXPECT_TRUE(platform::FileExists(std::wstring(kInstallFolder) + L"Inkwell.exe")) << InstallerLog();
  EXPECT_THAT(InstallerLog(), HasSubstr("[INFO] multi, resume download."));
  ExpectProductStartedAndClose();
  // The second run takes from the record what the first had (at least the
  // 30 MiB after which a record is written) and fetches the rest: the host
  // sends that, give or take what was in flight when ranges were split.
  std::smatch resumed;
  const std::string log = InstallerLog();
  ASSERT_TRUE(std::regex_search(log, resumed, std::regex("multi, total=\\[([0-9]+)\\], cached=\\[([0-9]+)\\]")));
  const uint64_t cached = std::stoull(resumed[2]);
  EXPECT_GE(cached, 30u << 20);
  const uint64_t secondRun = ProductBytesSent(firstRunRequests);
  EXPECT_GT(secondRun, 0u);
  EXPECT_LT(secondRun, size - cached + (12u << 20)) << "the second run fetched what the first had\n" << log;
}

// The installer faults while it downloads: it leaves a dump beside itself,
// and the crash reaches the platform in the run's report.
TEST_F(KivInstallRunTest, ACrashDuringTheDownloadLeavesADumpAndIsReported) {
  const std::wstring dump = L"C:\\Users\\me\\Downloads\\kiv.exe.dmp";  // where the machine keeps the installer
  RestartPlatformAtPace(fs::file_size(folder_ + "/inkwell_setup_x64.exe") / 30);
  const pid_t installer = StartInstallerWindow();
  ASSERT_GT(installer, 0);
  // Once the download's file exists, the download runs.
  for (int i = 0; i < 300 && !fs::exists(TempPackage()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(TempPackage())) << InstallerLog();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(installer, SIGSEGV);
  EXPECT_NE(ExitCodeOf(installer), 0);
  EXPECT_TRUE(platform::FileExists(dump));
  EXPECT_THAT(InstallerLog(), HasSubstr("[ERROR] crash, code=["));
  const cJSON* body = ReportBody();
  ASSERT_TRUE(body);
  EXPECT_EQ(ValueAt(body, "closetype"), "5");
  EXPECT_EQ(ValueAt(body, "crash"), "1");
}

// The user closes on the first page; the retention offer (a free membership)
// keeps them: they leave their e-mail address, accept the terms the box asks
// for, the installation starts, and the platform receives the address.
TEST_F(KivInstallRunTest, ClosingOnTheFirstPageTheUserTakesTheOfferAndTheProductIsInstalled) {
  ASSERT_EQ(RunInstallerWindow(R"([{"wait_for": "lay_before", "click": "btn_close"},
                                  {"click": "edit_email", "type": "me@example.com"},
                                  {"click": "btn_ok"},
                                  {"click": "btn_agree_install"},
                                  {"wait_for": "lay_after", "click": "btn_run"}])"),
            0)
      << InstallerLog();
  EXPECT_TRUE(platform::FileExists(std::wstring(kInstallFolder) + L"Inkwell.exe")) << InstallerLog();
  ExpectProductStartedAndClose();
  auto applied = LinesAt("product", "/v1/product/downloader/recovery/123/apply");
  ASSERT_EQ(applied.size(), 1u) << InstallerLog();
  EXPECT_EQ(TextAt(applied[0].get(), "body.email"), "me@example.com");
}

// The product is installed (an older version) and running when the
// installer runs again: the user is told to close the running product
// (whose window comes to the front), and leaves.
TEST_F(KivInstallRunTest, AnInstallOverARunningProductIsStoppedWithItsPrompt) {
  ASSERT_EQ(RunInstaller(), 0) << output_;  // installs and starts the product
  RunInstallerWindow(R"([{"wait_for": "lay_before", "click": "cbx_agree"},
                         {"wait_for": "lay_before", "click": "btn_install"},
                         {"click": "btn_ok"},
                         {"wait_for": "lay_before", "click": "btn_close"},
                         {"click": "btn_cancel"}])");
  const std::string log = InstallerLog();
  EXPECT_THAT(log, HasSubstr("[INFO] show product running tip, product=[Inkwell.exe]."));
  EXPECT_THAT(log, HasSubstr("[INFO] show product running tip, ret=[1]."));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("KivWnd Download, call kiv mgr")));
  ExpectProductStartedAndClose();
}

// Too little room on the drive: the install click brings the disk-space
// prompt; closed, with not even room for the package, nothing starts. The
// drive holds half the package: the package is a program of this build,
// whose size differs from build to build (3 MB to 10 MB).
TEST_F(KivInstallRunTest, TooLittleDiskSpaceStopsTheInstallClickWithItsPrompt) {
  cJSON* drive = cJSON_AddObjectToObject(cJSON_AddObjectToObject(profile_.get(), "drives"), "C");
  cJSON_AddStringToObject(drive, "type", "fixed");
  const double packageMb = static_cast<double>(fs::file_size(folder_ + "/inkwell_setup_x64.exe")) / (1024 * 1024);
  cJSON_AddNumberToObject(drive, "quota_mb", packageMb / 2);
  RunInstallerWindow(R"([{"wait_for": "lay_before", "click": "cbx_agree"},
                         {"wait_for": "lay_before", "click": "btn_install"},
                         {"click": "btn_close"},
                         {"wait_for": "lay_before", "click": "btn_close"},
                         {"click": "btn_cancel"}])");
  const std::string log = InstallerLog();
  EXPECT_THAT(log, HasSubstr("[INFO] show not enough disk space tip."));
  EXPECT_THAT(log, HasSubstr("[ERROR] disk space less then package size."));
  EXPECT_FALSE(platform::FileExists(std::wstring(kInstallFolder) + L"Inkwell.exe"));
}

}  // namespace
