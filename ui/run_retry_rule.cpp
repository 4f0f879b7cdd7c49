#include "ui/run_retry_rule.h"

FailureAction ActionForFailure(const FailureFacts& facts) {
  if (facts.retryCount < kMaxRunRetries) return FailureAction::kRetry;
  if (facts.trayExitRequested) return FailureAction::kEndByTrayExit;
  // A download failure of an optional task never gets here: the manager
  // reports it as a success.
  if (facts.install && !facts.mustSucceed) return FailureAction::kRecordAndGoOn;
  return FailureAction::kFailRun;
}

bool InstallKindsInOrder(const std::function<bool(int kind)>& installKind) {
  for (int kind : kInstallKindOrder) {
    if (!installKind(kind)) return false;
  }
  return true;
}
