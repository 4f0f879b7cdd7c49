// Product web pages as a hostile site sends them: the tracking-id search never
// reads outside the text, and what it finds is bounded, free of quotation
// marks and really follows the data marker of an answer that holds the code.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "telemetry/track_id.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);
  const std::string id = FindTrackId(page);
  if (id.empty()) return 0;
  if (id.size() > kMaxTrackIdLength || id.find('"') != std::string::npos) abort();
  if (page.find("\"code\":0") == std::string::npos) abort();
  if (page.find("\"data\":\"" + id + "\"") == std::string::npos) abort();
  return 0;
}
