// WM_COPYDATA payloads from any program on the desktop: a text is taken only
// from an even number of bytes, is never empty, never longer than the bound,
// and holds no control character but tab, line feed and carriage return.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/copy_data_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<std::wstring> text = CopyDataText(bytes);
  if (!text) return 0;
  if (size % 2 != 0 || text->empty() || text->size() > kMaxCopyDataChars || text->size() > size / 2) abort();
  for (wchar_t c : *text) {
    if (c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') abort();
  }
  return 0;
}
