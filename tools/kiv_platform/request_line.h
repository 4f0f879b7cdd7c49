#pragma once
// The common part of a stored request line: method, path, the run's client
// id, the query and the request headers that matter (identification,
// authorization, content type, user agent, cookie).
#include <cjson/cJSON.h>
#include <httplib.h>

#include <string>

namespace kiv_platform {

// A new object with "method", "path", "client", "query" and "headers"; the
// caller adds what the body held.
cJSON* RequestLine(const httplib::Request& request, const std::string& client);

// The body parsed as JSON when it is JSON, else as text (null when empty).
cJSON* BodyValue(const std::string& body);

// Answers with a JSON text (content type application/json).
void AnswerJson(httplib::Response& response, const std::string& json);

}  // namespace kiv_platform
