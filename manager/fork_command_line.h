#pragma once
// The command line that starts the fork copy: this installer again, told to
// install the dependents only, with the host's language, version and window.
#include <cstdint>
#include <string>

// QUOTE selfPath QUOTE " OnlyForkInstallDependent=1 HostLang=" language
// " HostVersion=" version " HostHwnd=" window (decimal). A language name
// with a blank ("Bahasa Indonesia") is quoted, so that the fork copy reads
// it as one argument.
std::wstring ForkCommandLine(const std::wstring& selfPath, const std::wstring& language,
                             const std::wstring& hostVersion, uint32_t hostWindow);
