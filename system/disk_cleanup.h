#pragma once
// The system's disk clean-up tool, offered when a disk is too full for the
// installation.
#include <string>

// The tool in the native system folder of `windowsFolder`: "Sysnative" for
// a 32-bit process on 64-bit Windows (there "System32" is redirected to the
// 32-bit folder), else "System32".
std::wstring DiskCleanupToolPath(const std::wstring& windowsFolder, bool wow64);

// Runs the tool elevated for the drive of `folder` ("/d " and its first two
// characters) and waits for it; its exit code, or RunExe's failure value. The
// tool is named by its full path, never searched for by name: a search would
// also try the installer's own folder (Downloads) and run, elevated, what
// lies there.
int RunDiskCleanup(const std::wstring& folder);
