#pragma once
// Small URL text helpers.
#include <string>

// With blanks trimmed at both ends: "http://" followed by at least one
// character, or "https://" followed by at least one character.
bool IsHttpUrl(const std::wstring& text);
// The URL with every character that could end a word on a command line or
// a line of text percent-encoded from its UTF-8 bytes: blanks (the Unicode
// ones too), quotation marks and control characters. A web server reads the
// result as the same address; the rest of the text is left as it is.
std::wstring EncodeUrlBreaks(const std::wstring& url);
// Appends "?_t=<unix seconds>" ("&_t=..." when the URL has a query already)
// so that caches between here and the server are bypassed.
std::wstring AppendTimestampParam(const std::wstring& url);
