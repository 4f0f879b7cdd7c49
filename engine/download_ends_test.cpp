// How downloads end when they can not go on as planned: no memory to spare,
// endless server errors, client errors, a full drive, a silent server, and
// stop or cancel at any step.
#include "engine/fault_download_fixture.h"

namespace ns_VYN::testing {
namespace {

class NoSpareMemoryDownloadTest : public FaultDownloadTest {
 protected:
  void SetUp() override {
    extraProfile_ = "\"memory\": {\"available_mb\": 0}";
    FaultDownloadTest::SetUp();
  }
};

TEST_F(NoSpareMemoryDownloadTest, RestThatCanNotBeRequestedAgainFailsTheAttempt) {
  const std::string data = GeneratedBytes(2 * 1048576 + 11, 12);
  HttpFault truncated;
  truncated.truncateAt = 1000;
  ServeWithFaultyGets(data, 1, truncated);
  ASSERT_EQ(Download(Url("pkg.bin")), 0);
  EXPECT_TRUE(SavedFile("pkg.bin") == data);
  const std::vector<std::string> ends = events_.LinesOf("OnAttemptEnd");
  ASSERT_EQ(ends.size(), 2u) << ::testing::PrintToString(ends);
  EXPECT_NE(LastNumberOf(ends[0]), 0);
  EXPECT_EQ(ends[1], "OnAttemptEnd 7 1 0");
}

// A server that answers nothing but 503 keeps an attempt going (its ranges
// are requested again), but the ranges it holds stay bounded and ended ones
// are let go as they end.
TEST_F(FaultDownloadTest, EndlessServerErrorsKeepRangesBounded) {
  const std::string data = GeneratedBytes(24 * 1048576, 13);  // large enough for 24 ranges
  HttpFault unavailable;
  unavailable.status = 503;
  unavailable.onlyMethod = "GET";
  server_.Serve("/pkg.bin", data, unavailable);
  CMultiDownloader downloader;
  ASSERT_TRUE(downloader.Start(kTaskId, Url("pkg.bin"), WideToUtf8(Scratch())));
  ASSERT_TRUE(WaitForCondition([&] { return downloader.GetRangeCount() > 0; }, 10s));
  server_.ClearRecords();
  size_t most = 0;
  // Long enough for 24 requests on a slow build on a loaded machine:
  // ThreadSanitizer's made 21 in 3 s there (about 115 in 5 s when alone).
  constexpr auto kWatched = 5s;
  const auto end = std::chrono::steady_clock::now() + kWatched;
  while (std::chrono::steady_clock::now() < end) {
    most = std::max(most, downloader.GetRangeCount());
    std::this_thread::sleep_for(50ms);
  }
  const int requests = server_.RequestCount("/pkg.bin");
  downloader.Cancel();
  EXPECT_LE(most, size_t(kMaxParallelRanges));
  // Each of the 24 ranges fails at once and is asked again at most once a second.
  EXPECT_LE(requests, 24 * (kWatched / 1s + 1));
  EXPECT_GE(requests, 24);
}

// Two addresses of one host name on the same port: the second refuses every
// download (HEAD still tells the size, so both pass the host's check).
class TwoAddressDownloadTest : public FaultDownloadTest {
 protected:
  void SetUp() override {
    FaultDownloadTest::SetUp();
    second_ = std::make_unique<HttpTestServer>("127.0.0.3", server_.Port());
    std::string error;
    ASSERT_TRUE(second_->Start(&error)) << error;
    USE_PROFILE(HostsProfile("pkg.test", {"127.0.0.2", "127.0.0.3"}));
  }
  std::string HostUrl(const std::string& name) {
    return "http://pkg.test:" + std::to_string(server_.Port()) + "/" + name;
  }

