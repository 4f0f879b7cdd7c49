#include "platform/testing/file_holder.h"

#include <chrono>
#include <thread>
#include <vector>

#include "platform/file_lockers.h"
#include "platform/files.h"

namespace platform::testing {
namespace {

constexpr auto kHoldStartLimit = std::chrono::seconds(15);  // a Wine process may take seconds to start

// What the holder writes once it holds the file (probing the file itself
// could refuse the holder its open).
std::wstring HeldSignOf(const std::wstring& path) { return path + L".held"; }

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

bool FileHolder::Start(const std::wstring& program, const std::wstring& path, uint32_t share, uint32_t holdMs) {
  path_ = path;
  DeleteFileAt(HeldSignOf(path));  // a sign left by an earlier holder
  ProcessStart start;
  start.commandLine =
      L"\"" + program + L"\" \"" + path + L"\" " + std::to_wstring(share) + L" " + std::to_wstring(holdMs);
  process_ = StartProcess(start);
  const auto giveUp = std::chrono::steady_clock::now() + kHoldStartLimit;
  while (process_ && Holding() && std::chrono::steady_clock::now() < giveUp) {
    if (FileExists(HeldSignOf(path))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool FileHolder::Holding() {
  uint32_t exitCode = 0;
  return process_ && process_->GetExitCode(&exitCode) && exitCode == kStillActive;
}

void FileHolder::End() {
  if (!process_) return;
  if (Holding()) process_->Terminate(1);
  process_->Wait(kWaitInfinite);
  process_.reset();
  DeleteFileAt(HeldSignOf(path_));
}

std::string FileHolder::LockerLogLine() const {
  std::vector<FileLocker> lockers;
  if (!process_ || !ListFileLockers(path_, 10, &lockers)) return "";
  for (const FileLocker& locker : lockers) {
    if (locker.processId != process_->Id()) continue;
    return "[WARN] process=[" + std::to_string(locker.processId) + "][" + Narrow(locker.appName) +
           "] locked the file=[" + Narrow(path_) + "] ";
  }
  return "";
}

}  // namespace platform::testing
