#pragma once
// The read-only page that lists what kiv-platform received, newest first:
// the run statistics reports, the analytics events, the uploaded logs, the
// other product service calls and the HTTP DNS queries. Everything shown
// came from clients and is escaped.
#include <string>

#include "tools/kiv_platform/received_store.h"

namespace kiv_platform {

// `text` with "&", "<", ">", '"' and "'" as character references.
std::string HtmlEscape(const std::string& text);

// The page's HTML from the newest `perSection` lines of each service.
std::string BuildReceivedPage(const ReceivedStore& store, size_t perSection);

}  // namespace kiv_platform
