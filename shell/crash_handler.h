#pragma once
// The process-wide crash handler. It writes the dump beside the executable
// first, on the faulting thread; then a helper thread locates the address,
// logs it, hands it to the run statistics with "closetype" 5 and the report,
// and queues the "downloader_crash" event. The faulting thread may hold any
// lock these steps take, so it waits for the helper at most kCrashStepsWait:
// a step stuck on such a lock is left behind and the process ends anyway.
#include <chrono>
#include <functional>

#include "platform/crash_hooks.h"
#include "telemetry/crash_info.h"

inline constexpr std::chrono::milliseconds kCrashStepsWait{10000};
// The run statistics "closetype" of a crashed run.
inline constexpr int kCloseTypeCrash = 5;

// The run statistics steps; an empty function is a step the store does not
// offer (it is skipped).
struct CrashStatistics {
  std::function<void(const CrashInfo&)> storeCrash;
  std::function<void(int closeType)> setCloseType;
  // Adds what the run has done so far (the tasks' results). It takes locks
  // the faulting thread may hold, so it gets a share of the wait of its own:
  // stuck, it is left behind and the report goes without it. The report goes
  // also when the run has no task yet: a crash during start-up is reported.
  std::function<void()> fillStatistics;
  std::function<void()> sendReport;
};

// Makes CrashFilter the process's handler for crashes nothing else handles.
// Called once, early in the start-up.
void InstallCrashHandler(CrashStatistics statistics);

// Runs every step for `record`; returns 1 (the process then ends).
int CrashFilter(const platform::CrashRecord& record);
