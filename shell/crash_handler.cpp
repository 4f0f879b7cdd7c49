// The crash handler: dump first, then the steps that take locks on a helper
// thread that is waited for only a bounded time.
#include "shell/crash_handler.h"

#include <atomic>
#include <functional>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "platform/resources.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "telemetry/analytics_events.h"

namespace {

// Fixed at installation, so the faulting thread computes nothing that locks.
CrashStatistics* installedStatistics = nullptr;
std::wstring* dumpPath = nullptr;

// "0x%08X": eight digits for a 32-bit value, more for a wider address.
std::string HexText(uint64_t value) {
  char text[24];
  snprintf(text, sizeof(text), "0x%08llX", static_cast<unsigned long long>(value));
  return text;
}

// Module, section and offset when the address lies in a loaded module;
// "-", "-" and 0 otherwise.
CrashInfo DescribeCrash(const platform::CrashRecord& record) {
  CrashInfo info;
  info.crashed = true;
  info.exceptionCode = record.code;
  info.exceptionAddress = static_cast<uint32_t>(record.address);
  std::wstring module;
  std::string section;
  uint32_t offset = 0;
  if (platform::LocateAddress(record.address, &module, &offset, &section)) {
    info.moduleFile = module;
    info.sectionName = AnsiToWide(section);
    info.offset = offset;
  }
  return info;
}

void RunStepsBounded(const std::vector<std::function<void()>>& steps, std::chrono::milliseconds wait);

// Each step on a helper thread of its own, so a step stuck on a lock the
// faulting thread holds keeps neither the others nor the process's end.
// `address` is the whole address (the record keeps 32 bits of it).
std::vector<std::function<void()>> LockingSteps(const CrashInfo& info, uintptr_t address) {
  std::vector<std::function<void()>> steps;
  steps.push_back([info, address] {
    Log(1, "[ERROR] crash, code=[%s], addr=[%s], module=[%s], section=[%s], offset=[%u].",
        HexText(info.exceptionCode).c_str(), HexText(address).c_str(), WideToAnsi(info.moduleFile).c_str(),
        WideToAnsi(info.sectionName).c_str(), info.offset);
  });
  steps.push_back([info] {
    const CrashStatistics& stats = *installedStatistics;
    if (stats.storeCrash) stats.storeCrash(info);
    if (stats.setCloseType) stats.setCloseType(kCloseTypeCrash);
    if (stats.fillStatistics) RunStepsBounded({stats.fillStatistics}, kCrashStepsWait / 2);
    if (stats.sendReport) stats.sendReport();
  });
  steps.push_back([info, address] {
    CAnalyticsEvents::Instance().TrackCrash(HexText(address), std::to_string(info.offset), WideToUtf8(info.moduleFile),
                                            WideToUtf8(info.sectionName), static_cast<int>(info.exceptionCode));
  });
  return steps;
}

// Waits for the steps at most `wait`; the ones still running are left behind.
void RunStepsBounded(const std::vector<std::function<void()>>& steps, std::chrono::milliseconds wait) {
  auto pending = std::make_shared<std::atomic<int>>(static_cast<int>(steps.size()));
  for (const auto& step : steps) {
    try {
      std::thread([step, pending] {
        step();
        --*pending;
      }).detach();
    } catch (...) {
      --*pending;  // no thread left to run it: skipped
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (*pending > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void OnCrash(const platform::CrashRecord& record) { CrashFilter(record); }

}  // namespace

int CrashFilter(const platform::CrashRecord& record) {
  try {
    // The dump needs no lock of ours, so nothing can keep it from being written.
    if (dumpPath) platform::WriteCrashDump(record, *dumpPath);
    if (installedStatistics) RunStepsBounded(LockingSteps(DescribeCrash(record), record.address), kCrashStepsWait);
  } catch (...) {
    // The process ends whatever a step did.
  }
  return 1;
}

void InstallCrashHandler(CrashStatistics statistics) {
  // Both live until the process ends: the handler may run at any moment.
  installedStatistics = new CrashStatistics(std::move(statistics));
  // The executable is the module that holds this code.
  std::wstring executable;
  uint32_t offset = 0;
  std::string section;
  if (!platform::LocateAddress(reinterpret_cast<uintptr_t>(&InstallCrashHandler), &executable, &offset, &section)) {
    executable = platform::GetModulePath();
  }
  dumpPath = new std::wstring(executable + L".dmp");
  platform::InstallCrashHook(OnCrash);
}
