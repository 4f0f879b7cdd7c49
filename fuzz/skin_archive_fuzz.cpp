// Skin archives as damaged or hostile zip files: opening and reading every
// name a layout may ask for stays within the bytes given, and what is read
// is never larger than the bound on one file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/toolkit/skin_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  toolkit::SkinArchive archive;
  if (!archive.Open(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  for (const char* name : {"main.xml", "MAIN.XML", "img/bg.png", "", "../main.xml"}) {
    const std::optional<std::string> content = archive.Read(name);
    if (content && content->size() > toolkit::SkinArchive::kMaxFileBytes) abort();
  }
  return 0;
}
