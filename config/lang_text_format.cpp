#include "config/lang_text_format.h"

#include <cwchar>

namespace {

std::wstring PaddedNumber(int value, int width) {
  std::wstring digits = std::to_wstring(value < 0 ? -static_cast<long long>(value) : value);
  if (static_cast<int>(digits.size()) < width - (value < 0 ? 1 : 0)) {
    digits.insert(0, width - (value < 0 ? 1 : 0) - digits.size(), L'0');
  }
  return value < 0 ? L"-" + digits : digits;
}

// Length of the placeholder at `at` ("%s", "%d", "%02d", "%%"), 0 when
// there is none; `width` gets the zero-padded width (0 for none).
size_t PlaceholderAt(const std::wstring& format, size_t at, wchar_t* type, int* width) {
  *width = 0;
  if (at + 1 >= format.size()) return 0;
  wchar_t next = format[at + 1];
  if (next == L's' || next == L'd' || next == L'%') {
    *type = next;
    return 2;
  }
  if (next == L'0' && at + 3 < format.size() && format[at + 2] >= L'1' && format[at + 2] <= L'9' &&
      format[at + 3] == L'd') {
    *type = L'd';
    *width = format[at + 2] - L'0';
    return 4;
  }
  return 0;
}

}  // namespace

std::wstring FormatLangText(const std::wstring& format, const std::vector<LangTextValue>& values) {
  std::wstring out;
  size_t next = 0;
  for (size_t at = 0; at < format.size();) {
    wchar_t type = 0;
    int width = 0;
    size_t length = format[at] == L'%' ? PlaceholderAt(format, at, &type, &width) : 0;
    if (length == 0) {
      out += format[at++];
      continue;
    }
    if (type == L'%') {
      out += L'%';
    } else if (next < values.size() && type == L's' && std::holds_alternative<std::wstring>(values[next])) {
      out += std::get<std::wstring>(values[next++]);
    } else if (next < values.size() && type == L'd' && std::holds_alternative<int>(values[next])) {
      out += PaddedNumber(std::get<int>(values[next++]), width);
    } else {
      out += format.substr(at, length);
    }
    at += length;
  }
  return out;
}
