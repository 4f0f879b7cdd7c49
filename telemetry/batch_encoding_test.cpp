#include "telemetry/batch_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/http_test_server.h"
#include "telemetry/collector_form_test_support.h"

namespace kiv_analytics {
namespace {

TEST(BatchEncoding, UrlEncodingKeepsOnlyUnreservedBytes) {
  EXPECT_EQ(UrlEncode("aZ09-._~+/= %\xC3\xBC"), "aZ09-._~%2B%2F%3D%20%25%C3%BC");
}

TEST(BatchEncoding, LargeBatchCompressesInPiecesAndDecodesBack) {
  // Incompressible bytes, so the gzip stream spans many 32 KiB output pieces.
  const std::string batch = platform::testing::GeneratedBytes(300000, 7);
  std::string form;
  ASSERT_TRUE(EncodeBatchForm(batch, &form));
  EXPECT_EQ(form.compare(0, 10, "data_list="), 0);
  EXPECT_EQ(form.substr(form.size() - 7), "&gzip=1");
  EXPECT_EQ(testing::DecodeCollectorForm(form), batch);

  std::string compressed;
  ASSERT_TRUE(GzipCompress("[]", &compressed));
  EXPECT_EQ(compressed.substr(0, 2), "\x1F\x8B");  // a gzip member, not a bare zlib stream
}

}  // namespace
}  // namespace kiv_analytics
