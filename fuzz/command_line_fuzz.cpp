// Command lines as any program starting the installer may write them: the
// table is built without reading outside the text, every key stops before
// the first "=" of its argument, and decoding the same line twice gives the
// same table.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/command_line_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const CommandLineTable table = ParseCommandLine(line);
  for (const auto& [key, value] : table) {
    if (key.find(L'=') != std::wstring::npos) abort();
    if (ValueOf(table, key) != value) abort();
  }
  if (ParseCommandLine(line) != table) abort();
  return 0;
}
