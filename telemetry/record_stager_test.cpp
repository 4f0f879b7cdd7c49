/*
 * Tests of RecordStager's queue: it keeps at most the newest 100 records, loads a staging file
 * once per run in front of this run's records, puts a failed batch back at the front, and
 * tolerates hostile or missing staging files. The fixture gives each stager a scratch staging path
 * and a collector URL on which nothing listens, so a send there fails without leaving the machine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing/http_test_server.h"
#include "platform/testing/scratch_fixture.h"
#include "system/text_convert.h"
#include "telemetry/record_stager.h"

namespace kiv_analytics {
namespace {

// One record as JSON text, e.g. Record(3) is {"n":3}.
std::string Record(int n) { return "{\"n\":" + std::to_string(n) + "}"; }

// Records numbered first to first + count - 1; Records(1, 100) holds n = 1 to 100.
std::vector<std::string> Records(int first, int count) {
  std::vector<std::string> records;
  for (int n = first; n < first + count; ++n) records.push_back(Record(n));
  return records;
}

// Newline-terminated lines, the layout the staging file is written in.
std::string Lines(const std::vector<std::string>& records) {
  std::string text;
  for (const auto& record : records) text += record + "\n";
  return text;
}

class RecordStagerTest : public platform::testing::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    path_ = Scratch() + L"kiv_analytics";
    // The server is started only to obtain a valid local URL, then stopped so that requests to it
    // are refused.
    ASSERT_TRUE(closed_.Start());
    closedUrl_ = closed_.Url("/collect");
    closed_.Stop();  // nothing listens there any more
  }
  RecordStager MakeStager() { return RecordStager(WideToUtf8(path_), {closedUrl_}); }

  std::wstring path_;
  platform::testing::HttpTestServer closed_;
  std::string closedUrl_;
};

TEST_F(RecordStagerTest, QueueKeepsTheNewestHundred) {
  RecordStager stager = MakeStager();
  // 101 staged: the oldest, n = 0, is dropped, leaving n = 1 to 100.
  for (const auto& record : Records(0, 101)) stager.Stage(record);
  EXPECT_EQ(stager.QueuedRecords(), Records(1, 100));
}

TEST_F(RecordStagerTest, StagingFileRecordsGoInFrontOfThisRunsAndOnlyTheNewestThatFit) {
  // Junk lines and a trailing CRLF line that is not a record surround 120 valid ones; only the
  // valid records may load.
  std::string text = "abc\n{x\n\n{not json}\n";
  text += Lines(Records(0, 120));
  text += "x}\r\n";
  ASSERT_TRUE(platform::WriteWholeFile(path_, text));
  RecordStager stager = MakeStager();
  for (const auto& record : Records(1000, 10)) stager.Stage(record);
  stager.LoadStagingFile();
  // The 10 records staged this run keep their places, so only 90 slots remain for the file's 120:
  // its newest 90, n = 30 to 119, go in front.
  std::vector<std::string> expected = Records(30, 90);
  for (const auto& record : Records(1000, 10)) expected.push_back(record);
  EXPECT_EQ(stager.QueuedRecords(), expected);
  // Loading removes the staging file.
  EXPECT_FALSE(platform::FileExists(path_));

  ASSERT_TRUE(platform::WriteWholeFile(path_, Lines(Records(0, 5))));
  stager.LoadStagingFile();  // once per run only
  EXPECT_EQ(stager.QueuedRecords().size(), 100u);
}

TEST_F(RecordStagerTest, FailedSendPutsTheBatchBackAtTheFront) {
  RecordStager stager = MakeStager();
  for (const auto& record : Records(0, 100)) stager.Stage(record);
  // The closed URL makes the send fail and the 100 records come back in their original order.
  EXPECT_FALSE(stager.SendBatch());
  EXPECT_EQ(stager.QueuedRecords(), Records(0, 100));
}

TEST_F(RecordStagerTest, RecordsStagedDuringAFailedSendKeepTheirPlacesAndTheBatchsNewestFillTheRest) {
  platform::testing::HttpTestServer collector;
  ASSERT_TRUE(collector.Start());
  RecordStager stager(WideToUtf8(path_), {collector.Url("/collect")});
  // The handler runs while the batch is out: it stages 10 new records and then answers 503, so the
  // send fails.
  collector.Handle("/collect", [&](const platform::testing::HttpRequestRecord&) {
    for (const auto& record : Records(100, 10)) stager.Stage(record);  // while the batch is out
    platform::testing::HttpReply reply;
    reply.status = 503;
    return reply;
  });
  for (const auto& record : Records(0, 100)) stager.Stage(record);
  stager.SetCookie("session=abc");
  EXPECT_FALSE(stager.SendBatch());
  // Queue after the failure: the 10 records staged during the send (100 to 109) keep their places
  // and the batch's newest 90 (10 to 99) go in front of them.
  EXPECT_EQ(stager.QueuedRecords(), Records(10, 100));  // 0..9, the batch's oldest, did not fit
  // One SendBatch makes exactly one request, and it carries the cookie set before it.
  ASSERT_EQ(collector.RequestCount(), 1);
  EXPECT_EQ(collector.Requests()[0].headers.at("cookie"), "session=abc");
}

TEST_F(RecordStagerTest, HostileStagingFilesAreReadBoundedAndNeverBreakTheQueue) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 7 % 256);
  // 6 MiB of one unbroken line, then two records: only the end is read.
  const std::string huge = std::string(6u << 20, '{') + "\n" + Lines(Records(0, 2));
  const std::string deep = "{\"a\":" + std::string(100000, '[') + "}\n" + Lines(Records(0, 1));
  struct Case {
    const char* why;
    std::string content;
    std::vector<std::string> loaded;
  };
  const Case cases[] = {
      {"binary garbage", binary, {}},
      {"huge file", huge, Records(0, 2)},
      {"deeply nested line", deep, Records(0, 1)},
      {"no line end", Record(7), Records(7, 1)},
  };
  // Each case uses a fresh stager; in every case the queue holds only the expected records and the
  // file is removed.
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::WriteWholeFile(path_, c.content)) << c.why;
    RecordStager stager = MakeStager();
    stager.LoadStagingFile();
    EXPECT_EQ(stager.QueuedRecords(), c.loaded) << c.why;
    EXPECT_FALSE(platform::FileExists(path_)) << c.why;
  }
}

// A directory at the staging path: loading reads nothing, and persisting leaves the directory
// where it is.
TEST_F(RecordStagerTest, FolderInPlaceOfTheStagingFileLoadsNothingAndPersistsNothing) {
  ASSERT_TRUE(platform::CreateDirectoryAt(path_));
  RecordStager stager = MakeStager();
  stager.Stage(Record(1));
  stager.LoadStagingFile();
  EXPECT_EQ(stager.QueuedRecords(), Records(1, 1));
  stager.PersistQueue();
  EXPECT_TRUE(platform::DirectoryExists(path_));
}

}  // namespace
}  // namespace kiv_analytics
