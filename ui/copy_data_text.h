#pragma once
// The text another process hands the main window with WM_COPYDATA. The
// bytes come from any program on the desktop: they are read as UTF-16 only
// within bounds, up to the first terminator, and refused when they cannot
// be a text at all.
#include <optional>
#include <string>

inline constexpr size_t kMaxCopyDataChars = 4096;

// The text, or nullopt (the caller logs and drops it) for an odd byte
// count, more than kMaxCopyDataChars characters, an empty text, or
// control characters other than tab, line feed and carriage return.
std::optional<std::wstring> CopyDataText(const std::string& bytes);
