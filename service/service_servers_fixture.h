#pragma once
// A fixture for product service tests: two real HTTP servers on loopback,
// one for the primary and one for the fallback host, and the process log
// written to a file of the scratch folder that a test reads back.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/testing/http_test_server.h"
#include "platform/testing/scratch_fixture.h"
#include "service/service_hosts.h"
#include "system/simple_log.h"
#include "system/text_convert.h"

// The header names of a request that its sender chose: those libcurl adds to
// every POST on its own (host, accept, content-length) are left out.
inline std::set<std::string> OwnHeaderNames(const platform::testing::HttpRequestRecord& request) {
  static const std::set<std::string> transport = {"host", "accept", "content-length"};
  std::set<std::string> names;
  for (const auto& [name, value] : request.headers) {
    if (!transport.count(name)) names.insert(name);
  }
  return names;
}

class ServiceServersTest : public platform::testing::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    ASSERT_TRUE(primary_.Start());
    ASSERT_TRUE(fallback_.Start());
    SetServiceBases({primary_.Url(""), fallback_.Url("")});
    logFile_ = WideToAnsi(Scratch()) + "service.log";
    logger_ = std::make_unique<simpleLog>(logFile_);
    logger_->Open();
    InstallLogger(logger_.get());
  }
  void TearDown() override {
    InstallLogger(nullptr);
    ResetServiceBases();
    ScratchTest::TearDown();
  }
  std::string LogText() {
    std::string text;
    platform::ReadWholeFile(AnsiToWide(logFile_), &text);
    return text;
  }
  // A base URL on which nothing listens: a server that was started and stopped.
  static std::string RefusingBase() {
    platform::testing::HttpTestServer gone("127.0.0.3");
    EXPECT_TRUE(gone.Start());
    std::string base = gone.Url("");
    gone.Stop();
    return base;
  }

  platform::testing::HttpTestServer primary_{"127.0.0.1"};
  platform::testing::HttpTestServer fallback_{"127.0.0.2"};
  std::string logFile_;
  std::unique_ptr<simpleLog> logger_;
};
