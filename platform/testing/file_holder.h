#pragma once
// A real process holding a file open the way a virus scanner does while it
// reads a freshly written program (tools/testprogs/hold_file), for the
// tests of the code that has to wait for such a holder. Works on both
// backends.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/process.h"

namespace platform::testing {

class FileHolder {
 public:
  FileHolder() = default;
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;
  ~FileHolder() { End(); }

  // Starts `program` (the test program hold_file) holding the existing file
  // `path` with the share mode `share` for `holdMs`, and waits until the
  // hold is in place (the holder writes `path`.held then). False when it
  // never is.
  bool Start(const std::wstring& program, const std::wstring& path, uint32_t share, uint32_t holdMs);
  uint32_t Id() const { return process_ ? process_->Id() : 0; }
  // True while the holder runs (and so holds the file).
  bool Holding();
  // Ends the holder through its process handle when it still runs, waits
  // for it to go, and removes the sign it left beside the file.
  void End();
  // The line LogFileLockers writes for this holder, when the machine's
  // Restart Manager names it now; empty when it does not (Wine's lists no
  // process at all).
  std::string LockerLogLine() const;

 private:
  std::unique_ptr<Process> process_;
  std::wstring path_;
};

}  // namespace platform::testing
