/*
 * Builds header lines whose value can not break the line, and checks bearer tokens against a
 * strict character set.
 */
#include "service/header_line.h"

#include <cstring>

#include "system/log.h"

namespace {

constexpr size_t kMaxTokenLength = 4096;

bool IsControl(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  // Tab is kept, every other C0 byte and DEL are dropped; "a\r\nX: y" becomes "aX: y".
  return (byte < 0x20 && byte != '\t') || byte == 0x7f;
}

bool IsTokenCharacter(char c) {
  // The NUL guard is needed because strchr would otherwise match the set's terminator.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("-._~+/", c) != nullptr);
}

}  // namespace

std::string HeaderLine(const std::string& name, const std::string& value) {
  std::string line = name + ": ";
  size_t dropped = 0;
  for (char c : value) {
    if (IsControl(c)) {
      ++dropped;
    } else {
      line += c;
    }
  }
  if (dropped) Log(2, "[WARN] header %s, removed %u control characters.", name.c_str(), static_cast<unsigned>(dropped));
  return line;
}

bool IsPlainToken(const std::string& token) {
  if (token.empty() || token.size() > kMaxTokenLength) return false;
  // Trailing "=" padding is set aside; a token of only "=" finds no other character and is
  // refused.
  size_t end = token.find_last_not_of('=');
  if (end == std::string::npos) return false;
  for (size_t i = 0; i <= end; ++i) {
    if (!IsTokenCharacter(token[i])) return false;
  }
  return true;
}
