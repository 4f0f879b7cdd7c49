#include "engine/stream_digest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/md5.h"
#include "platform/files.h"
#include "platform/testing/machine_fixture.h"

namespace ns_VYN {
namespace {

using std::chrono::steady_clock;

std::string Bytes(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 2654435761u + seed) >> 13);
  return bytes;
}

class StreamDigestTest : public platform::testing::MachineTest {};

// A writer is held while the bytes ready for the digest run more than the
// lead ahead of it, and let go once they are down to half of the lead. Bytes
// that wait behind a hole are not ready, and a reader that has stopped
// holds nobody: neither may keep a writer for the longest hold (long here,
// so that only the rule can end the wait early).
TEST_F(StreamDigestTest, WritersAreHeldOnlyWhileTheDigestHasReadyBytesToCatchUpOn) {
  const int64_t total = 32 << 20, lead = 1 << 20;
  const DigestPacing pacing{lead, std::chrono::seconds(60)};
  const std::string data = Bytes(size_t(total), 7);
  const std::wstring path = Scratch() + L"file.bin";
  ASSERT_TRUE(platform::WriteWholeFile(path, data));
  struct Case {
    const char* what;
    std::wstring path;
    int64_t writtenFrom;    // [writtenFrom, total) was written
    int64_t leastDigested;  // at least this much is digested once the writer goes on
  };
  const Case cases[] = {
      {"ready bytes far ahead", path, 0, total - lead / 2},
      {"bytes behind a hole", path, 1 << 20, 0},
      {"a reader that can not read the file", Scratch() + L"missing.bin", 0, 0},
  };
  for (const Case& c : cases) {
    CStreamDigest digest(c.path, total, {{0, total - 1}}, pacing);
    digest.Written(c.writtenFrom, total - c.writtenFrom);
    const auto start = steady_clock::now();
    digest.HoldBackWriter();
    EXPECT_LT(steady_clock::now() - start, pacing.longestHold / 2) << c.what;
    EXPECT_GE(digest.Digested(), c.leastDigested) << c.what;
    if (c.writtenFrom == 0 && c.path == path) {
      digest.Seal();
      EXPECT_EQ(digest.Result(), Md5HexUpper(data)) << c.what;
    }
  }
}

}  // namespace
}  // namespace ns_VYN
