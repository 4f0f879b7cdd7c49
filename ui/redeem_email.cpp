#include "ui/redeem_email.h"

#include <algorithm>
#include <string_view>

namespace {

// One or more of the letters, digits, "_" and "-" of the pattern (ASCII only:
// no locale decides what a letter is).
bool IsNamePart(std::string_view part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// At least two name parts joined by single dots.
bool IsDomain(std::string_view domain) {
  if (domain.find('.') == std::string_view::npos) return false;
  for (size_t start = 0;;) {
    const size_t dot = domain.find('.', start);
    if (!IsNamePart(domain.substr(start, dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

EmailCheck CheckRedeemEmail(const std::string& utf8) {
  if (utf8.empty()) return EmailCheck::kEmpty;
  if (utf8.size() > 50) return EmailCheck::kTooLong;
  // The pattern ^[a-zA-Z0-9_-]+@[a-zA-Z0-9_-]+(\.[a-zA-Z0-9_-]+)+$, checked
  // by hand: std::regex would bring the whole of the C++ locale library into
  // kiv.exe (about half a megabyte).
  const std::string_view address(utf8);
  const size_t at = address.find('@');
  if (at == std::string_view::npos) return EmailCheck::kInvalid;
  return IsNamePart(address.substr(0, at)) && IsDomain(address.substr(at + 1)) ? EmailCheck::kOk : EmailCheck::kInvalid;
}
