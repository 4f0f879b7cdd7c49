#include "telemetry/record_checks.h"

#include "telemetry/analytics_diagnostics.h"

namespace kiv_analytics {
namespace {

constexpr size_t kMaxNameBytes = 100;

bool InRange(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// Length of the acceptable sequence that starts at text[i], 0 when none does.
size_t SequenceLength(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c == '\t' || c == '\n' || c == '\r' || InRange(c, 0x20, 0x7E)) return 1;
  auto byte = [&](size_t k) -> unsigned char {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
  };
  auto tail = [&](size_t from, size_t to) {
    for (size_t k = from; k <= to; ++k)
      if (!InRange(byte(k), 0x80, 0xBF)) return false;
    return true;
  };
  if (InRange(c, 0xC2, 0xDF)) return tail(1, 1) ? 2 : 0;
  if (c == 0xE0) return InRange(byte(1), 0xA0, 0xBF) && tail(2, 2) ? 3 : 0;
  if (InRange(c, 0xE1, 0xEC) || InRange(c, 0xEE, 0xEF)) return tail(1, 2) ? 3 : 0;
  if (c == 0xED) return InRange(byte(1), 0x80, 0x9F) && tail(2, 2) ? 3 : 0;
  if (c == 0xF0) return InRange(byte(1), 0x90, 0xBF) && tail(2, 3) ? 4 : 0;
  if (InRange(c, 0xF1, 0xF3)) return tail(1, 3) ? 4 : 0;
  if (c == 0xF4) return InRange(byte(1), 0x80, 0x8F) && tail(2, 3) ? 4 : 0;
  return 0;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsAcceptableUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool CheckVariableName(const std::string& name, const char* subject) {
  if (name.empty() || name.size() > kMaxNameBytes) {
    Diagnose(std::string("The ") + subject + " is empty or too long, max length is 100");
    return false;
  }
  bool valid = IsLetter(name[0]) || name[0] == '$' || name[0] == '_';
  for (size_t i = 1; valid && i < name.size(); ++i) {
    const char c = name[i];
    valid = IsLetter(c) || (c >= '0' && c <= '9') || c == '$' || c == '_';
  }
  if (!valid) Diagnose(std::string("The ") + subject + " need to be a valid variable name.");
  return valid;
}

}  // namespace kiv_analytics
