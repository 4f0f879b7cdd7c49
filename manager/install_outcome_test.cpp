/*
 * Table tests for InstallOutcomeOf and IsTaskDone, and direct checks of BytesPerSecond, each
 * printing its inputs on failure.
 */
#include "manager/install_outcome.h"

#include <gtest/gtest.h>

#include <climits>

#include "manager/down_task.h"

namespace {

// Rows cover success, a plain failure, the .NET rule on each side of its retry threshold, and
// another task with the same retry count, which still fails.
TEST(InstallOutcomeTest, ExitCodeGivesStateAndReportedCode) {
  struct Case {
    int taskId, retries, exitCode, state, reported;
  } cases[] = {
      {10527, 0, 0, kInstalled, 0},
      {10527, 5, 1603, kInstallFailed, 1603},
      {kDotNetTaskId, 0, 1, kInstallFailed, 1},  // first attempt
      {kDotNetTaskId, 1, 1, kInstallFailed, 1},  // second attempt
      {kDotNetTaskId, 2, 1, kInstalled, 0},      // third attempt: the framework is taken as usable
      {kDotNetTaskId, 2, 0, kInstalled, 0},
      {10819, 2, -3, kInstallFailed, -3},  // only the .NET task gets the third-attempt rule
  };
  for (const Case& c : cases) {
    const InstallOutcome outcome = InstallOutcomeOf(c.taskId, c.retries, c.exitCode);
    EXPECT_EQ(outcome.installState, c.state) << c.taskId << " retry " << c.retries << " exit " << c.exitCode;
    EXPECT_EQ(outcome.reported, c.reported) << c.taskId << " retry " << c.retries << " exit " << c.exitCode;
  }
}

// Products and the .NET task are done only when installed, and a forced dependent behaves the
// same; an optional one is also done when its download or install failed, but not while either is
// still running.
TEST(InstallOutcomeTest, OnlyOptionalDependentsAreDoneByFailing) {
  struct Case {
    int kind;
    bool force;
    int downloadState, installState;
    bool done;
  } cases[] = {
      {kTaskProduct, true, kDownloaded, kInstalled, true},
      {kTaskProduct, true, kDownloaded, kInstallFailed, false},
      {kTaskProduct, true, kDownloadFailed, kInstallNotRun, false},
      {kTaskDotNet, true, kDownloadFailed, kInstallNotRun, false},
      {kTaskDependent, true, kDownloadFailed, kInstallNotRun, false},
      {kTaskDependent, false, kDownloadFailed, kInstallNotRun, true},
      {kTaskDependent, false, kDownloaded, kInstallFailed, true},
      {kTaskDependent, false, kDownloading, kInstallNotRun, false},
      {kTaskDependent, false, kDownloaded, kInstalling, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTaskDone(c.kind, c.force, c.downloadState, c.installState), c.done)
        << c.kind << " " << c.force << " " << c.downloadState << " " << c.installState;
  }
}

// Zero and negative durations give 0, 1000 bytes in 4 seconds gives 250, and 2^40 bytes in one
// second is capped at INT_MAX.
TEST(InstallOutcomeTest, SpeedIsZeroWithoutADurationAndNeverOverflows) {
  EXPECT_EQ(BytesPerSecond(1000, 0), 0);
  EXPECT_EQ(BytesPerSecond(1000, -4), 0);
  EXPECT_EQ(BytesPerSecond(1000, 4), 250);
  EXPECT_EQ(BytesPerSecond(int64_t{1} << 40, 1), INT_MAX);
}

}  // namespace
