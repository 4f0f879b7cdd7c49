/*
 * Runs one HttpTestServer per soak address, all on the port the first one picked, and registers
 * for every planned run a handler that serves the package and injects the run's fault.
 */
#include "tools/kiv_soak/soak_host.h"

#include <atomic>

namespace kiv_soak {

using platform::testing::HttpReply;
using platform::testing::HttpRequestRecord;
using platform::testing::HttpTestServer;

bool SoakHost::Start(const std::vector<SoakRun>& plan, std::string* error) {
  for (const std::string& address : kSoakAddresses) {
    // Port 0 lets the first server choose; the rest reuse it so that one URL port reaches every
    // address.
    auto server = std::make_unique<HttpTestServer>(address, servers_.empty() ? 0 : Port());
    if (!server->Start(error)) return false;
    servers_.push_back(std::move(server));
  }
  for (const SoakRun& run : plan) Serve(run);
  return true;
}

uint16_t SoakHost::Port() const { return servers_.empty() ? 0 : servers_.front()->Port(); }

// The run's fault meets its first faulty requests, counted over all
// addresses together; the odd address of kOtherFile serves its other file.
void SoakHost::Serve(const SoakRun& run) {
  auto body = std::make_shared<const std::string>(PackageBytes(run));
  // Shared by the handler on every address, so with faultyRequests 3 only the host's first 3
  // counting requests fault, wherever they land.
  auto met = std::make_shared<std::atomic<int>>(0);
  auto handler = [run, body, met](const HttpRequestRecord& request) {
    HttpReply reply;
    reply.sharedBody = body;
    const bool counts = run.probesToo || (request.method == "GET" && request.hasRange);
    if (counts && met->fetch_add(1) < run.faultyRequests) reply.fault = run.httpFault;
    return reply;
  };
  for (size_t i = 0; i < servers_.size(); ++i) {
    if (run.fault == SoakFault::kOtherFile && int(i) == run.oddAddress) {
      servers_[i]->Serve(PathOf(run), OtherFileOf(run));
    } else {
      servers_[i]->Handle(PathOf(run), handler);
    }
  }
}

}  // namespace kiv_soak
