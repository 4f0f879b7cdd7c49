#pragma once
// Which files a log upload may send. Logs leave the machine, so only the
// installer's own log folder and the package log that the manager recorded
// for the run (with the sibling logs its package writes beside it) qualify,
// and no file is sent larger than a bound: a longer one is cut from the
// front, keeping its latest lines.
#include <cstdint>
#include <string>
#include <vector>

// Largest part of one file that an upload sends.
inline constexpr uint64_t kMaxUploadFileBytes = 4 * 1024 * 1024;

struct LogUploadScope {
  std::wstring logFolder;   // the installer's log folder, ending in "\\"
  std::wstring packageLog;  // the package log path the manager recorded; empty: none
  uint64_t maxFileBytes = kMaxUploadFileBytes;
};

// The installer's log folder: the temporary folder + "Tarnwick\\KIV\\", no
// package log, the default bound.
LogUploadScope DefaultLogUploadScope();

// The package log and the logs its package writes beside it: the path, and
// the path without its last four characters followed by ".SubPack1.log",
// ".SubPack2.log" and ".SubPack3.log". Empty for an empty path.
std::vector<std::wstring> PackageLogCandidates(const std::wstring& packageLog);

// True when `path` names a file inside the scope's log folder (below it at
// any depth) or one of the candidates of its package log. Paths compare as
// Windows compares them ("/" as "\\", repeated separators as one, case
// ignored); a path that is not a plain absolute drive path, or names a "."
// or ".." step or a stream (":" after the drive), is refused.
bool IsUploadAllowed(const std::wstring& path, const LogUploadScope& scope);
