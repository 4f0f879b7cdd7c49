#pragma once
// What one installer run's exit code means for its task, and when a task of
// a kind counts as done. Pure rules; the manager applies them.
#include <cstdint>

struct InstallOutcome {
  int installState;  // kInstalled or kInstallFailed (down_task.h)
  int reported;      // the code the window is told
};

// 0 installs the task. The .NET Framework installer's failures from its
// third attempt on (install retries beyond 1) count as success, reported as
// 0: its installer often fails on a framework that is in fact usable.
// Everything else fails with its code.
InstallOutcome InstallOutcomeOf(int taskId, int installRetryCount, int exitCode);

// A task of the kind is done when installed, or when it is an optional
// dependent whose download or installation failed.
bool IsTaskDone(int kind, bool forceInstall, int downloadState, int installState);

// Bytes per second over `seconds`; 0 when the duration is not positive.
int BytesPerSecond(int64_t bytes, int64_t seconds);
