// kiv-on-platform: the installer itself (its start-up, its window, its run)
// with its services pointed at a demo platform on other ports
// (KIV_INSTALL_PLATFORM_DATA, see platform_redirect.h), for tests that run
// the whole installer against a platform of their own; its fork copies are
// this program again, with the same environment. The shipped installer
// takes no such setting: its services are the deployment's.
#include <cstdio>

#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/sim/ansi_command_line.h"
#include "tools/kiv_install/platform_redirect.h"

int main(int argc, char** argv) {
  const PlatformRedirect redirect = RedirectToPlatformFromEnvironment();
  if (!redirect.ok) {
    std::fprintf(stderr, "kiv-on-platform: %s\n",
                 redirect.active ? redirect.error.c_str() : "KIV_INSTALL_PLATFORM_DATA is not set");
    return 2;
  }
  platform::ExitCurrentProcess(static_cast<uint32_t>(KivMain(platform::sim::AnsiCommandLineOf(argc, argv))));
}
