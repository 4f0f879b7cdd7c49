#pragma once
// The browser's TLS protocol setting of the current user ("SecureProtocols"
// under the Internet Settings key). Old systems enable neither TLS 1.1 nor
// TLS 1.2 by default, and the banner's host speaks nothing older, so the
// banner's load widens the setting and puts the user's value back once the
// banner has settled.
#include <cstdint>

namespace banner {

inline constexpr uint32_t kTls11 = 0x200;
inline constexpr uint32_t kTls12 = 0x800;

class SecureProtocolsChange {
 public:
  // Reads the setting; when neither TLS 1.1 nor TLS 1.2 is enabled, enables
  // both, logs "add support tls1.1 & tls1.2." and waits `settleMs` so that
  // the browser reads the new value. True when it changed the setting.
  bool Widen(uint32_t settleMs = 300);
  // Writes back the value Widen read, when Widen changed it (once).
  void Restore();
  bool Changed() const { return changed_; }

 private:
  uint32_t original_ = 0;
  bool changed_ = false;
};

}  // namespace banner
