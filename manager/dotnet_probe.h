#pragma once
// The .NET Framework 2.0 probe that the executable carries (resource "EXE"
// 105 with its configuration "XML" 109): a small program that loads the
// framework's assemblies and exits with 0 only when all of them work. The
// registry can claim a framework whose files are broken; the probe runs it.
#include <optional>
#include <string>

inline constexpr int kDotNetProbeResourceId = 105;
inline constexpr int kDotNetProbeConfigResourceId = 109;

// Writes the probe as "NFWCHK.exe" and its configuration as
// "NFWCHK.exe.config" into `folder` (ending in "\\"), runs it hidden, deletes
// both and tells whether it exited with 0. nullopt when the executable
// carries no probe: the caller keeps the registry's answer.
std::optional<bool> RunDotNetProbeIn(const std::wstring& folder);
