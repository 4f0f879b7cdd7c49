#pragma once
// Names that Windows compares without regard to case (files and folders,
// registry keys and values, environment variables, window classes) are
// compared as CompareStringOrdinal(..., TRUE) does: each UTF-16 unit is
// upper-cased one-to-one through the system's table and the units are then
// compared as numbers. No locale takes part: "i" and "I" match on a Turkish
// machine too, "ß" stays "ß" (so it never matches "SS"), and characters
// outside the Basic Multilingual Plane are left as they are.
#include <string>

namespace platform {

// The unit as the system's upper-case table gives it.
wchar_t UpcaseUnit(wchar_t unit);

// `text` with every unit upper-cased: the form under which names are equal.
std::wstring FoldCase(std::wstring text);

bool EqualsIgnoreCase(const std::wstring& a, const std::wstring& b);

// Negative, zero or positive as `a` sorts before, with or after `b` when
// both are upper-cased (the order NTFS lists names in).
int CompareIgnoreCase(const std::wstring& a, const std::wstring& b);

}  // namespace platform
