#pragma once
// Where product service requests go: the base URLs ("https://" + host) of the
// primary and the fallback host. A request URL is a base URL followed by a
// path that begins with "/".
#include <string>

struct ServiceBases {
  std::string primary;
  std::string fallback;
};

// The deployment's hosts until SetServiceBases replaces them.
ServiceBases GetServiceBases();
// Replaces both base URLs (scheme, host, optional port; no trailing "/"):
// tests point the client at their own servers on loopback.
void SetServiceBases(const ServiceBases& bases);
// Back to the deployment's hosts.
void ResetServiceBases();
