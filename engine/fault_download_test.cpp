// Downloads that meet faults and still end with the right file, or with one
// definite status when they can not.
#include "engine/fault_download_fixture.h"

namespace ns_VYN::testing {
namespace {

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
    EXPECT_GT(server_.RequestCount("/pkg.bin"), 4 + c.faulty / 2);  // 4 ranges: one per started MiB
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
  // The server is stopped within this pause after the first attempt's end:
  // 300 ms was too short for a slow build on a loaded machine, where the
  // second attempt still reached the server.
  OverrideAttemptPauseForTesting(1s);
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
}  // namespace
}  // namespace ns_VYN::testing
