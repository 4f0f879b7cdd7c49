#include "service/service_hosts.h"

#include <mutex>

#include "system/deployment.h"

namespace {

std::mutex basesMutex;

ServiceBases DeploymentBases() {
  return {std::string("https://") + deployment::kProductServicePrimaryHost,
          std::string("https://") + deployment::kProductServiceFallbackHost};
}

ServiceBases& Bases() {
  static ServiceBases bases = DeploymentBases();
  return bases;
}

}  // namespace

ServiceBases GetServiceBases() {
  std::lock_guard<std::mutex> lock(basesMutex);
  return Bases();
}

void SetServiceBases(const ServiceBases& bases) {
  std::lock_guard<std::mutex> lock(basesMutex);
  Bases() = bases;
}

void ResetServiceBases() { SetServiceBases(DeploymentBases()); }
