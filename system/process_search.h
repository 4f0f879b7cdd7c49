#pragma once
// Finding a running program by where its image lies.
#include <cstdint>
#include <optional>
#include <string>

// The first process other than this one whose image path contains
// `pathPart` (exact, case-sensitive); none when no process does or
// `pathPart` is empty. A process that can not be opened to read its image
// path is skipped.
std::optional<uint32_t> FindProcessByImagePath(const std::wstring& pathPart);
