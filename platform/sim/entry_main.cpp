// The sim backend's process entry: rebuilds the ANSI command line that
// WinMain would receive and runs the program.
#include <cstdio>
#include <string>

#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/sim/ansi_command_line.h"
#include "platform/sim_control.h"

int main(int argc, char** argv) {
  const std::string commandLine = platform::sim::AnsiCommandLineOf(argc, argv);
  printf("sandbox:         %s\n", platform::sim::SandboxFolder().c_str());
  fflush(stdout);
  // The whole 32-bit exit code (-1 included) reaches a simulated parent.
  platform::ExitCurrentProcess(static_cast<uint32_t>(KivMain(commandLine)));
}
