// The engine on the command line (kiv-fetch) killed with SIGKILL in the
// middle of a download: what the periodic resume record saved is kept, and
// the next run continues from it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/md5.h"
#include "engine/multi_downloader.h"
#include "engine/resume_record.h"
#include "platform/testing/http_test_server.h"
#include "platform/testing/nginx_fixture.h"
#include "platform/testing/machine_fixture.h"

namespace ns_VYN {
namespace {

using namespace std::chrono_literals;
using platform::testing::GeneratedBytes;
using platform::testing::NginxServer;

std::string HostFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int64_t HostFileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

// Body bytes nginx sent to ranged GETs in the given access log lines.
int64_t BodyBytesOf(const std::vector<std::string>& lines) {
  int64_t sum = 0;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string method, uri, range, status;
    int64_t bytes = 0;
    if (fields >> method >> uri >> range >> status >> bytes && method == "GET") sum += bytes;
  }
  return sum;
}

// Bytes that the GETs of the given access log lines asked for outside the
// `missing` intervals (first byte to last byte) of a file of `total` bytes.
// Asked, not sent: nginx counts as sent what it handed to a connection that a
// split then cut short.
int64_t RequestedOutside(const std::vector<std::string>& lines, const std::map<int64_t, int64_t>& missing,
                         int64_t total) {
  int64_t outside = 0;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string method, uri, range;
    if (!(fields >> method >> uri >> range) || method != "GET") continue;
    long long first = 0, last = total - 1;
    sscanf(range.c_str(), "bytes=%lld-%lld", &first, &last);  // no range ("-"), or none past it: to the end
    int64_t inside = 0;
    for (const auto& [from, to] : missing) {
      inside += std::max<int64_t>(0, std::min<int64_t>(last, to) - std::max<int64_t>(first, from) + 1);
    }
    outside += last - first + 1 - inside;
  }
  return outside;
}

class ResumeAfterKillTest : public ::testing::Test {
 protected:
  void SetUp() override { sandbox_ = platform::testing::MakeTempHostFolder("kiv-kill"); }
  void TearDown() override { platform::testing::RemoveHostTree(sandbox_); }

  // Starts kiv-fetch URL C:\dl [MD5] on the sandbox's machine; its events go
  // to `out` (a host file).
  pid_t StartFetch(const std::string& url, const std::string& md5, const std::string& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string sandboxVar = "KIV_SIM_SANDBOX=" + sandbox_;
    std::string pathVar = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    char* env[] = {sandboxVar.data(), pathVar.data(), nullptr};
    std::string program = KIV_FETCH_PATH, folder = "C:\\dl";
    std::string md5Arg = md5;
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), folder.data(), md5Arg.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // The downloaded count of the last progress line in `out`; 0 before any.
  static int64_t LastProgress(const std::string& out) {
    std::istringstream lines(HostFileText(out));
    int64_t last = 0;
    for (std::string line; std::getline(lines, line);) {
      long long downloaded = 0;
      if (sscanf(line.c_str(), "OnProgress 1 %lld", &downloaded) == 1) last = downloaded;
    }
    return last;
  }
  static int WaitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string sandbox_;
};

