#pragma once
// JSON text pieces for request bodies that are written as text.
#include <string>

// `text` as a quoted JSON string, with quotes, backslashes and control
// characters escaped, so a value can never end its member early.
std::string JsonString(const std::string& text);
