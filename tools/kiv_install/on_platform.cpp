#include "tools/kiv_install/on_platform.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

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
  return KivMain(ansiCommandLine);
}
