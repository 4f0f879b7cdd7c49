#pragma once
// The soak's package host in a child process: `kiv-soak --serve` started
// with the soak's seed and run count, which makes the same plan, serves it
// and says its port on its output. Stopped (by its PID) when this goes.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/testing/child_process.h"  // pid_t

namespace kiv_soak {

class SoakHostProcess {
 public:
  SoakHostProcess() = default;
  ~SoakHostProcess();
  SoakHostProcess(const SoakHostProcess&) = delete;
  SoakHostProcess& operator=(const SoakHostProcess&) = delete;

  // Starts `program --serve` and waits (bounded) for its port; the child
  // ends by itself after `lifetime`. Its output goes to `outputPath`.
  bool Start(const std::string& program, uint64_t seed, int runs, std::chrono::seconds lifetime,
             const std::string& outputPath, std::string* error);
  uint16_t Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

// The line the serving child writes once it accepts connections.
std::string PortLine(uint16_t port);

}  // namespace kiv_soak
