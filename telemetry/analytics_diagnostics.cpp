/*
 * Sends analytics warnings to the program log at level 2 and trims quoted values: a 300-byte value
 * becomes its first 200 bytes plus "...".
 */
#include "telemetry/analytics_diagnostics.h"

#include "system/log.h"

namespace kiv_analytics {
namespace {
constexpr size_t kQuotedBytes = 200;
}

void Diagnose(const std::string& line) { Log(2, "[WARN] analytics client, %s", line.c_str()); }

std::string QuotedForDiagnostics(std::string_view value) {
  if (value.size() <= kQuotedBytes) return std::string(value);
  return std::string(value.substr(0, kQuotedBytes)) + "...";
}

}  // namespace kiv_analytics
