// The crash handler in a program that really crashes, on the simulated
// machine and under Wine alike: the dump beside the executable, the located
// address in the log, the statistics steps, and a bounded end when the
// faulting thread holds the statistics lock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/case_fold.h"
#include "platform/crash_hooks.h"
#include "platform/files.h"
#include "shell/crash_handler.h"
#include "shell/crashing_child_fixture.h"
#include "system/text_convert.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The log line that contains `text`; empty when none does.
std::string LineWith(const std::string& log, const std::string& text) {
  size_t at = log.find(text);
  if (at == std::string::npos) return "";
  size_t start = log.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return log.substr(start, log.find('\n', at) - start);
}

// The bracketed value that follows `name` ("addr=[") in `line`.
std::string Field(const std::string& line, const std::string& name) {
  size_t at = line.find(name);
  if (at == std::string::npos) return "";
  at += name.size();
  return line.substr(at, line.find(']', at) - at);
}

TEST_F(CrashingChildTest, AFaultInOwnCodeIsLocatedDumpedAndReported) {
  EXPECT_EQ(Crash(L"access"), platform::kExceptionAccessViolation);
  std::string log = LogText();
  const std::string crashLine = LineWith(log, "[ERROR] crash, code=[0xC0000005], addr=[0x");
  ASSERT_FALSE(crashLine.empty()) << log;
  const std::string address = Field(crashLine, "addr=[0x");
  EXPECT_GE(address.size(), 8u);
  EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << address;
  const std::string module = Field(crashLine, "module=[");
  const std::string offset = Field(crashLine, "offset=[");
  EXPECT_EQ(platform::FoldCase(AnsiToWide(module)), platform::FoldCase(program_));
  EXPECT_EQ(Field(crashLine, "section=["), ".text");
  EXPECT_FALSE(offset.empty());
  EXPECT_NE(address.find_first_not_of('0'), std::string::npos);  // not a null address
  // The statistics steps got the same location, the close type, and sent.
  EXPECT_THAT(log,
              HasSubstr("[INFO] stored crash, module=[" + module + "], section=[.text], offset=[" + offset + "]."));
  EXPECT_THAT(log, HasSubstr("[INFO] stored closetype=[5]."));
  EXPECT_THAT(log, HasSubstr("[INFO] statistics filled."));
  EXPECT_LT(log.find("[INFO] statistics filled."), log.find("[INFO] report sent."));
  EXPECT_FALSE(DumpBytes().empty());
}

TEST_F(CrashingChildTest, AFaultInNoModuleReportsNoLocationAndStillDumpsAndReports) {
  EXPECT_EQ(Crash(L"nomodule"), platform::kExceptionAccessViolation);
  std::string log = LogText();
  EXPECT_THAT(log, HasSubstr("[ERROR] crash, code=[0xC0000005], addr=[0x00000010], module=[-], section=[-], "
                             "offset=[0]."));
  EXPECT_THAT(log, HasSubstr("[INFO] stored crash, module=[-], section=[-], offset=[0]."));
  EXPECT_THAT(log, HasSubstr("[INFO] report sent."));
  EXPECT_FALSE(DumpBytes().empty());
}

TEST_F(CrashingChildTest, ADumpThatCanNotBeWrittenSkipsOnlyTheDump) {
  // A folder where the dump file belongs: no file can be created there.
  ASSERT_TRUE(platform::CreateDirectoryAt(DumpPath()));
  EXPECT_EQ(Crash(L"access"), platform::kExceptionAccessViolation);
  std::string log = LogText();
  EXPECT_THAT(log, HasSubstr("[ERROR] crash, code=[0xC0000005]"));
  EXPECT_THAT(log, HasSubstr("[INFO] stored closetype=[5]."));
  EXPECT_THAT(log, HasSubstr("[INFO] report sent."));
  EXPECT_TRUE(platform::DirectoryExists(DumpPath()));
}

TEST_F(CrashingChildTest, AStatisticsLockHeldByTheFaultingThreadDelaysTheEndOnlyBoundedly) {
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Crash(L"held"), platform::kExceptionAccessViolation);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, kCrashStepsWait);
  EXPECT_LT(took, kCrashStepsWait + std::chrono::seconds(10));
  std::string log = LogText();
  // The steps that need no statistics lock ran; the statistics were skipped.
  EXPECT_THAT(log, HasSubstr("[ERROR] crash, code=[0xC0000005]"));
  EXPECT_THAT(log, Not(HasSubstr("stored")));
  EXPECT_FALSE(DumpBytes().empty());
}

TEST_F(CrashingChildTest, TasksLockedByTheFaultingThreadLeaveTheReportWithoutTheirResults) {
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Crash(L"fillheld"), platform::kExceptionAccessViolation);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, kCrashStepsWait + std::chrono::seconds(5));
  std::string log = LogText();
  EXPECT_THAT(log, HasSubstr("[INFO] stored closetype=[5]."));
  EXPECT_THAT(log, Not(HasSubstr("[INFO] statistics filled.")));
  EXPECT_THAT(log, HasSubstr("[INFO] report sent."));
}

TEST_F(CrashingChildTest, ACrashCallbackThatNeverReturnsStillEndsTheProcess) {
  auto started = std::chrono::steady_clock::now();
  EXPECT_NE(Crash(L"stuck"), 0u);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::seconds(platform::kCrashEndLimitSeconds));
  EXPECT_LT(took, std::chrono::seconds(platform::kCrashEndLimitSeconds + 10));
}

}  // namespace
