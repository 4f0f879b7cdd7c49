#pragma once
// Base64 with the standard alphabet and "=" padding: the analytics batches
// are sent in it, the HTTP DNS account values are stored in it, and the
// collector reads batches back from it.
#include <optional>
#include <string>
#include <string_view>

// The value of one Base64 digit, or -1 for anything outside the alphabet
// (padding included).
int Base64Digit(char c);
std::string Base64Encode(std::string_view bytes);
// Strict: a length that is a multiple of 4, padding only at the end, no
// character outside the alphabet. Anything else is no Base64 text at all.
std::optional<std::string> Base64Decode(std::string_view text);
