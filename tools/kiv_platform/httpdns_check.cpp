/*
 * Checks signed HTTP DNS queries and builds their answers. CheckHttpDnsQuery tests the query in a
 * fixed order and returns the first reason it finds. The expected key comes from Sha256Hex over
 * values concatenated from the account and the query. HttpDnsAnswer builds the JSON array of a
 * host's addresses as text.
 */
#include "tools/kiv_platform/httpdns_check.h"

#include <openssl/evp.h>

#include <cstdlib>

#include "tools/kiv_platform/hex_text.h"

namespace kiv_platform {
namespace {

// A missing key reads as empty text.
std::string Value(const std::map<std::string, std::string>& query, const char* key) {
  auto found = query.find(key);
  return found == query.end() ? std::string() : found->second;
}

// Takes 1 to 18 digits only, so strtoll cannot overflow: 10^18 - 1 is below 2^63. Signs and blanks
// fail.
bool ParseSeconds(const std::string& text, int64_t* seconds) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *seconds = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

}  // namespace

// Gives empty text when the digest fails.
std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return std::string();
  return HexLower(digest, length);
}

std::string CheckHttpDnsQuery(const HttpDnsAccount& account, const std::map<std::string, std::string>& query,
                              int64_t now) {
  if (Value(query, "type") != "1" || Value(query, "short") != "1") return "type=1 and short=1 are expected";
  // An empty configured account id refuses every query.
  if (account.accountId.empty() || Value(query, "uid") != account.accountId) return "unknown account id";
  if (Value(query, "ak") != account.accessKeyId) return "unknown access key id";
  std::string name = Value(query, "name");
  if (name.empty()) return "no host name";
  int64_t ts = 0;
  if (!ParseSeconds(Value(query, "ts"), &ts)) return "ts is not a number of seconds";
  // With maxClockSkew 300 and now 1000, a ts of 1400 is 400 away and refused, while 1300 passes.
  if (std::llabs(now - ts) > account.maxClockSkew) return "ts is too far from the server's clock";
  // Signs the ts text as sent, not the parsed number, so "0100" and "100" give different keys.
  std::string expected =
      Sha256Hex(account.accountId + account.secret + Value(query, "ts") + name + account.accessKeyId);
  // The comparison is exact, so an upper-case hex key does not match.
  if (Value(query, "key") != expected) return "the key does not match the signature";
  return std::string();
}

std::string HttpDnsAnswer(const HttpDnsAccount& account, const std::string& host) {
  std::string answer = "[";
  auto found = account.hosts.find(host);
  if (found != account.hosts.end()) {
    for (const std::string& address : found->second) {
      // size() > 1 means an address is already written after "[", so a comma goes first: two
      // addresses give ["a","b"].
      answer += (answer.size() > 1 ? ",\"" : "\"") + address + "\"";
    }
  }
  return answer + "]";
}

}  // namespace kiv_platform
