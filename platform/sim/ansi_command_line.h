#pragma once
// The ANSI command line WinMain would receive for a host process's
// arguments: the arguments without the program name, in the ANSI code page,
// quoted by the rules that CommandLineToArgvW undoes.
#include <string>

namespace platform::sim {

std::string AnsiCommandLineOf(int argc, char** argv);

}  // namespace platform::sim
