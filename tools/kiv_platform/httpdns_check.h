#pragma once
// Checking an HTTP DNS query the way its client signs it: the account id
// ("uid") and access key id ("ak") must be the account's, the time stamp
// ("ts", Unix seconds) near the server's clock, and "key" the lower-case
// hexadecimal SHA-256 of account id, secret, ts, host name and access key
// id, concatenated in this order.
#include <cstdint>
#include <map>
#include <string>

#include "tools/kiv_platform/platform_config.h"

namespace kiv_platform {

// Empty when the query passes, else why not. `query` maps the query keys to
// their values.
std::string CheckHttpDnsQuery(const HttpDnsAccount& account, const std::map<std::string, std::string>& query,
                              int64_t now);

// The answer to a passing query: the configured addresses of the host as a
// JSON array of strings (an empty array for an unknown host).
std::string HttpDnsAnswer(const HttpDnsAccount& account, const std::string& host);

std::string Sha256Hex(const std::string& bytes);

}  // namespace kiv_platform
