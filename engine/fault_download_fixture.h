#pragma once
// Whole downloads through the engine against the in-process fault-injecting
// server on 127.0.0.2, named by its address (so the tests also run on the
// real Win32 API, where no profile maps host names).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/download_test_support.h"
#include "engine/host_resolver.h"
#include "engine/md5.h"
#include "engine/package_file_name.h"
#include "engine/range_plan.h"
#include "platform/testing/http_test_server.h"

namespace ns_VYN::testing {

using namespace std::chrono_literals;
using platform::testing::GeneratedBytes;
using platform::testing::HttpFault;
using platform::testing::HttpReply;
using platform::testing::HttpRequestRecord;
using platform::testing::HttpTestServer;

// The fault-injecting server on 127.0.0.2; `extraProfile_` adds members to
// the machine's profile.
class FaultDownloadTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    UseShortTimes();
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    USE_PROFILE("{" + extraProfile_ + "}");
  }
  std::string Url(const std::string& name) { return server_.Url("/" + name); }
  // Serves `data` at /pkg.bin; the first `faulty` GET requests get `fault`.
  void ServeWithFaultyGets(const std::string& data, int faulty, HttpFault fault) {
    auto gets = std::make_shared<std::atomic<int>>(0);
    server_.Handle("/pkg.bin", [=](const HttpRequestRecord& request) {
      HttpReply reply;
      reply.body = data;
      if (request.method == "GET" && request.hasRange && gets->fetch_add(1) < faulty) {
        reply.fault = fault;
      }
      return reply;
    });
  }

  HttpTestServer server_{"127.0.0.2"};
  std::string extraProfile_;
};

}  // namespace ns_VYN::testing
