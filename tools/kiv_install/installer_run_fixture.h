#pragma once
// The fixture of the whole installation's runs: the real kiv-platform on
// ephemeral ports serving the demo product's packages, and the installer
// (kiv-install, or the installer itself through its window) as a child
// process on a simulated machine whose product configuration points at it.
#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/sim_control.h"
#include "platform/windowing.h"
#include "system/folders.h"
#include "tools/kiv_platform/platform_process_fixture.h"

namespace kiv_install_testing {

using kiv_platform::testing::ExitCodeOf;
using kiv_platform::testing::JsonPtr;
using kiv_platform::testing::RunToExit;
using kiv_platform::testing::Spawn;
using kiv_platform::testing::TextAt;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr wchar_t kInstallFolder[] = L"C:\\Program Files\\Tarnwick\\Tarnwick Inkwell\\";

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A member of the report body as text, whether the report sent it as text
// or as a number.
inline std::string ValueAt(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (cJSON_IsString(item)) return item->valuestring;
  if (cJSON_IsNumber(item)) return std::to_string(static_cast<long long>(item->valuedouble));
  return "(missing)";
}

class KivInstallRunTest : public kiv_platform::testing::PlatformProcessTest {
 protected:
  // The platform again, now with the demo configuration and a copy of the
  // demo packages (a case may replace one).
  void SetUp() override {
    PlatformProcessTest::SetUp();
    if (HasFatalFailure()) return;
    fs::remove_all(folder_);
    fs::copy(KIV_DEMO_PACKAGES, folder_);
    RestartPlatform();
  }
  // Starts the platform again with the demo configuration, its package host
  // behaving as `packageHost` says (a JSON object, see platform_config.h),
  // on new ports that the machine's product configuration then names.
  void RestartPlatform(const char* packageHost = nullptr) {
    ASSERT_EQ(StopPlatform(), 0);
    JsonPtr config(cJSON_Parse(ReadText(KIV_PLATFORM_DEMO_CONFIG).c_str()), cJSON_Delete);
    ASSERT_TRUE(config);
    if (packageHost) cJSON_AddItemToObject(config.get(), "package_host", cJSON_Parse(packageHost));
    std::unique_ptr<char, decltype(&cJSON_free)> configText(cJSON_Print(config.get()), cJSON_free);
    std::ofstream(config_, std::ios::binary | std::ios::trunc) << configText.get();
    ASSERT_TRUE(StartPlatform());
    const std::string productXml = fs::path(data_).parent_path() / "product.xml";
    std::string xml = ReadText(KIV_PRODUCT_XML);
    xml = std::regex_replace(xml, std::regex(":18443/"), ":" + std::to_string(port_) + "/");
    xml = std::regex_replace(xml, std::regex(":18480/"), ":" + std::to_string(packagePort_) + "/");
    std::ofstream(productXml, std::ios::binary | std::ios::trunc) << xml;
    // The demo machine (with the .NET Framework the product needs) whose
    // product configuration is that file.
    profile_.reset(cJSON_Parse(ReadText(KIV_DEMO_MACHINE).c_str()));
    ASSERT_TRUE(profile_);
    cJSON* resources = cJSON_AddObjectToObject(profile_.get(), "resources");
    cJSON_AddItemToObject(cJSON_AddObjectToObject(resources, "XML/106"), "file",
                          cJSON_CreateString(productXml.c_str()));
    UseProfile();
  }
  // Starts the platform again with every package answer held to
  // `bytesPerSecond`.
  void RestartPlatformAtPace(uint64_t bytesPerSecond) {
    RestartPlatform(("{\"bytes_per_second\": " + std::to_string(bytesPerSecond) + "}").c_str());
  }
  // The machine of profile_ for this process and its children.
  void UseProfile() {
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(profile_.get()), cJSON_free);
    std::string error;
    ASSERT_TRUE(platform::sim::UseMachine(text.get(), platform::sim::SandboxFolder(), &error)) << error;
  }

