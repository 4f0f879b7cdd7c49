#include "system/url_text.h"

#include "platform/system_info.h"
#include "system/text_convert.h"
#include "system/text_trim.h"

namespace {

bool HasSchemeAndMore(const std::wstring& text, const std::wstring& scheme) {
  return text.size() > scheme.size() && text.compare(0, scheme.size(), scheme) == 0;
}

// Characters a command line, a browser or a log line may take as the end of
// a word or a line.
bool IsBreak(wchar_t c) {
  if (c <= L' ' || c == L'"' || (c >= 0x7F && c <= 0xA0)) return true;
  switch (c) {
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200B;
  }
}

}  // namespace

std::wstring EncodeUrlBreaks(const std::wstring& url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::wstring encoded;
  for (wchar_t c : url) {
    if (!IsBreak(c)) {
      encoded += c;
      continue;
    }
    for (unsigned char byte : WideToUtf8(std::wstring(1, c))) {
      encoded += L'%';
      encoded += static_cast<wchar_t>(kHex[byte >> 4]);
      encoded += static_cast<wchar_t>(kHex[byte & 0xF]);
    }
  }
  return encoded;
}

bool IsHttpUrl(const std::wstring& text) {
  std::wstring trimmed = TrimBlanks(text);
  return HasSchemeAndMore(trimmed, L"http://") || HasSchemeAndMore(trimmed, L"https://");
}

std::wstring AppendTimestampParam(const std::wstring& url) {
  std::wstring separator = url.find(L'?') == std::wstring::npos ? L"?" : L"&";
  // The low 32 bits of the clock, written as unsigned like every number we send.
  int seconds = static_cast<int>(static_cast<uint32_t>(platform::GetUnixTimeNow()));
  return url + separator + L"_t=" + Utf8ToWide(IntToText(seconds));
}
