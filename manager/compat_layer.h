#pragma once
// The compatibility layer a package runs under comes from the product
// configuration, which the service can change: only known layer names are
// set on a program that runs elevated.
#include <string>

// True when `layer` is a blank-separated list of known layer names (Windows'
// compatibility modes, display and elevation settings), optionally led by
// the "~" mark, at most 50 characters (what the registry record keeps).
bool IsKnownCompatLayer(const std::wstring& layer);
