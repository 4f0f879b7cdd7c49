#pragma once
// Files another process holds open for a moment. A virus scanner opens a
// freshly written program for a few seconds (so do indexers and backup
// agents), and while it does, opening the file, renaming or deleting it
// fails with a sharing violation. The calls that meet such files wait for
// the holder with a short back-off and name it in the log when it stays.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"

// What a held file refuses: opening it (ERROR_SHARING_VIOLATION, or
// ERROR_LOCK_VIOLATION) or changing its name (a delete or a rename: the
// same, and ERROR_ACCESS_DENIED, which Windows gives while a deleted file
// stays "delete pending" until its last handle closes, and for a file a
// scanner maps). An open refused with ERROR_ACCESS_DENIED is a matter of
// rights and attributes, which waiting does not change.
enum class HeldFileCall { kOpen, kNameChange };

// True when `error` from a call of that kind means another process holds the file.
bool IsHeldFileError(HeldFileCall call, uint32_t error);

// The back-off: the first wait, the longest single wait, and how long the
// waits may last in all.
inline constexpr uint32_t kHeldFileFirstWaitMs = 100;
inline constexpr uint32_t kHeldFileLongestWaitMs = 1000;
inline constexpr uint32_t kHeldFileWaitLimitMs = 5000;

// Runs `attempt` (a call on `path` that sets the last error when it fails)
// until it succeeds or fails for another reason than the file being held,
// waiting 100 ms, 200 ms, 400 ms, ... (at most 1 s at a time) in between,
// kHeldFileWaitLimitMs in all. When the file is still held after that, the
// holders are logged (LogFileLockers). The result and the last error are the
// last attempt's.
bool RetryWhileHeld(const std::wstring& path, HeldFileCall call, const std::function<bool()>& attempt);

// platform::OpenFile through RetryWhileHeld.
std::unique_ptr<platform::File> OpenFileWhenFree(const std::wstring& path, uint32_t access, uint32_t share,
                                                 platform::FileDisposition disposition);

// Logs every process but this one that the Restart Manager names as holding
// `path` open (at most 10): "[WARN] process=[pid][name] locked the file=[path] ".
// The last error is kept.
void LogFileLockers(const std::wstring& path);
