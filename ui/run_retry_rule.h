#pragma once
// The run flow's rules for failures and for the order of the installers, with
// no window and no thread in them: the window's install monitor and report
// handlers (and kiv-install, which runs the same flow without a window) act
// on what these return.
#include <functional>

// Download and install failures share one counter; this many are retried, the
// next one ends the run.
inline constexpr int kMaxRunRetries = 8;

enum class FailureAction {
  kRetry,          // put the task on the retry list and count it
  kEndByTrayExit,  // no retry left while the run goes on unseen: end it quietly
  kFailRun,        // no retry left: the failed page (fork mode: end the run)
  kRecordAndGoOn,  // an optional task's installer failed for good: record it, go on
};

struct FailureFacts {
  int retryCount = 0;       // failures retried so far in this run
  bool install = false;     // an installer failed (else a download)
  bool mustSucceed = true;  // the task's forceInstall
  bool trayExitRequested = false;
};

// What a failed download or installer run leads to.
FailureAction ActionForFailure(const FailureFacts& facts);

// The kinds in the order their installers run: .NET Framework, dependents,
// the product.
inline constexpr int kInstallKindOrder[] = {0, 1, 2};

// One pass of the install monitor: `installKind` for each kind in that order,
// each only after the previous returned true. True when all did.
bool InstallKindsInOrder(const std::function<bool(int kind)>& installKind);
