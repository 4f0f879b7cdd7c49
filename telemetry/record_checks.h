#pragma once
// The checks every name and text of an event record passes before it is
// staged. Failures write a diagnostic line naming `subject` ("Event Name",
// "Property Key").
#include <string>
#include <string_view>

namespace kiv_analytics {

// TAB, LF, CR, printable ASCII and well-formed UTF-8 sequences of two to four
// bytes (no overlong forms, no surrogates, nothing above U+10FFFF). Every
// other byte, the other control characters and DEL included, fails.
bool IsAcceptableUtf8(std::string_view text);

// 1 to 100 bytes; a letter, "$" or "_" first; then letters, digits, "$", "_".
bool CheckVariableName(const std::string& name, const char* subject);

}  // namespace kiv_analytics
