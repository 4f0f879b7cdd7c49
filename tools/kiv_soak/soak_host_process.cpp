/*
 * Starts the package host as a child kiv-soak --serve with its output redirected to a file, then
 * polls that file until the port line appears, the child ends, or the start limit passes. The
 * destructor stops the child by its PID.
 */
#include "tools/kiv_soak/soak_host_process.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/testing/child_process.h"

namespace kiv_soak {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(60);  // the plan's packages are made first

// The port from the child's output; 0 while it has not said it.
uint16_t PortSaid(const std::string& outputPath, std::string* output) {
  std::ifstream file(outputPath);
  std::stringstream text;
  text << file.rdbuf();
  *output = text.str();
  const std::string prefix = "serving on port ";
  const size_t at = output->find(prefix);
  // A port is taken only once a newline follows the prefix, so a partly written line is never read
  // as a shorter port.
  if (at == std::string::npos || output->find('\n', at) == std::string::npos) return 0;
  return uint16_t(std::stoi(output->substr(at + prefix.size())));
}

}  // namespace

std::string PortLine(uint16_t port) { return "serving on port " + std::to_string(port) + "\n"; }

SoakHostProcess::~SoakHostProcess() { platform::testing::StopChild(&pid_, std::chrono::seconds(5)); }

bool SoakHostProcess::Start(const std::string& program, uint64_t seed, int runs, std::chrono::seconds lifetime,
                            const std::string& outputPath, std::string* error) {
  pid_ = platform::testing::SpawnWithOutput({program, "--serve", "--seed", std::to_string(seed), "--runs",
                                             std::to_string(runs), "--time-limit", std::to_string(lifetime.count())},
                                            outputPath);
  if (pid_ <= 0) {
    *error = "can not start " + program;
    return false;
  }
  std::string output;
  for (auto end = std::chrono::steady_clock::now() + kStartLimit; std::chrono::steady_clock::now() < end;) {
    // Polls every 20 ms; the lifetime passed on makes the child exit by itself even if this
    // process never stops it.
    if ((port_ = PortSaid(outputPath, &output)) != 0) return true;
    if (platform::testing::ChildEnded(pid_)) {
      // A pid_ of -1 records that the child has already ended.
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *error = "the package host did not start: " + output;
  return false;
}

}  // namespace kiv_soak
