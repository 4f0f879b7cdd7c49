#pragma once
// Host programs that tests start beside themselves (servers such as nginx
// and tinyproxy): started with their output in a file, stopped by PID.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace platform::testing {

// Starts args[0] (looked up in PATH) with stdout and stderr into
// `outputPath`; its PID, -1 when it can not be started.
pid_t SpawnWithOutput(const std::vector<std::string>& args, const std::string& outputPath);
// True once the child has ended (it is reaped then).
bool ChildEnded(pid_t pid);
// SIGTERM, then SIGKILL when it is still there after `limit`; reaped. *pid
// becomes -1; nothing happens when it is not positive.
void StopChild(pid_t* pid, std::chrono::milliseconds limit);

}  // namespace platform::testing
