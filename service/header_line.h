#pragma once
// Header lines of product service requests. Values come partly from the
// machine (the client identifier in the registry) and partly from the
// service itself (the access token), so none of them may end the line early
// and smuggle in a header or a request of its own.
#include <string>

// "name: value", without the value's control characters (CR, LF, NUL, the
// other C0 characters but tab, and DEL); a value that loses any is logged.
std::string HeaderLine(const std::string& name, const std::string& value);
// True for a bearer token of the usual form: one or more of letters, digits,
// "-", ".", "_", "~", "+", "/", then any number of "=", at most 4096 bytes.
bool IsPlainToken(const std::string& token);
