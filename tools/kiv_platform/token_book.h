#pragma once
// The access tokens kiv-platform handed out to clients that showed the
// application's key and secret. Tokens live as long as the process; a call
// that needs one is refused unless its bearer token is in the book.
#include <mutex>
#include <set>
#include <string>

namespace kiv_platform {

class TokenBook {
 public:
  // A new random token (hexadecimal, 32 bytes of randomness); empty when the
  // random source fails.
  std::string Issue();
  // True when `authorization` is "Bearer " + an issued token.
  bool Accepts(const std::string& authorization) const;

 private:
  mutable std::mutex lock_;
  std::set<std::string> tokens_;  // guarded by lock_
};

// `count` random bytes as lower-case hexadecimal; empty on failure.
std::string RandomHex(size_t count);

}  // namespace kiv_platform
