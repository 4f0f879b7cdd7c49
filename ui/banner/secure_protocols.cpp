#include "ui/banner/secure_protocols.h"

#include <chrono>
#include <thread>

#include "system/log.h"
#include "system/registry_records.h"

namespace banner {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr wchar_t kValueName[] = L"SecureProtocols";

}  // namespace

bool SecureProtocolsChange::Widen(uint32_t settleMs) {
  original_ = GetUserDword(kSettingsKey, kValueName);
  changed_ = (original_ & (kTls11 | kTls12)) == 0;
  if (!changed_) return false;
  Log(3, "[INFO] add support tls1.1 & tls1.2.");
  SetUserDword(kSettingsKey, kValueName, original_ | kTls11 | kTls12);
  std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  return true;
}

void SecureProtocolsChange::Restore() {
  if (!changed_) return;
  changed_ = false;
  Log(3, "[INFO] recover tls.");
  SetUserDword(kSettingsKey, kValueName, original_);
}

}  // namespace banner
