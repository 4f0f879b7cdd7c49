#pragma once
// Reads a log file for sending: the whole file, or its last `maxBytes` when
// it is longer (the latest lines tell what went wrong). The file is opened
// with every share mode, so a log that is still being written can be read.
#include <cstdint>
#include <string>

// False when the file can not be opened or read (logged). *cut tells
// whether the front of the file was left out (logged at WARN).
bool ReadLogTail(const std::wstring& path, uint64_t maxBytes, std::string* bytes, bool* cut);
