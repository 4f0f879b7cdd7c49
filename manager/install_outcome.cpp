/*
 * Maps an installer exit code to a task state, decides when a task is done, and computes a clamped
 * speed.
 */
#include "manager/install_outcome.h"

#include <climits>

#include "manager/down_task.h"

InstallOutcome InstallOutcomeOf(int taskId, int installRetryCount, int exitCode) {
  if (exitCode == 0) return {kInstalled, 0};
  // installRetryCount 2 with exit 1 gives {kInstalled, 0}; at 1 it still fails.
  if (taskId == kDotNetTaskId && installRetryCount > 1) return {kInstalled, 0};
  return {kInstallFailed, exitCode};
}

bool IsTaskDone(int kind, bool forceInstall, int downloadState, int installState) {
  if (installState == kInstalled) return true;
  const bool optional = kind == kTaskDependent && !forceInstall;
  return optional && (downloadState == kDownloadFailed || installState == kInstallFailed);
}

int BytesPerSecond(int64_t bytes, int64_t seconds) {
  if (seconds <= 0) return 0;
  const int64_t speed = bytes / seconds;
  // Integer division, capped so a huge byte count over one second gives INT_MAX.
  return speed > INT_MAX ? INT_MAX : static_cast<int>(speed);
}
