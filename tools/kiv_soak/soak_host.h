#pragma once
// The soak's package host: the fault-injecting test server on every address
// of kSoakAddresses, one port, answering every run of a plan with the run's
// package and fault. It runs in a process of its own (kiv-soak --serve), so
// that its threads and its copies of the packages stay out of the figures
// the soak measures in the engine's process.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/http_test_server.h"
#include "tools/kiv_soak/soak_plan.h"

namespace kiv_soak {

class SoakHost {
 public:
  // False, with the reason, when an address can not be bound.
  bool Start(const std::vector<SoakRun>& plan, std::string* error);
  uint16_t Port() const;

 private:
  void Serve(const SoakRun& run);

  std::vector<std::unique_ptr<platform::testing::HttpTestServer>> servers_;
};

}  // namespace kiv_soak
