// The whole installation, end to end: the real kiv-platform on ephemeral
// ports serving the demo product's packages, and kiv-install as a child
// process on a simulated machine whose product configuration points at it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/sim_control.h"
#include "platform/windowing.h"
#include "tools/kiv_platform/platform_process_fixture.h"

namespace {

using kiv_platform::testing::JsonPtr;
using kiv_platform::testing::RunToExit;
using kiv_platform::testing::TextAt;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

constexpr uint32_t kWmClose = 0x0010;
const wchar_t kInstallFolder[] = L"C:\\Program Files\\Tarnwick\\Tarnwick Inkwell\\";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A member of the report body as text, whether the report sent it as text
// or as a number.
std::string ValueAt(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (cJSON_IsString(item)) return item->valuestring;
  if (cJSON_IsNumber(item)) return std::to_string(static_cast<long long>(item->valuedouble));
  return "(missing)";
}

class KivInstallRunTest : public kiv_platform::testing::PlatformProcessTest {
 protected:
  // The platform again, now with the demo configuration and a copy of the
  // demo packages (a case may replace one); the machine's product
  // configuration names the platform's ports.
  void SetUp() override {
    PlatformProcessTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(StopPlatform(), 0);
    fs::remove_all(folder_);
    fs::copy(KIV_DEMO_PACKAGES, folder_);
    fs::copy_file(KIV_PLATFORM_DEMO_CONFIG, config_, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(StartPlatform());
    const std::string productXml = fs::path(data_).parent_path() / "product.xml";
    std::string xml = ReadText(KIV_PRODUCT_XML);
    xml = std::regex_replace(xml, std::regex(":18443/"), ":" + std::to_string(port_) + "/");
    xml = std::regex_replace(xml, std::regex(":18480/"), ":" + std::to_string(packagePort_) + "/");
    std::ofstream(productXml, std::ios::binary) << xml;
    // The demo machine (with the .NET Framework the product needs) whose
    // product configuration is that file.
    JsonPtr profile(cJSON_Parse(ReadText(KIV_DEMO_MACHINE).c_str()), cJSON_Delete);
    ASSERT_TRUE(profile);
    cJSON* resources = cJSON_AddObjectToObject(profile.get(), "resources");
    cJSON_AddItemToObject(cJSON_AddObjectToObject(resources, "XML/106"), "file",
                          cJSON_CreateString(productXml.c_str()));
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(profile.get()), cJSON_free);
    std::string error;
    ASSERT_TRUE(platform::sim::UseMachine(text.get(), platform::sim::SandboxFolder(), &error)) << error;
  }

  // Runs kiv-install to its end; its exit code, its output in output_.
  int RunInstaller() { return RunToExit(KIV_INSTALL_PROGRAM, {}, {"KIV_INSTALL_PLATFORM_DATA=" + data_}, &output_); }

  // The package `file` of the platform's folder replaced by a copy with the
  // configuration `setting` (configure-package.sh).
  void ConfigurePackage(const std::string& file, const std::string& setting) {
    const std::string path = folder_ + "/" + file;
    ASSERT_EQ(
        RunToExit("/bin/bash", {KIV_CONFIGURE_PACKAGE, std::string(KIV_DEMO_PACKAGES) + "/" + file, path, setting}, {},
                  &output_),
        0)
        << output_;
  }

  // The product's window: its program was started; then it is closed.
  void ExpectProductStartedAndClose() {
    platform::WindowHandle program = 0;
    for (int i = 0; i < 100 && program == 0; ++i) {
      program = platform::FindTopLevelWindow(L"KivDemoApp", L"Inkwell");
      if (program == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(program, 0u) << "the installed product did not start\n" << output_;
    platform::PostWindowMessage(program, kWmClose, 0, 0);
    for (int i = 0; i < 50 && platform::IsWindowVisibleNow(program); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // The run statistics report the platform received (exactly one).
  JsonPtr Report() {
    auto reports = LinesAt("platform", "/platform/rest/v2/downloader/track");
    EXPECT_EQ(reports.size(), 1u) << output_;
    if (reports.size() != 1) return JsonPtr(nullptr, cJSON_Delete);
    return std::move(reports[0]);
  }

  // Every analytics record the collector received, as "event/type/state".
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    for (const JsonPtr& post : Lines("collector")) {
      const cJSON* record = nullptr;
      cJSON_ArrayForEach(record, cJSON_GetObjectItemCaseSensitive(post.get(), "records")) {
        std::string line = TextAt(record, "event");
        for (const char* member : {"properties.type", "properties.state"}) {
          if (!TextAt(record, member).empty()) line += "/" + TextAt(record, member);
        }
        events.push_back(line);
      }
    }
    return events;
  }

  std::string output_;
};

TEST_F(KivInstallRunTest, InstallsTheProductStartsItAndReportsTheRun) {
  ASSERT_EQ(RunInstaller(), 0) << output_;
  EXPECT_TRUE(platform::FileExists(std::wstring(kInstallFolder) + L"Inkwell.exe")) << output_;
  EXPECT_TRUE(platform::FileExists(std::wstring(kInstallFolder) + L"settings.ini"));
  ExpectProductStartedAndClose();
  EXPECT_THAT(output_, HasSubstr("installed     task 10527 (product): exit code 0"));

  JsonPtr report = Report();
  ASSERT_TRUE(report);
  const cJSON* body = cJSON_GetObjectItemCaseSensitive(report.get(), "body");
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

  JsonPtr report = Report();
  ASSERT_TRUE(report);
  const cJSON* body = cJSON_GetObjectItemCaseSensitive(report.get(), "body");
  EXPECT_EQ(ValueAt(body, "installstatus"), "3");
  EXPECT_EQ(ValueAt(body, "installcode"), "0");
}

}  // namespace
