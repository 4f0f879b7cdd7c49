// Proxy scripts in the simulated machine's JavaScript engine: the helper
// functions scripts use, and scripts that must not hold or crash the
// installer.
#include "platform/sim/proxy_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/testing/machine_fixture.h"

namespace platform {
namespace {

using ::testing::HasSubstr;

class ProxyScriptTest : public testing::SimMachineTest {};

TEST_F(ProxyScriptTest, TheHelperFunctionsAnswerAsScriptsExpect) {
  // Names the profile does not resolve are never asked of the real resolver.
  USE_PROFILE(R"({"hosts": {"intranet.corp": ["10.20.30.40"], "intranet": [], "cdn.example.com": []}})");
  // Each helper's verdict for the host, as one answer text.
  const std::string script = R"JS(
    function FindProxyForURL(url, host) {
      return [shExpMatch(host, "*.example.*"), shExpMatch(url, "http://?dn.example.com/*"),
              dnsDomainIs(host, ".example.com"), isPlainHostName(host),
              localHostOrDomainIs(host, "intranet.corp"), dnsDomainLevels(host),
              isInNet(host, "10.20.0.0", "255.255.0.0"), isResolvable(host), dnsResolve(host)].join(",");
    })JS";
  struct Case {
    const char* url;
    const char* host;
    const char* expected;
  };
  const Case cases[] = {
      {"http://cdn.example.com/a", "cdn.example.com", "true,true,true,false,false,2,false,false,"},
      {"http://intranet.corp/", "intranet.corp", "false,false,false,false,true,1,true,true,10.20.30.40"},
      {"http://intranet/", "intranet", "false,false,false,true,true,0,false,false,"},
      {"http://10.20.1.1/", "10.20.1.1", "false,false,false,false,false,3,true,true,10.20.1.1"},
  };
  for (const Case& c : cases) {
    std::string answer, why;
    ASSERT_TRUE(sim::RunProxyScript(script, c.url, c.host, {}, &answer, &why)) << why;
    EXPECT_EQ(answer, c.expected) << c.host;
  }
}

TEST_F(ProxyScriptTest, ABadScriptGivesNoAnswerButItsReasonAndEndsInTime) {
  using std::chrono::milliseconds;
  // The cases about time get a short time limit; the others a time limit
  // past the 3 s every case must end in, so that their own reason ends
  // them, however slow the build (ThreadSanitizer's is about ten times
  // slower). The memory case gets little memory: it fills it fast.
  const sim::ProxyScriptLimits timed{milliseconds(300), 8u << 20};
  const sim::ProxyScriptLimits untimed{milliseconds(5000), 8u << 20};
  const sim::ProxyScriptLimits littleMemory{milliseconds(5000), 2u << 20};
  struct Case {
    const char* script;
    sim::ProxyScriptLimits limits;
    const char* reason;
  };
  const Case cases[] = {
      {"function FindProxyForURL(u, h) { while (true) {} }", timed, "ran too long"},
      // Catching the timeout does not keep it running.
      {"function FindProxyForURL(u, h) { for (;;) { try { while (true) {} } catch (e) {} } }", timed, "ran too long"},
      // Busy in native string building, where the engine seldom looks at the clock.
      {"function FindProxyForURL(u, h) { var a = []; for (;;) a.push(new Array(100000).join('x') + a.length); }", timed,
       "ran too long"},
      {"function FindProxyForURL(u, h) { var a = []; for (;;) a.push({n: a.length}); }", littleMemory,
       "too much memory"},
      {"function FindProxyForURL(u, h) { return 'PROXY a:1' ", untimed, "the script failed"},
      {"var x = 1;", untimed, "no FindProxyForURL"},
      {"function FindProxyForURL(u, h) { return 42; }", untimed, "no text"},
      {"function FindProxyForURL(u, h) { return weekdayRange('MON', 'FRI') ? 'DIRECT' : 'DIRECT'; }", untimed,
       "FindProxyForURL failed"},
      {"function FindProxyForURL(u, h) { return new Array(10000).join('PROXY a:1;'); }", untimed, "characters"},
  };
  for (const Case& c : cases) {
    std::string answer, why;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sim::RunProxyScript(c.script, "http://a.test/", "a.test", c.limits, &answer, &why)) << c.script;
    EXPECT_THAT(why, HasSubstr(c.reason)) << c.script;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.script;
  }
}

}  // namespace
}  // namespace platform
