/*
 * Turns a WM_COPYDATA byte buffer into a wide string by reading little-endian UTF-16 pairs up to
 * the first NUL, refusing input that cannot be text.
 */
#include "ui/copy_data_text.h"

std::optional<std::wstring> CopyDataText(const std::string& bytes) {
  // Both limits apply before decoding: 9 bytes is an odd count, and 8194 bytes is 4097 units, one
  // over the limit.
  if (bytes.size() % 2 != 0 || bytes.size() / 2 > kMaxCopyDataChars) return std::nullopt;
  std::wstring text;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    // Little-endian UTF-16, as Windows programs send it.
    auto unit =
        static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (unit == L'\0') break;
    if (unit < 0x20 && unit != L'\t' && unit != L'\n' && unit != L'\r') return std::nullopt;
    text.push_back(unit);
  }
  if (text.empty()) return std::nullopt;
  return text;
}