  // Runs kiv-install to its end; its exit code, its output in output_.
  int RunInstaller() { return RunToExit(KIV_INSTALL_PROGRAM, {}, {"KIV_INSTALL_PLATFORM_DATA=" + data_}, &output_); }
  // Runs the installer itself to its end, the demo machine's user at it
  // or the one `deskUser` (a JSON list of actions) scripts; its exit code,
  // its output (the machine's screen) in output_.
  int RunInstallerWindow(const char* deskUser = nullptr) {
    if (deskUser) {
      cJSON_DeleteItemFromObject(profile_.get(), "desk_user");
      cJSON_AddItemToObject(profile_.get(), "desk_user", cJSON_Parse(deskUser));
      UseProfile();
    }
    // A user script that waits for what never comes must not hang the test.
    const int code = RunToExit("/usr/bin/timeout", {"-s", "KILL", "240", KIV_ON_PLATFORM_PROGRAM},
                               {"KIV_INSTALL_PLATFORM_DATA=" + data_}, &output_);
    WaitForForkCopy();
    return code;
  }
  // The fork copy, when the run started one, goes on after the installer
  // ended: it is waited for (bounded), as it uses the machine and the
  // platform that the test ends with.
  void WaitForForkCopy() {
    if (InstallerLog().find("[INFO] Fork install dependent") == std::string::npos) return;
    for (int i = 0; i < 1200 && ForkLog().find("[INFO] exit!") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // The product package's download file (host path).
  static fs::path TempPackage() {
    return fs::path(platform::sim::SandboxFolder()) / "C/Users/Public/Documents/Tarnwick/inkwell_setup_x64.exe.~P2S";
  }
  std::string ForkLog() {
    std::string text;
    platform::ReadWholeFile(GetTempFolder() + L"Tarnwick\\KIV\\twForkKIV.log", &text);
    return text;
  }
  // The installer started in the background; its PID.
  pid_t StartInstallerWindow() {
    return Spawn(KIV_ON_PLATFORM_PROGRAM, {}, (fs::path(data_).parent_path() / "installer.out").string(),
                 {"KIV_INSTALL_PLATFORM_DATA=" + data_});
  }
  // The bytes of the product package that the package host sent for its
  // requests from number `first` on.
  uint64_t ProductBytesSent(size_t first) {
    std::vector<JsonPtr> lines = LinesAt("packages", "/packages/inkwell_setup_x64.exe");
    uint64_t sent = 0;
    for (size_t i = first; i < lines.size(); ++i) {
      const cJSON* bytes = cJSON_GetObjectItemCaseSensitive(lines[i].get(), "sent");
      if (cJSON_IsNumber(bytes)) sent += static_cast<uint64_t>(bytes->valuedouble);
    }
    return sent;
  }
  std::string InstallerLog() {
    std::string text;
    platform::ReadWholeFile(GetTempFolder() + L"Tarnwick\\KIV\\twKIV.log", &text);
    return text;
  }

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

  // The run statistics report of the product's run the platform received
  // (exactly one; a fork copy reports its own product).
  JsonPtr Report() {
    auto reports = LinesAt("platform", "/platform/rest/v2/downloader/track");
    std::erase_if(reports, [](const JsonPtr& report) {
      return ValueAt(cJSON_GetObjectItemCaseSensitive(report.get(), "body"), "product_id") != "10527";
    });
    EXPECT_EQ(reports.size(), 1u) << output_ << InstallerLog();
    if (reports.size() != 1) return JsonPtr(nullptr, cJSON_Delete);
    return std::move(reports[0]);
  }

  // The body of that report (kept in report_), nullptr without one.
  const cJSON* ReportBody() {
    report_ = Report();
    return report_ ? cJSON_GetObjectItemCaseSensitive(report_.get(), "body") : nullptr;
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

  JsonPtr profile_{nullptr, cJSON_Delete};
  JsonPtr report_{nullptr, cJSON_Delete};
  std::string output_;
};

}  // namespace kiv_install_testing
