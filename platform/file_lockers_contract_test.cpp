// What the Restart Manager tells about the processes that hold a file open,
// against a real holder (tools/testprogs/hold_file). Runs on every backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/file_lockers.h"
#include "platform/files.h"
#include "platform/system_info.h"
#include "platform/testing/file_holder.h"
#include "platform/testing/scratch_fixture.h"
#include "platform/win_error.h"

namespace platform {
namespace {

class FileLockersContract : public testing::ScratchTest {};

const FileLocker* Find(const std::vector<FileLocker>& lockers, uint32_t processId) {
  auto found = std::find_if(lockers.begin(), lockers.end(),
                            [&](const FileLocker& locker) { return locker.processId == processId; });
  return found == lockers.end() ? nullptr : &*found;
}

TEST_F(FileLockersContract, ListsEveryProcessWithTheFileOpenUntilItLetsGo) {
  const std::wstring held = Scratch() + L"package.exe";
  const std::wstring other = Scratch() + L"other.exe";
  ASSERT_TRUE(WriteWholeFile(held, "package") && WriteWholeFile(other, "other"));
  testing::FileHolder holder;
  ASSERT_TRUE(holder.Start(TestProgram("hold_file"), held, kShareRead, 60000));
  auto own = OpenFile(held, kAccessRead, kShareRead, FileDisposition::kOpenExisting);
  ASSERT_TRUE(own);

  std::vector<FileLocker> lockers;
  const bool listed = ListFileLockers(held, 10, &lockers);
  if (UnderWine()) {
    // Wine's Restart Manager is a stub (RmGetList succeeds and lists no
    // process): the call only has to come back cleanly.
    GTEST_SKIP() << "Wine's RmGetList lists no process (listed=" << listed << ", " << lockers.size() << " listed)";
  }
  ASSERT_TRUE(listed) << GetLastErrorCode();
  EXPECT_EQ(lockers.size(), 2u);
  const FileLocker* holderEntry = Find(lockers, holder.Id());
  ASSERT_NE(holderEntry, nullptr);
  EXPECT_NE(holderEntry->appName.find(L"hold_file"), std::wstring::npos);
  EXPECT_NE(Find(lockers, CurrentProcessId()), nullptr) << "this process is listed like any other";

  // The caller's array is too small: nothing is listed.
  EXPECT_FALSE(ListFileLockers(held, 1, &lockers));
  EXPECT_EQ(GetLastErrorCode(), kErrorMoreData);
  EXPECT_TRUE(lockers.empty());

  ASSERT_TRUE(ListFileLockers(other, 10, &lockers));
  EXPECT_TRUE(lockers.empty());
  ASSERT_TRUE(ListFileLockers(Scratch() + L"missing.exe", 10, &lockers));
  EXPECT_TRUE(lockers.empty());

  const uint32_t holderId = holder.Id();
  holder.End();
  ASSERT_TRUE(ListFileLockers(held, 10, &lockers));
  EXPECT_EQ(Find(lockers, holderId), nullptr) << "an ended process holds nothing";
  EXPECT_NE(Find(lockers, CurrentProcessId()), nullptr);
}

}  // namespace
}  // namespace platform
