// Waiting for a file that another process holds, and naming the holder:
// which failures are waited out, and a real holder (tools/testprogs/hold_file)
// named in the log. Runs on the simulated machine and on the real one.
#include "system/held_files.h"

#include <gtest/gtest.h>

#include "platform/case_fold.h"
#include "platform/files.h"
#include "platform/testing/file_holder.h"
#include "platform/testing/machine_fixture.h"
#include "platform/win_error.h"
#include "system/captured_log_test_support.h"

namespace {

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

using HeldFilesTest = platform::testing::MachineTest;

TEST_F(HeldFilesTest, OnlyAHolderIsWaitedForAndTheLastErrorStays) {
  using platform::kErrorAccessDenied, platform::kErrorSharingViolation, platform::kErrorLockViolation;
  struct Case {
    HeldFileCall call;
    uint32_t error;  // of the first attempt; the second one succeeds
    bool waited;
  } cases[] = {
      {HeldFileCall::kOpen, kErrorSharingViolation, true},
      {HeldFileCall::kOpen, kErrorLockViolation, true},
      {HeldFileCall::kOpen, kErrorAccessDenied, false},
      {HeldFileCall::kOpen, platform::kErrorFileNotFound, false},
      {HeldFileCall::kNameChange, kErrorSharingViolation, true},
      {HeldFileCall::kNameChange, kErrorAccessDenied, true},
      {HeldFileCall::kNameChange, platform::kErrorAlreadyExists, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + (c.call == HeldFileCall::kOpen ? " on open" : " on a name change"));
    EXPECT_EQ(IsHeldFileError(c.call, c.error), c.waited);
    int attempts = 0;
    const bool done = RetryWhileHeld(Scratch() + L"file.bin", c.call, [&] {
      platform::SetLastErrorCode(++attempts == 1 ? c.error : 0);
      return attempts > 1;
    });
    EXPECT_EQ(done, c.waited);
    EXPECT_EQ(attempts, c.waited ? 2 : 1);
    if (!c.waited) {
      EXPECT_EQ(platform::GetLastErrorCode(), c.error);
    }
  }
}

TEST_F(HeldFilesTest, OtherProcessesHoldingTheFileAreLoggedAndTheLastErrorStays) {
  const std::wstring held = Scratch() + L"locked.bin";
  const std::wstring other = Scratch() + L"other.bin";
  ASSERT_TRUE(platform::WriteWholeFile(held, "x") && platform::WriteWholeFile(other, "y"));
  platform::testing::FileHolder holder;
  ASSERT_TRUE(holder.Start(TestProgram("hold_file"), held, platform::kShareRead, 60000));
  auto own =
      platform::OpenFile(held, platform::kAccessRead, platform::kShareRead, platform::FileDisposition::kOpenExisting);
  ASSERT_TRUE(own);
  // The Restart Manager matches the path whatever its letter case.
  const std::wstring asGiven = platform::FoldCase(held);
  std::string holderLine = holder.LockerLogLine();
  if (!holderLine.empty()) holderLine.replace(holderLine.find(WideToAnsi(held)), held.size(), WideToAnsi(asGiven));

  std::string text;
  {
    CapturedLog log(Scratch() + L"twKIV.log");
    platform::SetLastErrorCode(platform::kErrorSharingViolation);
    LogFileLockers(asGiven);
    EXPECT_EQ(platform::GetLastErrorCode(), platform::kErrorSharingViolation);
    LogFileLockers(other);
    text = log.Text();
  }
  // Wine's Restart Manager names no process: then nothing is logged.
  if (!holderLine.empty()) {
    EXPECT_NE(text.find(holderLine), std::string::npos) << text;
  }
  EXPECT_EQ(Count(text, "locked the file"), holderLine.empty() ? 0 : 1) << "this process is not named:\n" << text;
  EXPECT_EQ(text.find("other.bin"), std::string::npos) << text;
}

}  // namespace
