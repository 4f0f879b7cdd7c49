#pragma once
// One download-and-install task of the run: the package to fetch, where it
// goes, what the engine reported about it and how its installation went.
// The list of tasks is complete before the first download starts; after
// that each task is updated in place by the engine thread of its download or
// by the install thread and read by every other thread, so the fields that
// change during the run are tear-free (tear_free.h).
#include <cstdint>
#include <string>

#include "manager/tear_free.h"

enum TaskKind : int {
  kTaskDotNet = 0,     // the .NET Framework
  kTaskDependent = 1,  // a dependent product
  kTaskProduct = 2,    // the product itself
};

// The .NET Framework task's id (the other tasks carry their product id).
inline constexpr int kDotNetTaskId = 9876;

enum DownloadState : int { kDownloadNew = 0, kDownloading = 1, kDownloadFailed = 2, kDownloaded = 3 };
enum InstallState : int { kInstallNotRun = 0, kInstalling = 1, kInstallFailed = 2, kInstalled = 3 };

// "donet", "depend", and "product" for any other kind: the task's label in
// events and statistics.
const char* KindLabel(int kind);

struct DownTask {
  int id = 0;
  std::wstring url;
  std::wstring saveFolder;
  // Accepted digests joined by ","; handed to the engine as the expected MD5.
  SharedText md5List;
  SharedText secondDigest;      // working field while the task is built
  SharedText packageVersion;    // file version of the downloaded package
  std::wstring productVersion;  // the runtime configuration's version (product task)
  SharedText fileName;          // chosen by the engine
  SharedText fullPath;          // saveFolder joined with fileName

  TearFree<int64_t> totalSize, downloadedSize, speed;
  // Unix seconds; 0 until reached.
  TearFree<int64_t> downloadStart, downloadEnd, lastRetry, lastAttemptEnd;
  TearFree<int> downloadState{kDownloadNew};
  TearFree<int> downloadError;
  TearFree<int> downloadRetryCount;  // counted by the window per download retry
  TearFree<int> installRetryCount;   // counted by the window per install retry
  TearFree<int> attempt;             // the engine's current attempt

  std::wstring productName, productExe, productArg;
  std::wstring productInstallArg;
  std::wstring compatLayer;  // compatibility layer set on the package before it runs
  SharedText installDir;
  SharedText installCommandLine;
  SharedText productExePath;

  TearFree<int64_t> installStart, installEnd;
  TearFree<int> installState{kInstallNotRun};
  TearFree<int> installResult;

  bool isStartupProduct = false;
  int kind = kTaskProduct;
  // The task must succeed: true for the product and the .NET task, the
  // item's ForceInstall for a dependent; a window retry sets it.
  TearFree<bool> forceInstall{true};
  std::wstring sceneCode;
  TearFree<int> threadCount, bufferSize;  // the engine's range plan

  // A dependent whose failure must not stop the run.
  bool IsOptionalDependent() const { return kind == kTaskDependent && !forceInstall; }
  // Back to a task never downloaded nor installed, for a fresh download (a
  // window retry); its expected digests stay.
  void ResetForRedownload();
};
