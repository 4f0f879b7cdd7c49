// Collector posts as a hostile client sends them: the decoder never reads
// outside its input, never inflates past its bound, and what it keeps is
// exactly what its record check accepts. The raw input is also fed to the
// array splitter and the record check on their own, since random bytes
// rarely survive Base64 and gzip.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kiv_platform/collector_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  kiv_platform::CollectorBatch batch;
  std::string error;
  if (kiv_platform::DecodeCollectorForm(input, &batch, &error)) {
    for (const std::string& record : batch.records) {
      if (!kiv_platform::CheckRecord(record).empty()) abort();
    }
    for (const kiv_platform::RefusedRecord& refused : batch.refused) {
      if (refused.reason.empty()) abort();
    }
  } else if (error.empty()) {
    abort();
  }
  std::vector<std::string_view> elements;
  if (kiv_platform::SplitJsonArray(input, &elements)) {
    for (std::string_view element : elements) {
      if (element.empty() || element.data() < input.data() || element.data() + element.size() > input.data() + size) {
        abort();
      }
      kiv_platform::CheckRecord(element);
    }
  }
  std::string inflated;
  if (kiv_platform::Gunzip(input, 1 << 20, &inflated) && inflated.size() > (1u << 20)) abort();
  return 0;
}
