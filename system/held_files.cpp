#include "system/held_files.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/file_lockers.h"
#include "platform/system_info.h"
#include "platform/win_error.h"
#include "system/log.h"
#include "system/text_convert.h"

namespace {

constexpr uint32_t kMostLockersLogged = 10;

}  // namespace

bool IsHeldFileError(HeldFileCall call, uint32_t error) {
  if (error == platform::kErrorSharingViolation || error == platform::kErrorLockViolation) return true;
  return call == HeldFileCall::kNameChange && error == platform::kErrorAccessDenied;
}

bool RetryWhileHeld(const std::wstring& path, HeldFileCall call, const std::function<bool()>& attempt) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(kHeldFileWaitLimitMs);
  std::chrono::milliseconds wait(kHeldFileFirstWaitMs);
  for (int attempts = 1;; ++attempts) {
    if (attempt()) return true;
    const uint32_t error = platform::GetLastErrorCode();
    if (!IsHeldFileError(call, error)) return false;
    const Clock::time_point now = Clock::now();
    if (now >= giveUp) {
      Log(1, "[ERROR] file=[%s] still in use after %d tries, err=[%u].", WideToAnsi(path).c_str(), attempts, error);
      LogFileLockers(path);
      platform::SetLastErrorCode(error);
      return false;
    }
    if (attempts == 1) {
      Log(2, "[WARN] file=[%s] in use, err=[%u]; waiting for it.", WideToAnsi(path).c_str(), error);
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(wait, giveUp - now));
    wait = std::min(wait * 2, std::chrono::milliseconds(kHeldFileLongestWaitMs));
  }
}

std::unique_ptr<platform::File> OpenFileWhenFree(const std::wstring& path, uint32_t access, uint32_t share,
                                                 platform::FileDisposition disposition) {
  std::unique_ptr<platform::File> file;
  RetryWhileHeld(path, HeldFileCall::kOpen, [&] {
    file = platform::OpenFile(path, access, share, disposition);
    return file != nullptr;
  });
  return file;
}

void LogFileLockers(const std::wstring& path) {
  const uint32_t error = platform::GetLastErrorCode();
  std::vector<platform::FileLocker> lockers;
  if (platform::ListFileLockers(path, kMostLockersLogged, &lockers)) {
    const uint32_t self = platform::CurrentProcessId();
    for (const platform::FileLocker& locker : lockers) {
      if (locker.processId == self) continue;
      Log(2, "[WARN] process=[%u][%s] locked the file=[%s] ", locker.processId, WideToAnsi(locker.appName).c_str(),
          WideToAnsi(path).c_str());
    }
  }
  platform::SetLastErrorCode(error);
}
