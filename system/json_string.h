#pragma once
// JSON string values written as text (request bodies, records, files that
// other programs read).
#include <string>
#include <string_view>

// The text in quotation marks. Backspace, tab, line feed, form feed, carriage
// return, quotation mark and backslash get their short escapes; the other
// control bytes (NUL too) become "\u00XX" so the output always parses and a
// value can never end its member early; every byte of 0x80 and above is
// copied unchanged (the texts are UTF-8 already).
std::string JsonString(std::string_view text);
