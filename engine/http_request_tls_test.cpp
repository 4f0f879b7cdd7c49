// Service requests verify the server's certificate: an answer from a peer
// that no trusted authority vouches for is refused, whatever the letter case
// of the scheme, and is accepted once the service CA file names its issuer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "system/deployment.h"
#include "engine/http_request.h"
#include "platform/testing/nginx_fixture.h"
#include "system/text_convert.h"

namespace ns_VYN {
namespace {

using platform::testing::NginxServer;

constexpr int kPeerNotVerified = 60;  // CURLE_PEER_FAILED_VERIFICATION
const std::string kAnswer = "service answer";

class HttpRequestTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buildCa_ = ServiceCaFile();
    if (!NginxServer::CanMakeCertificates())
      GTEST_SKIP() << "the openssl command is missing: no certificates to test with";
    NginxServer::Options options;
    options.addresses = {"127.0.0.1"};
    options.tlsNames = {"IP:127.0.0.1", "DNS:localhost"};
    server_ = std::make_unique<NginxServer>(options);
    server_->AddFile("answer.txt", kAnswer);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
  }
  void TearDown() override { SetServiceCaFile(buildCa_); }
  std::string Get(const std::string& url, int* code) {
    return CurlRequest(kCurlGet, Utf8ToWide(url), {}, false, false, std::string(), code);
  }

  std::string buildCa_;
  std::unique_ptr<NginxServer> server_;
};

TEST_F(HttpRequestTlsTest, UntrustedPeerIsRefusedUntilTheServiceCaVouchesForIt) {
  const std::string url = server_->Url("127.0.0.1", "answer.txt");
  ASSERT_EQ(url.rfind("https://", 0), 0u) << url;
  SetServiceCaFile(deployment::kServiceCaFile);
  for (const std::string& written : {url, "HTTPS://" + url.substr(8)}) {
    int code = -1;
    EXPECT_EQ(Get(written, &code), "") << written;
    EXPECT_EQ(code, kPeerNotVerified) << written;
  }
  EXPECT_EQ(server_->RequestCount("127.0.0.1"), 0) << "no request may be sent to an unverified peer";

  SetServiceCaFile(server_->CaFile());
  int code = -1;
  EXPECT_EQ(Get(url, &code), kAnswer);
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace ns_VYN
