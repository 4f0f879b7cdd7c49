/*
 * Issues random bearer tokens and checks Authorization headers against them; RandomHex draws bytes
 * from OpenSSL, and Issue records each token in a mutex-guarded set that Accepts reads.
 */
#include "tools/kiv_platform/token_book.h"

#include <openssl/rand.h>

#include "tools/kiv_platform/hex_text.h"

#include <vector>

namespace kiv_platform {

std::string RandomHex(size_t count) {
  std::vector<unsigned char> bytes(count);
  if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) return std::string();
  return HexLower(bytes.data(), bytes.size());
}

std::string TokenBook::Issue() {
  std::string token = RandomHex(32);
  if (token.empty()) return token;
  std::lock_guard<std::mutex> guard(lock_);
  tokens_.insert(token);
  return token;
}

bool TokenBook::Accepts(const std::string& authorization) const {
  const std::string prefix = "Bearer ";
  // A header shorter than the prefix compares unequal, so it is refused before the lock is taken.
  if (authorization.compare(0, prefix.size(), prefix) != 0) return false;
  std::lock_guard<std::mutex> guard(lock_);
  return tokens_.count(authorization.substr(prefix.size())) > 0;
}

}  // namespace kiv_platform
