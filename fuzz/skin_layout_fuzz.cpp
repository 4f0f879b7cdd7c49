// Layout files of a skin (the skin can be swapped in a test or damaged on
// disk): the reader takes any bytes without crashing or leaking, a refused
// text always comes with its reason, and an accepted one has a window.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/toolkit/layout_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  toolkit::Layout layout;
  std::string error;
  if (!toolkit::ReadLayout(text, toolkit::MakeBuiltInControl, &layout, &error)) {
    if (error.empty()) abort();
    return 0;
  }
  if (!layout.root) abort();
  return 0;
}
