#include "engine/verify_and_rename.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/md5.h"
#include "platform/files.h"
#include "platform/testing/file_holder.h"
#include "platform/testing/machine_fixture.h"
#include "system/captured_log_test_support.h"
#include "system/held_files.h"

namespace ns_VYN {
namespace {

class EventTypes : public IEventSender {
 public:
  void SendEvent(int type, intptr_t, int value1, int) override { sent.push_back({type, value1}); }
  std::vector<std::pair<int, int>> sent;  // type, value1
};

class VerifyAndRenameTest : public platform::testing::MachineTest {};

TEST_F(VerifyAndRenameTest, StatusAndEventsOfTheLastStep) {
  const std::string body = "package body";
  struct Case {
    const char* what;
    int64_t total;
    std::string md5;
    bool finalIsFolder;  // something the rename can not replace
    DownloadStatus status;
    std::vector<std::pair<int, int>> events;
  };
  const Case cases[] = {
      {"no digest", int64_t(body.size()), "", false, kStatusSuccess, {}},
      {"digest",
       int64_t(body.size()),
       Md5HexUpper(body),
       false,
       kStatusSuccess,
       {{kEventFileMd5, 0}, {kEventMd5Match, 0}}},
      {"wrong size", int64_t(body.size()) + 1, Md5HexUpper(body), false, kStatusFileFailed, {{kEventFileOpFailed, 4}}},
      {"wrong digest", int64_t(body.size()), Md5HexUpper("other"), false, kStatusMd5Mismatch, {{kEventFileMd5, 0}}},
      {"three characters", int64_t(body.size()), "ABC", false, kStatusMd5Mismatch, {{kEventFileMd5, 0}}},
      {"rename refused", int64_t(body.size()), "", true, kStatusFileFailed, {{kEventFileOpFailed, 2}}},
  };
  for (const Case& c : cases) {
    const std::wstring final = Scratch() + L"pkg.exe", temp = final + L".~P2S";
    platform::DeleteFileAt(final);
    platform::RemoveDirectoryAt(final);
    ASSERT_TRUE(platform::WriteWholeFile(temp, body)) << c.what;
    if (c.finalIsFolder) {
      ASSERT_TRUE(platform::CreateDirectoryAt(final));
      ASSERT_TRUE(platform::WriteWholeFile(final + L"\\inside.txt", "x"));
    }
    EventTypes events;
    CCacheFile cache(&events);
    cache.SetTotal(c.total);
    cache.SetServerMd5(c.md5);
    EXPECT_EQ(VerifyAndRename(cache, temp, final), c.status) << c.what;
    EXPECT_EQ(events.sent, c.events) << c.what;
    EXPECT_EQ(platform::FileExists(temp), c.status != kStatusSuccess) << c.what;
    if (c.finalIsFolder) platform::DeleteFileAt(final + L"\\inside.txt");
    platform::DeleteFileAt(temp);
  }
}

// A virus scanner opens the fresh package for a few seconds: sharing
// nothing (the size and digest checks wait for it), or sharing reading and
// writing but not its deletion (the rename waits for it). One that stays is
// given up on after the back-off: the rename fails as any failed rename,
// and the log names the holder.
TEST_F(VerifyAndRenameTest, APackageAnotherProcessHoldsIsWaitedForAFewSeconds) {
  const std::string body = "package body";
  const std::wstring holderProgram = TestProgram("hold_file");
  const struct {
    uint32_t share;
    uint32_t holdMs;
    DownloadStatus status;
    std::vector<std::pair<int, int>> events;
  } cases[] = {
      {platform::kShareNone, 2000, kStatusSuccess, {{kEventFileMd5, 0}, {kEventMd5Match, 0}}},
      {platform::kShareRead | platform::kShareWrite, 2000, kStatusSuccess, {{kEventFileMd5, 0}, {kEventMd5Match, 0}}},
      {platform::kShareRead | platform::kShareWrite,
       60000,
       kStatusFileFailed,
       {{kEventFileMd5, 0}, {kEventMd5Match, 0}, {kEventFileOpFailed, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("share " + std::to_string(c.share) + ", held " + std::to_string(c.holdMs) + " ms");
    const std::wstring final = Scratch() + L"pkg.exe", temp = final + L".~P2S";
    platform::DeleteFileAt(final);
    ASSERT_TRUE(platform::WriteWholeFile(temp, body));
    platform::testing::FileHolder holder;
    ASSERT_TRUE(holder.Start(holderProgram, temp, c.share, c.holdMs));
    const std::string holderLine = holder.LockerLogLine();
    CapturedLog log(Scratch() + L"twKIV.log");
    EventTypes events;
    CCacheFile cache(&events);
    cache.SetTotal(int64_t(body.size()));
    cache.SetServerMd5(Md5HexUpper(body));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(VerifyAndRename(cache, temp, final), c.status);
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(events.sent, c.events);
    EXPECT_EQ(platform::FileExists(final), c.status == kStatusSuccess);
    if (c.status == kStatusSuccess) continue;
    EXPECT_GE(elapsed, std::chrono::milliseconds(kHeldFileWaitLimitMs));
    EXPECT_LT(elapsed, std::chrono::milliseconds(kHeldFileWaitLimitMs) + std::chrono::seconds(5));
    EXPECT_TRUE(holder.Holding()) << "the holder was given up on, not waited out";
    const std::string text = log.Text();
    EXPECT_NE(text.find("[ERROR] multi, revert file name failed! error=[32]."), std::string::npos) << text;
    if (!holderLine.empty()) {
      EXPECT_NE(text.find(holderLine), std::string::npos) << text;
    }
    holder.End();
    platform::DeleteFileAt(temp);
  }
}

}  // namespace
}  // namespace ns_VYN
