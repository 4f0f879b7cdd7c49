#pragma once
// The product service's answer envelope: one JSON object with the members
// `code` (integer; 0 means success), `data` (the payload object) and, on
// failure, `msg`. An answer that is not such an object, or has no integer
// `code`, reads as code -1.
//
// Answers come from the network: a reader takes at most kMaxServiceAnswer
// bytes and treats a longer one as unreadable, so a hostile or broken
// service costs a bounded amount of work and never more than one log line of
// bounded length.
#include <cjson/cJSON.h>

#include <cstddef>
#include <memory>
#include <string>

inline constexpr size_t kMaxServiceAnswer = 256 * 1024;
// Longest excerpt of an answer that goes into a log line.
inline constexpr size_t kMaxLoggedAnswer = 1024;

struct JsonDeleter {
  void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// The answer as a JSON object; null when it is longer than
// kMaxServiceAnswer, holds a NUL, is not JSON as a whole or is not an object.
JsonPtr ParseServiceAnswer(const std::string& answer);
// The integer member `code` of a parsed answer (a number with no fraction
// that fits an int), or -1.
int EnvelopeCodeOf(const cJSON* answer);
int ReadEnvelopeCode(const std::string& answer);
// The text member `name` of the answer's `data` object; empty when either is
// missing or is not of that type.
std::string EnvelopeDataText(const cJSON* answer, const char* name);
// The answer cut to kMaxLoggedAnswer bytes (marked with "...") for a log line.
std::string AnswerForLog(const std::string& answer);
