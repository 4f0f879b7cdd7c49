#pragma once
// A proxy auto-configuration script run in a JavaScript engine (Debian's
// duktape): FindProxyForURL(url, host) with the standard helper functions
// (isPlainHostName, dnsDomainIs, localHostOrDomainIs, isResolvable,
// dnsDomainLevels, shExpMatch, dnsResolve, isInNet, myIpAddress). The
// date and time helpers are not provided: a script that calls them fails.
//
// The script is input from the network: every run gets a fresh engine
// bounded in time and memory, and a script that does not compile, throws,
// runs too long, takes too much memory or answers anything but text gives
// no answer, with the reason.
#include <chrono>
#include <cstddef>
#include <string>

namespace platform::sim {

struct ProxyScriptLimits {
  std::chrono::milliseconds time{1000};
  size_t memoryBytes = 16u << 20;
};

// The script's answer for `url` with host `host`; false with the reason in
// *why when there is none.
bool RunProxyScript(const std::string& script, const std::string& url, const std::string& host,
                    const ProxyScriptLimits& limits, std::string* answer, std::string* why);

}  // namespace platform::sim
