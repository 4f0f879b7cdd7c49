// The crash handler in a program that really crashes, on the simulated
// machine and under Wine alike: the dump beside the executable, the located
// address in the log, the statistics steps, and a bounded end when the
// faulting thread holds the statistics lock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "platform/case_fold.h"
#include "platform/crash_hooks.h"
#include "platform/files.h"
#include "shell/crash_handler.h"
#include "shell/crashing_child_fixture.h"
#include "system/text_convert.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(CrashingChildTest, AFaultInOwnCodeIsLocatedDumpedAndReported) {
  EXPECT_EQ(Crash(L"access"), platform::kExceptionAccessViolation);
  std::string log = LogText();
  std::smatch line;
  ASSERT_TRUE(std::regex_search(log, line,
                                std::regex(R"(\[ERROR\] crash, code=\[0xC0000005\], addr=\[0x([0-9A-F]{8,})\], )"
                                           R"(module=\[([^\]]*)\], section=\[\.text\], offset=\[(\d+)\]\.)")))
      << log;
  EXPECT_EQ(platform::FoldCase(AnsiToWide(line[2].str())), platform::FoldCase(program_));
  EXPECT_NE(std::stoull(line[1].str(), nullptr, 16), 0u);
  // The statistics steps got the same location, the close type, and sent.
  EXPECT_THAT(log, HasSubstr("[INFO] stored crash, module=[" + line[2].str() + "], section=[.text], offset=[" +
                             line[3].str() + "]."));
  EXPECT_THAT(log, HasSubstr("[INFO] stored closetype=[5]."));
  EXPECT_THAT(log, HasSubstr("[INFO] report sent."));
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

TEST_F(CrashingChildTest, ACrashCallbackThatNeverReturnsStillEndsTheProcess) {
  auto started = std::chrono::steady_clock::now();
  EXPECT_NE(Crash(L"stuck"), 0u);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::seconds(platform::kCrashEndLimitSeconds));
  EXPECT_LT(took, std::chrono::seconds(platform::kCrashEndLimitSeconds + 10));
}

}  // namespace