TEST_F(ResumeAfterKillTest, KilledDownloadResumesFromItsPeriodicRecord) {
  const int64_t total = 48 << 20;
  const std::string data = GeneratedBytes(size_t(total), 21);
  NginxServer::Options options;
  options.addresses = {"127.0.0.2"};
  options.limitRate = "1m";  // per connection: the first run is killed midway
  NginxServer nginx(options);
  nginx.AddFile("big.bin", data);
  std::string error;
  ASSERT_TRUE(nginx.Start(&error)) << error;
  const std::string url = nginx.Url("127.0.0.2", "big.bin"), md5 = Md5HexUpper(data);
  const std::string out = sandbox_ + "/first.txt";

  // Killed once the periodic record (every 30 MiB) is in the file, well
  // before the end.
  const std::string temp = sandbox_ + "/C/dl/big.bin.~P2S";
  pid_t first = StartFetch(url, md5, out);
  ASSERT_GT(first, 0);
  const auto limit = std::chrono::steady_clock::now() + 30s;
  while ((LastProgress(out) < CMultiDownloader::kRecordInterval || HostFileSize(temp) <= total) &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(kill(first, SIGKILL), 0);
  int status = 0;
  waitpid(first, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the download ended before it was killed";

  const std::string partial = HostFileText(temp);
  ASSERT_GT(int64_t(partial.size()), total) << "no resume record";
  std::map<int64_t, int64_t> missing;
  ASSERT_TRUE(ParseResumeRecord(reinterpret_cast<const uint8_t*>(partial.data()) + total,
                                partial.size() - size_t(total), total, &missing));
  int64_t missingBytes = 0;
  for (const auto& [firstByte, last] : missing) missingBytes += last - firstByte + 1;
  EXPECT_LE(missingBytes, total - CMultiDownloader::kRecordInterval);

  // nginx notes an answer cut by the kill only once it finds the connection
  // gone (its next paced send): the killed run's answers are all in the log
  // once it has stopped growing for two seconds.
  size_t seen = nginx.AccessLog("127.0.0.2").size();
  for (auto still = std::chrono::steady_clock::now(), end = still + 20s; std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(100ms);
    const size_t now = nginx.AccessLog("127.0.0.2").size();
    if (now != seen) {
      seen = now;
      still = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - still >= 2s) {
      break;
    }
  }
  pid_t second = StartFetch(url, md5, sandbox_ + "/second.txt");
  ASSERT_EQ(WaitExit(second), 0) << HostFileText(sandbox_ + "/second.txt");
  EXPECT_TRUE(HostFileText(sandbox_ + "/C/dl/big.bin") == data);
  std::vector<std::string> log = nginx.AccessLog("127.0.0.2");
  log.erase(log.begin(), log.begin() + long(seen));
  EXPECT_EQ(RequestedOutside(log, missing, total), 0) << "the second run asked again for what was in the file";
}

// Killed after the last byte, between cutting the record off and the rename:
// the temporary file holds the whole package without a record. The next run
// keeps it when the digest proves it, and fetches afresh a file that was
// only created at full size (killed before its first record).
TEST_F(ResumeAfterKillTest, AFullTemporaryFileWithoutARecordIsKeptOnlyWhenItsDigestMatches) {
  const int64_t total = 8 << 20;
  const std::string data = GeneratedBytes(size_t(total), 22);
  NginxServer::Options options;
  options.addresses = {"127.0.0.2"};
  NginxServer nginx(options);
  nginx.AddFile("big.bin", data);
  std::string error;
  ASSERT_TRUE(nginx.Start(&error)) << error;
  const std::string url = nginx.Url("127.0.0.2", "big.bin"), md5 = Md5HexUpper(data);
  struct Case {
    const char* left;
    std::string bytes;
    bool fetched;
  };
  for (const Case& c :
       {Case{"the whole package", data, false}, Case{"a file never filled", std::string(data.size(), '\0'), true}}) {
    SCOPED_TRACE(c.left);
    std::filesystem::remove_all(sandbox_ + "/C/dl");
    std::filesystem::create_directories(sandbox_ + "/C/dl");
    std::ofstream(sandbox_ + "/C/dl/big.bin.~P2S", std::ios::binary) << c.bytes;
    const size_t seen = nginx.AccessLog("127.0.0.2").size();
    pid_t run = StartFetch(url, md5, sandbox_ + "/run.txt");
    ASSERT_EQ(WaitExit(run), 0) << HostFileText(sandbox_ + "/run.txt");
    EXPECT_TRUE(HostFileText(sandbox_ + "/C/dl/big.bin") == data);
    std::vector<std::string> log = nginx.AccessLog("127.0.0.2");
    log.erase(log.begin(), log.begin() + long(seen));
    if (c.fetched) {
      EXPECT_GE(BodyBytesOf(log), total);
    } else {
      EXPECT_LT(BodyBytesOf(log), 64 << 10) << "the whole package was fetched again";
    }
  }
}

}  // namespace
}  // namespace ns_VYN
