// The installer itself, end to end through its window, on a machine whose
// Internet Settings send it through a proxy: a real tinyproxy on loopback,
// whose log shows what went through it.
#include "platform/testing/http_test_server.h"
#include "platform/testing/loopback_socket.h"
#include "platform/testing/tinyproxy_fixture.h"
#include "tools/kiv_install/installer_run_fixture.h"

namespace {

using namespace kiv_install_testing;
using platform::testing::TinyProxy;
using ::testing::Contains;
using ::testing::Not;

class InstallerProxyRunTest : public KivInstallRunTest {
 protected:
  void SetUp() override {
    KivInstallRunTest::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(proxy_.Start(&error)) << error;
  }
  // The machine's Internet Settings: `values` (a JSON object's members).
  void UseInternetSettings(const std::string& values) {
    cJSON* registry = cJSON_GetObjectItemCaseSensitive(profile_.get(), "registry");
    if (!registry) registry = cJSON_AddObjectToObject(profile_.get(), "registry");
    cJSON_AddItemToObject(registry, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                          cJSON_Parse(("{" + values + "}").c_str()));
    UseProfile();
  }
  // "GET http://127.0.0.1:<package port>/packages/<name>", as the proxy logs it.
  std::string PackageRequest(const std::string& name) const { return "GET " + PackageBase() + name; }
  std::string ServiceTunnel() const { return "CONNECT localhost:" + std::to_string(port_); }

  TinyProxy proxy_;
};

// The services (named "localhost") are on the bypass list and go direct;
// the packages and everything else on 127.0.0.1 go through the proxy, the
// product is installed from what it forwarded.
TEST_F(InstallerProxyRunTest, TheProductIsInstalledThroughTheManualProxyAndTheBypassListGoesDirect) {
  UseInternetSettings(R"("ProxyEnable": 1, "ProxyServer": ")" + proxy_.Address() +
                      R"(", "ProxyOverride": "<-loopback>;localhost")");
  ASSERT_EQ(RunInstallerWindow(), 0) << InstallerLog();
  EXPECT_TRUE(platform::FileExists(std::wstring(kInstallFolder) + L"Inkwell.exe")) << InstallerLog();
  ExpectProductStartedAndClose();
  const std::vector<std::string> requests = proxy_.Requests();
  EXPECT_THAT(requests, Contains(PackageRequest("inkwell_setup_x64.exe"))) << InstallerLog();
  EXPECT_THAT(requests, Not(Contains(ServiceTunnel())));
  const std::string log = InstallerLog();
  EXPECT_THAT(log, HasSubstr("[INFO] multi, through a proxy: no address pinning, host=[127.0.0.1:"));
  EXPECT_THAT(log, HasSubstr("routes=[DIRECT], from=[bypass list]"));
  const cJSON* body = ReportBody();
  ASSERT_TRUE(body);
  EXPECT_EQ(ValueAt(body, "installstatus"), "3");
}

// A proxy script sends the services (https, through a tunnel) through the
// proxy and the packages direct.
TEST_F(InstallerProxyRunTest, AProxyScriptSendsTheServicesThroughTheProxyAndThePackagesDirect) {
  platform::testing::HttpTestServer scripts;
  ASSERT_TRUE(scripts.Start());
  scripts.Serve("/proxy.pac", "function FindProxyForURL(url, host) {\n"
                              "  if (localHostOrDomainIs(host, 'localhost')) return 'PROXY " +
                                  proxy_.Address() + "';\n  return 'DIRECT';\n}\n");
  UseInternetSettings(R"("AutoConfigURL": ")" + scripts.Url("/proxy.pac") + "\"");
  ASSERT_EQ(RunInstallerWindow(), 0) << InstallerLog();
  EXPECT_TRUE(platform::FileExists(std::wstring(kInstallFolder) + L"Inkwell.exe")) << InstallerLog();
  ExpectProductStartedAndClose();
  const std::vector<std::string> requests = proxy_.Requests();
  EXPECT_THAT(requests, Contains(ServiceTunnel())) << InstallerLog();
  EXPECT_THAT(requests, Not(Contains(PackageRequest("inkwell_setup_x64.exe"))));
  EXPECT_THAT(InstallerLog(), HasSubstr("from=[proxy script " + scripts.Url("/proxy.pac") + "]"));
  EXPECT_TRUE(ReportBody());
}

// The packages' proxy is down: the download fails with a log line that
// names it, and the user is shown the failed page, without a hang.
TEST_F(InstallerProxyRunTest, ADeadProxyEndsOnTheFailedPageWithALogLine) {
  const std::string dead = "127.0.0.1:" + std::to_string(platform::testing::FreePort("127.0.0.1"));
  UseInternetSettings(R"("ProxyEnable": 1, "ProxyServer": ")" + dead +
                      R"(", "ProxyOverride": "<-loopback>;localhost")");
  const auto start = std::chrono::steady_clock::now();
  RunInstallerWindow(R"([{"wait_for": "lay_before", "click": "cbx_agree"},
                         {"wait_for": "lay_before", "click": "btn_install"},
                         {"wait_for": "lay_failed", "click": "btn_close"}])");
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  const std::string log = InstallerLog();
  EXPECT_THAT(log, HasSubstr("[ERROR] proxy, [PROXY " + dead + "] could not be reached, code=[7]"));
  EXPECT_THAT(log, HasSubstr("[INFO] KivWnd CloseKIV, page_visible=[0][0][0][1]."));
  EXPECT_FALSE(platform::FileExists(std::wstring(kInstallFolder) + L"Inkwell.exe"));
  // The download's own retries, not a wait for the proxy (about 10 s here).
  EXPECT_LT(seconds.count(), 60);
  RecordProperty("seconds", static_cast<int>(seconds.count()));
}

}  // namespace