  std::unique_ptr<HttpTestServer> second_;
};

TEST_F(TwoAddressDownloadTest, ClientErrorOnOneAddressIsAskedAgainOnAnother) {
  const std::string data = GeneratedBytes(3 * 1048576 + 3, 14);
  HttpFault forbidden;
  forbidden.status = 403;
  forbidden.onlyMethod = "GET";
  server_.Serve("/pkg.bin", data);
  second_->Serve("/pkg.bin", data, forbidden);
  ASSERT_EQ(Download(HostUrl("pkg.bin"), Md5HexUpper(data)), 0);
  EXPECT_TRUE(SavedFile("pkg.bin") == data);
  EXPECT_EQ(events_.LinesOf("OnAttemptEnd"), std::vector<std::string>{"OnAttemptEnd 7 0 0"});
  EXPECT_GT(second_->RequestCount("/pkg.bin"), 0) << "the refusing address was never asked";
}

// A client error with no other address to ask loses the attempt: it ends
// there and then, and its other ranges (dripping along here) are stopped.
TEST_F(FaultDownloadTest, LostAttemptEndsAtOnce) {
  const std::string data = GeneratedBytes(3 * 1048576, 15);
  server_.Handle("/pkg.bin", [=](const HttpRequestRecord& request) {
    HttpReply reply;
    reply.body = data;
    if (request.method == "GET" && request.rangeFirst == 0) reply.fault.status = 404;
    if (request.method == "GET" && request.rangeFirst > 0) reply.fault.dripIntervalMs = 20;
    return reply;
  });
  Add(Url("pkg.bin"));
  ASSERT_TRUE(events_.WaitFor("OnRetry 7 0", 10s));
  EXPECT_TRUE(events_.WaitFor("OnAttemptEnd 7 0 3", 3s));
  manager_->RemoveTask(kTaskId);
}

class FullDriveDownloadTest : public FaultDownloadTest {
 protected:
  void SetUp() override {
    extraProfile_ = "\"drives\": {\"C\": {\"type\": \"fixed\", \"quota_mb\": 2}}";
    FaultDownloadTest::SetUp();
  }
};

TEST_F(FullDriveDownloadTest, NoRoomForTheTemporaryFileEndsAtOnce) {
  server_.Serve("/pkg.bin", GeneratedBytes(3 * 1048576, 8));
  ASSERT_EQ(Download(Url("pkg.bin")), 10);
  EXPECT_EQ(events_.LinesOf("OnFileOpFailed"), std::vector<std::string>{"OnFileOpFailed 7 3 112"});
  EXPECT_TRUE(events_.LinesOf("OnRetry").empty());
  EXPECT_FALSE(platform::FileExists(SavedPath("pkg.bin.~P2S")));
}

// HEAD tells no length and GET answers nothing: the host's probes take
// their full time limits, and the download's own probe would wait for ever.
class SilentServerTest : public FaultDownloadTest {
 protected:
  void SetUp() override {
    FaultDownloadTest::SetUp();
    server_.Handle("/pkg.bin", [](const HttpRequestRecord& request) {
      HttpReply reply;
      reply.body = "x";
      reply.fault.length = HttpFault::Length::kOmit;
      reply.fault.stallBeforeResponse = request.method == "GET";
      return reply;
    });
  }
  bool WaitForRequests(int count, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (server_.RequestCount("/pkg.bin") < count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }
};

TEST_F(SilentServerTest, CancelWhileResolvingEndsAtTheNextStep) {
  Add(Url("pkg.bin"));
  ASSERT_TRUE(WaitForRequests(1, 10s));  // the host's probe is under way
  manager_->RemoveTask(kTaskId);
  ASSERT_EQ(events_.WaitForFinal(15s), 13);
  // The download's own size probe never started.
  EXPECT_EQ(server_.RequestCount("/pkg.bin"), 2);
  EXPECT_TRUE(events_.LinesOf("OnFileSize").empty());
}

TEST_F(SilentServerTest, ShutdownWhileProbingReturnsPromptly) {
  Add(Url("pkg.bin"));
  // Two requests of the host's probe, six HEAD and the first GET of the
  // download's own probe, which hangs.
  ASSERT_TRUE(WaitForRequests(9, 20s));
  std::this_thread::sleep_for(300ms);
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(manager_->Shutdown());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
  EXPECT_EQ(events_.WaitForFinal(0s), 13);
  EXPECT_EQ(manager_->GetTaskCount(), 0);
}

TEST_F(FaultDownloadTest, StoppedTaskFallsSilentAndKeepsItsFile) {
  HttpFault drip;
  drip.dripIntervalMs = 20;
  server_.Serve("/pkg.bin", GeneratedBytes(48 * 1024, 10), drip);
  Add(Url("pkg.bin"));
  ASSERT_TRUE(events_.WaitFor("OnProgress", 10s));
  manager_->StopTask(kTaskId);
  std::this_thread::sleep_for(400ms);  // the command is applied on the engine's thread
  size_t seen = events_.Lines().size();
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(events_.Lines().size(), seen);
  EXPECT_EQ(events_.WaitForFinal(0s), -1);
  EXPECT_EQ(manager_->GetTaskCount(), 1);  // stopped, not removed
  EXPECT_TRUE(platform::FileExists(SavedPath("pkg.bin.~P2S")));
}

TEST_F(FaultDownloadTest, CancelBetweenAttemptsDoesNotWaitForTheNext) {
  OverrideAttemptPauseForTesting(std::chrono::seconds(5));
  server_.Serve("/pkg.bin", GeneratedBytes(1048576, 9));
  Add(Url("pkg.bin"), Md5HexUpper("other"));
  ASSERT_TRUE(events_.WaitFor("OnAttemptEnd 7 0 11", 20s));
  auto start = std::chrono::steady_clock::now();
  manager_->RemoveTask(kTaskId);
  ASSERT_EQ(events_.WaitForFinal(5s), 13);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  EXPECT_EQ(events_.LinesOf("OnRetry"), std::vector<std::string>{"OnRetry 7 0"});
}

}  // namespace
}  // namespace ns_VYN::testing
