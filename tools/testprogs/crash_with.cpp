// Test program: crash_with KIND LOG_FILE
// Installs the crash handler with statistics steps that log what they are
// given, then crashes:
//   access    writes near address 0 in its own code
//   nomodule  jumps to an address where no module lies
//   held      as access, while holding the lock the statistics steps take
//   fillheld  as access, while holding the lock the tasks' results take
//   stuck     as access, with a crash callback that never returns
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include "shell/crash_handler.h"
#include "system/log.h"
#include "system/simple_log.h"
#include "system/text_convert.h"

namespace {

std::mutex statisticsLock;
std::mutex tasksLock;

CrashStatistics LoggingStatistics() {
  CrashStatistics steps;
  steps.storeCrash = [](const CrashInfo& info) {
    std::lock_guard<std::mutex> hold(statisticsLock);
    Log(3, "[INFO] stored crash, module=[%s], section=[%s], offset=[%u].", WideToAnsi(info.moduleFile).c_str(),
        WideToAnsi(info.sectionName).c_str(), info.offset);
  };
  steps.setCloseType = [](int closeType) {
    std::lock_guard<std::mutex> hold(statisticsLock);
    Log(3, "[INFO] stored closetype=[%d].", closeType);
  };
  steps.fillStatistics = [] {
    std::lock_guard<std::mutex> hold(tasksLock);
    Log(3, "[INFO] statistics filled.");
  };
  steps.sendReport = [] { Log(3, "[INFO] report sent."); };
  return steps;
}

// Not through null itself: the undefined-behaviour checker would stop the
// program before the fault.
__attribute__((noinline)) void WriteThroughNull() {
  volatile uintptr_t place = 8;
  *reinterpret_cast<volatile int*>(place) = 1;
}

void JumpNowhere() {
  // Low addresses are never mapped: the jump itself faults there.
  void (*volatile nowhere)() = reinterpret_cast<void (*)()>(uintptr_t{0x10});
  nowhere();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  simpleLog* logger = new simpleLog(argv[2]);
  logger->Open();
  InstallLogger(logger);
  InstallCrashHandler(LoggingStatistics());
  if (strcmp(argv[1], "nomodule") == 0) JumpNowhere();
  if (strcmp(argv[1], "held") == 0) statisticsLock.lock();
  if (strcmp(argv[1], "fillheld") == 0) tasksLock.lock();
  if (strcmp(argv[1], "stuck") == 0) {
    platform::InstallCrashHook([](const platform::CrashRecord&) {
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    });
  }
  WriteThroughNull();
  return 101;
}
