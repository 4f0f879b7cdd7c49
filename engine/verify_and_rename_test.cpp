#include "engine/verify_and_rename.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/md5.h"
#include "platform/files.h"
#include "platform/testing/machine_fixture.h"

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

}  // namespace
}  // namespace ns_VYN
