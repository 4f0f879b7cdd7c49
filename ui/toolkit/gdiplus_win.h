#pragma once
// GDI+ for the Win32 backend and its tests: its headers want min and max,
// which the Windows headers give as macros only when NOMINMAX is not set;
// the standard ones stand in for them.
#include <windows.h>
#include <objidl.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>
