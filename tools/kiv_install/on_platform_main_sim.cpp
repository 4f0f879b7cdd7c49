// kiv-on-platform on the simulated machine: a host program, whose arguments
// become the command line WinMain would receive (see on_platform.h).
#include "platform/process.h"
#include "platform/sim/ansi_command_line.h"
#include "tools/kiv_install/on_platform.h"

int main(int argc, char** argv) {
  platform::ExitCurrentProcess(static_cast<uint32_t>(RunOnPlatform(platform::sim::AnsiCommandLineOf(argc, argv))));
}
