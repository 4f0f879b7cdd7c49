#include "ui/toolkit/image_attribute.h"

namespace toolkit {

bool ParseImageAttribute(const std::wstring& text, ImageAttribute* image) {
  if (text.find(L'=') == std::wstring::npos) {
    *image = {text, {}, {}};
    return true;
  }
  ImageAttribute parsed;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == L' ') ++pos;
    if (pos == text.size()) break;
    size_t equals = text.find(L'=', pos);
    if (equals == std::wstring::npos || equals + 1 >= text.size() || text[equals + 1] != L'\'') return false;
    size_t close = text.find(L'\'', equals + 2);
    if (close == std::wstring::npos) return false;
    std::wstring key = text.substr(pos, equals - pos);
    std::wstring value = text.substr(equals + 2, close - equals - 2);
    if (key == L"file") {
      parsed.file = value;
    } else if (key == L"corner") {
      if (!ParseRect(value, &parsed.corner)) return false;
    } else if (key == L"source") {
      if (!ParseRect(value, &parsed.source)) return false;
    }  // other keys (fade, mask, ...) are not drawn by this toolkit
    pos = close + 1;
  }
  *image = parsed;
  return true;
}

}  // namespace toolkit
