#include "ui/toolkit/geometry.h"

#include <cwchar>
#include <vector>

namespace toolkit {
namespace {

// Comma-separated integers; false when any part is not one.
bool ParseInts(const std::wstring& text, size_t count, std::vector<int>* values) {
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t comma = text.find(L',', start);
    if ((comma == std::wstring::npos) != (i + 1 == count)) return false;
    std::wstring part = text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    wchar_t* end = nullptr;
    long value = std::wcstol(part.c_str(), &end, 10);
    while (end && (*end == L' ' || *end == L'\t')) ++end;
    if (part.empty() || !end || *end != L'\0' || value < -100000 || value > 100000) return false;
    values->push_back(static_cast<int>(value));
    start = comma + 1;
  }
  return true;
}

}  // namespace

bool ParseRect(const std::wstring& text, Rect* rect) {
  std::vector<int> v;
  if (!ParseInts(text, 4, &v)) return false;
  *rect = {v[0], v[1], v[2], v[3]};
  return true;
}

bool ParseSize(const std::wstring& text, Size* size) {
  std::vector<int> v;
  if (!ParseInts(text, 2, &v)) return false;
  *size = {v[0], v[1]};
  return true;
}

bool ParseColor(const std::wstring& text, uint32_t* argb) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != L'#') return false;
  uint32_t value = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    wchar_t c = text[i];
    int digit = (c >= L'0' && c <= L'9')   ? c - L'0'
                : (c >= L'a' && c <= L'f') ? c - L'a' + 10
                : (c >= L'A' && c <= L'F') ? c - L'A' + 10
                                           : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  *argb = text.size() == 7 ? 0xFF000000u | value : value;
  return true;
}

bool ParseBool(const std::wstring& text) { return text == L"true"; }

}  // namespace toolkit
