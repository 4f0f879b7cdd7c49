// Requests a banner page hands the installer through "TWClientFunction"
// (UTF-16 from the input's byte pairs): whatever the page writes, the shell
// is asked to open nothing but an http or https link without blanks,
// control characters or backslashes, and the answer is one of the three.
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <string>

#include "ui/banner/script_bridge.h"

namespace {

bool StartsWithNoCase(const std::wstring& text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (static_cast<wchar_t>(std::towlower(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring request;
  for (size_t i = 0; i + 1 < size; i += 2) request.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  int opened = 0;
  const std::wstring answer = banner::HandleClientRequest(request, [&opened](const std::wstring& url) {
    ++opened;
    if (!StartsWithNoCase(url, L"http://") && !StartsWithNoCase(url, L"https://")) abort();
    for (wchar_t c : url) {
      if (c <= L' ' || c == L'\\' || c == 0x7f) abort();
    }
    return true;
  });
  if (opened > 1) abort();
  if (answer == banner::kAnswerOpened && opened != 1) abort();
  if (answer != banner::kAnswerOpened && answer != banner::kAnswerOpenFailed &&
      answer != banner::kAnswerUnsupported) {
    abort();
  }
  return 0;
}
