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
namespace {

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

TEST_F(FaultDownloadTest, FailuresThatRequestsAgainRepair) {
  const std::string data = GeneratedBytes(3 * 1048576 + 7, 5);
  HttpFault truncated, reset, stalled, unavailable;
  truncated.truncateAt = 1000;
  reset.resetAfter = 3000;
  stalled.stallAfter = 2000;
  unavailable.status = 503;
  const struct {
    const char* name;
    HttpFault fault;
    int faulty;
  } cases[] = {{"truncated", truncated, 10}, {"reset", reset, 10}, {"stalled", stalled, 3}, {"503", unavailable, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServeWithFaultyGets(data, c.faulty, c.fault);
    events_.Clear();
    ASSERT_EQ(Download(Url("pkg.bin"), Md5HexUpper(data), 30s), 0);
    EXPECT_TRUE(SavedFile("pkg.bin") == data);
    // Repaired inside the first attempt: the failed ranges were asked again.
    EXPECT_EQ(events_.LinesOf("OnAttemptEnd"), std::vector<std::string>{"OnAttemptEnd 7 0 0"});
    EXPECT_GT(server_.RequestCount("/pkg.bin"), 24 + c.faulty / 2);
    manager_->RemoveTask(kTaskId);
    platform::DeleteFileAt(SavedPath("pkg.bin"));
    server_.ClearRecords();
  }
}

// A server that ignores ranges, or refuses (416) every range that does not
// start the file: range mode goes off and the next attempt asks once, for
// everything.
TEST_F(FaultDownloadTest, ServerWithoutRangesGetsOneWholeFileTransfer) {
  const std::string data = GeneratedBytes(2 * 1048576 + 5, 6);
  const struct {
    const char* name;
    bool ignore;
  } cases[] = {{"ignored", true}, {"416", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool ignore = c.ignore;
    server_.Handle("/pkg.bin", [=](const HttpRequestRecord& request) {
      HttpReply reply;
      reply.body = data;
      reply.fault.ignoreRange = ignore;
      if (!ignore && request.rangeFirst > 0) reply.fault.refuseRange = true;
      return reply;
    });
    events_.Clear();
    ASSERT_EQ(Download(Url("pkg.bin"), Md5HexUpper(data)), 0);
    EXPECT_TRUE(SavedFile("pkg.bin") == data);
    EXPECT_EQ(events_.LinesOf("OnAttemptEnd"), (std::vector<std::string>{"OnAttemptEnd 7 0 3", "OnAttemptEnd 7 1 0"}));
    int openEnded = 0;
    for (const HttpRequestRecord& request : server_.Requests()) {
      if (request.method == "GET" && request.rangeFirst == 0 && request.rangeLast == -1) ++openEnded;
    }
    EXPECT_EQ(openEnded, 1);
    manager_->RemoveTask(kTaskId);
    platform::DeleteFileAt(SavedPath("pkg.bin"));
    server_.ClearRecords();
  }
}

// In one-stream mode a failed transfer ends the attempt with its status: a
// host that refuses connections (libcurl code 7) gives status 2. (The sixth
// attempt resolves the host again and goes back to parallel ranges, which
// keep asking while the host is away.)
TEST_F(FaultDownloadTest, RefusedConnectionsEndAttemptsWithStatus2) {
  OverrideAttemptPauseForTesting(300ms);
  HttpFault ignore;
  ignore.ignoreRange = true;
  server_.Serve("/pkg.bin", GeneratedBytes(2 * 1048576, 16), ignore);
  Add(Url("pkg.bin"));
  ASSERT_TRUE(events_.WaitFor("OnAttemptEnd 7 0 3", 20s));
  server_.Stop();
  ASSERT_TRUE(events_.WaitFor("OnAttemptEnd 7 4 ", 20s));
  EXPECT_EQ(events_.LinesOf("OnAttemptEnd"),
            (std::vector<std::string>{"OnAttemptEnd 7 0 3", "OnAttemptEnd 7 1 2", "OnAttemptEnd 7 2 2",
                                      "OnAttemptEnd 7 3 2", "OnAttemptEnd 7 4 2"}));
  manager_->RemoveTask(kTaskId);
  EXPECT_EQ(events_.WaitForFinal(10s), 13);
}

// The network goes away in the middle of a download (the host refuses
// connections) and comes back: the same attempt asks again until it
// completes.
TEST_F(FaultDownloadTest, NetworkOutageThenRecoveryCompletesInTheSameAttempt) {
  const std::string data = GeneratedBytes(6 * 1048576 + 9, 17);
  HttpFault slow;
  slow.stallAfter = 100000;  // every first answer stops early; the outage comes meanwhile
  server_.Serve("/pkg.bin", data, slow);
  Add(Url("pkg.bin"), Md5HexUpper(data));
  ASSERT_TRUE(events_.WaitFor("OnProgress", 10s));
  const uint16_t port = server_.Port();
  server_.Stop();
  std::this_thread::sleep_for(2500ms);
  HttpTestServer back{"127.0.0.2", port};
  back.Serve("/pkg.bin", data);
  std::string error;
  ASSERT_TRUE(back.Start(&error)) << error;
  ASSERT_EQ(events_.WaitForFinal(30s), 0);
  EXPECT_TRUE(SavedFile("pkg.bin") == data);
  EXPECT_EQ(events_.LinesOf("OnAttemptEnd"), std::vector<std::string>{"OnAttemptEnd 7 0 0"});
  EXPECT_GT(back.RequestCount("/pkg.bin"), 0);
}

// A second add with the id of a running task: the old download is cancelled
// (its closing events arrive) and the new one runs to its end.
TEST_F(FaultDownloadTest, AddWithAnIdAlreadyPresentReplacesTheTask) {
  HttpFault drip;
  drip.dripIntervalMs = 20;
  server_.Serve("/slow.bin", GeneratedBytes(48 * 1024, 18), drip);
  const std::string data = GeneratedBytes(1048576 + 1, 19);
  server_.Serve("/pkg.bin", data);
  Add(Url("slow.bin"));
  ASSERT_TRUE(events_.WaitFor("OnProgress", 10s));
  Add(Url("pkg.bin"), Md5HexUpper(data));
  ASSERT_TRUE(events_.WaitFor("OnSuccess 7", 20s));
  EXPECT_TRUE(SavedFile("pkg.bin") == data);
  std::vector<std::string> finals;
  for (const std::string& line : events_.Lines()) {
    if (line.rfind("OnAttemptEnd", 0) == 0 || line.rfind("OnFailed", 0) == 0 || line.rfind("OnSuccess", 0) == 0) {
      finals.push_back(line);
    }
  }
  EXPECT_EQ(finals,
            (std::vector<std::string>{"OnAttemptEnd 7 0 13", "OnFailed 7 13", "OnAttemptEnd 7 0 0", "OnSuccess 7"}));
  EXPECT_EQ(manager_->GetTaskCount(), 1);
}

TEST_F(FaultDownloadTest, FinalStatusOfDownloadsThatCanNotSucceed) {
  // Three bytes make three ranges: each of the ten attempts ends quickly.
  const std::string data = GeneratedBytes(3, 7);
  HttpFault noLength, notFound, getRefused;
  noLength.length = HttpFault::Length::kOmit;
  notFound.status = 404;
  getRefused.status = 404;  // HEAD tells the size, every GET is refused
  getRefused.onlyMethod = "GET";
  const struct {
    const char* name;
    HttpFault fault;
    std::string md5;
    int status;
    std::vector<std::string> infoFailed;
    size_t attempts;
  } cases[] = {
      {"no-length", noLength, "", 5, {"OnGetInfoFailed 7 2"}, 0},
      {"not-found", notFound, "", 5, {"OnGetInfoFailed 7 2"}, 0},
      {"get-refused", getRefused, "", 3, {}, 10},
      {"wrong-md5", HttpFault{}, Md5HexUpper("other"), 11, {}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Serve("/" + std::string(c.name) + ".bin", data, c.fault);
    events_.Clear();
    std::string url = Url(std::string(c.name) + ".bin");
    ASSERT_EQ(Download(url, c.md5, 40s), c.status);
    EXPECT_EQ(events_.LinesOf("OnGetInfoFailed"), c.infoFailed);
    // Every attempt that began ended with the status; none is left over.
    EXPECT_EQ(events_.LinesOf("OnRetry").size(), c.attempts);
    EXPECT_EQ(events_.LinesOf("OnAttemptEnd").size(), c.attempts);
    for (const std::string& line : events_.LinesOf("OnAttemptEnd")) {
      EXPECT_EQ(LastNumberOf(line), c.status) << line;
    }
    std::string name = PackageFileName(url);
    EXPECT_FALSE(platform::FileExists(SavedPath(name)));
    EXPECT_FALSE(platform::FileExists(SavedPath(name + ".~P2S")));
  }
}

// Five attempts fail (the bytes do not match the digest); before the sixth
// the downloader flushes the resolver, resolves and probes the host again,
// and, although the host tells no size any more, keeps the size agreed at
// the start and completes.
TEST_F(FaultDownloadTest, SixthAttemptResolvesTheHostAgainAndKeepsTheAgreedSize) {
  const std::string data = GeneratedBytes(256 * 1024 + 3, 11);
  std::string wrong = data;
  wrong[1000] ^= 0x5A;
  auto heads = std::make_shared<std::atomic<int>>(0);
  server_.Handle("/pkg.bin", [=](const HttpRequestRecord& request) {
    HttpReply reply;
    if (request.method == "HEAD") heads->fetch_add(1);
    bool reprobed = heads->load() > 1;
    reply.body = reprobed ? data : wrong;
    if (reprobed && !request.hasRange) reply.fault.length = HttpFault::Length::kOmit;
    return reply;
  });
  const std::string url = server_.Url("/pkg.bin");

  ASSERT_EQ(Download(url, Md5HexUpper(data), 30s), 0);
  EXPECT_TRUE(SavedFile("pkg.bin") == data);
  EXPECT_EQ(heads->load(), 2) << "probed once at the start and once after the flush";

  std::vector<std::string> steps;
  for (const std::string& line : events_.Lines()) {
    for (const char* slot : {"OnDnsQueried ", "OnDnsCacheCleared ", "OnFileSize ", "OnRetry ", "OnAttemptEnd "}) {
      if (line.rfind(slot, 0) == 0) steps.push_back(line);
    }
  }
  std::vector<std::string> expected = {"OnDnsQueried 7 127.0.0.2 127.0.0.2",
                                       "OnFileSize 7 " + std::to_string(data.size())};
  for (int attempt = 0; attempt < 5; ++attempt) {
    expected.push_back("OnRetry 7 " + std::to_string(attempt));
    expected.push_back("OnAttemptEnd 7 " + std::to_string(attempt) + " 11");
  }
  // The event carries the status of the attempt that failed last.
  for (const char* line :
       {"OnDnsCacheCleared 7 11", "OnDnsQueried 7 127.0.0.2 127.0.0.2", "OnRetry 7 5", "OnAttemptEnd 7 5 0"}) {
    expected.push_back(line);
  }
  EXPECT_EQ(steps, expected);

  TaskInfo info;
  ASSERT_TRUE(manager_->GetTaskInfo(kTaskId, &info));
  EXPECT_EQ(info.total, static_cast<int64_t>(data.size()));
  EXPECT_EQ(CHostResolver::Instance().GetHostSize(Utf8ToWide(url)), static_cast<int64_t>(data.size()));
}

// With no memory to spare, no rest can be requested again: the hole it
// leaves must fail the attempt, not be renamed as the package (no digest is
// expected here, so only the engine's own bookkeeping can tell).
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
  const std::string data = GeneratedBytes(4 * 1048576, 13);
  HttpFault unavailable;
  unavailable.status = 503;
  unavailable.onlyMethod = "GET";
  server_.Serve("/pkg.bin", data, unavailable);
  CMultiDownloader downloader;
  ASSERT_TRUE(downloader.Start(kTaskId, Url("pkg.bin"), WideToUtf8(Scratch())));
  ASSERT_TRUE(WaitForCondition([&] { return downloader.GetRangeCount() > 0; }, 10s));
  server_.ClearRecords();
  size_t most = 0;
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < end) {
    most = std::max(most, downloader.GetRangeCount());
    std::this_thread::sleep_for(50ms);
  }
  const int requests = server_.RequestCount("/pkg.bin");
  downloader.Cancel();
  EXPECT_LE(most, size_t(kMaxParallelRanges));
  // Each of the 24 ranges fails at once and is asked again at most once a second.
  EXPECT_LE(requests, 24 * 4);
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
