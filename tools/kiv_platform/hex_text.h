#pragma once
// Bytes as lower-case hexadecimal text (digests, tokens, tracking ids).
#include <cstddef>
#include <string>

namespace kiv_platform {

inline std::string HexLower(const unsigned char* bytes, size_t count) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0xF];
  }
  return text;
}

}  // namespace kiv_platform
