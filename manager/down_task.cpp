#include "manager/down_task.h"

const char* KindLabel(int kind) {
  switch (kind) {
    case kTaskDotNet:
      return "donet";
    case kTaskDependent:
      return "depend";
    default:
      return "product";
  }
}

void DownTask::ResetForRedownload() {
  totalSize = 0;
  downloadedSize = 0;
  speed = 0;
  downloadStart = 0;
  downloadEnd = 0;
  lastRetry = 0;
  lastAttemptEnd = 0;
  downloadState = kDownloadNew;
  downloadError = 0;
  attempt = 0;
  installStart = 0;
  installEnd = 0;
  installState = kInstallNotRun;
  installResult = 0;
  threadCount = 0;
  bufferSize = 0;
  forceInstall = true;
  // The expected digests stay: a retry after a mismatch must not accept any
  // file of the right size, since the package is then run elevated.
}
