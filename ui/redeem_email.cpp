#include "ui/redeem_email.h"

#include <regex>

EmailCheck CheckRedeemEmail(const std::string& utf8) {
  if (utf8.empty()) return EmailCheck::kEmpty;
  if (utf8.size() > 50) return EmailCheck::kTooLong;
  static const std::regex pattern("^[a-zA-Z0-9_-]+@[a-zA-Z0-9_-]+(\\.[a-zA-Z0-9_-]+)+$", std::regex::ECMAScript);
  return std::regex_match(utf8, pattern) ? EmailCheck::kOk : EmailCheck::kInvalid;
}
