#include "tools/kiv_install/on_platform.h"

#include <cjson/cJSON.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/command_line.h"
#include "platform/desk_actions_json.h"
#include "tools/kiv_install/platform_redirect.h"
#include "ui/toolkit/message_loop.h"

namespace {

// The actions of the file KIV_INSTALL_DESK_USER names; none without it.
std::vector<platform::DeskAction> DeskUserFromEnvironment() {
  const char* file = std::getenv("KIV_INSTALL_DESK_USER");
  if (file == nullptr || *file == '\0') return {};
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> script(cJSON_Parse(text.str().c_str()), cJSON_Delete);
  if (!script) std::fprintf(stderr, "kiv-on-platform: %s holds no JSON array of actions\n", file);
  return platform::DeskActionsOf(script.get());
}

// KIV_INSTALL_FAULT_AFTER_MS: a fault (a write to an address no program
// owns) that many milliseconds after the start, for the tests of the crash
// handler under Wine, where a signal sent from outside does not fault the
// program.
void FaultLaterIfAsked() {
  const char* after = std::getenv("KIV_INSTALL_FAULT_AFTER_MS");
  if (after == nullptr || *after == '\0') return;
  const long ms = std::strtol(after, nullptr, 10);
  std::thread([ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    static volatile uintptr_t nowhere = 16;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
  }).detach();
}

}  // namespace

int RunOnPlatform(const std::string& ansiCommandLine) {
  const PlatformRedirect redirect = RedirectToPlatformFromEnvironment();
  if (!redirect.ok) {
    std::fprintf(stderr, "kiv-on-platform: %s\n",
                 redirect.active ? redirect.error.c_str() : "KIV_INSTALL_PLATFORM_DATA is not set");
    return 2;
  }
  std::vector<platform::DeskAction> actions = DeskUserFromEnvironment();
  if (!actions.empty()) toolkit::MessageLoop::Instance().UseDeskUser(std::move(actions));
  FaultLaterIfAsked();
  return KivMain(ansiCommandLine);
}
