#pragma once
// Where the analytics client reports what it skipped or could not do. The
// lines go to the installer's log as warnings; a value quoted in a line is
// cut short, so a hostile or huge text never floods the log.
#include <string>
#include <string_view>

namespace kiv_analytics {

void Diagnose(const std::string& line);
// At most 200 bytes of `value`, with "..." when it was longer.
std::string QuotedForDiagnostics(std::string_view value);

}  // namespace kiv_analytics
