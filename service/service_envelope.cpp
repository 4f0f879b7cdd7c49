/*
 * Reads the product service's answer envelope. An answer parses into a JSON object or null, and
 * the code comes out as an int or -1. Data strings and log text are then taken from the parsed or
 * raw answer.
 */
#include "service/service_envelope.h"

#include <climits>
#include <cmath>

JsonPtr ParseServiceAnswer(const std::string& answer) {
  // cJSON stops at a NUL, so an embedded one would hide whatever follows it. Such answers are
  // refused, as are oversized ones.
  if (answer.size() > kMaxServiceAnswer || answer.find('\0') != std::string::npos) return nullptr;
  // The whole text must be the one value: "{...}<html>" is not an envelope.
  JsonPtr root(cJSON_ParseWithLengthOpts(answer.c_str(), answer.size() + 1, nullptr, true));
  if (!cJSON_IsObject(root.get())) return nullptr;
  return root;
}

int EnvelopeCodeOf(const cJSON* answer) {
  const cJSON* code = cJSON_GetObjectItemCaseSensitive(answer, "code");
  if (!cJSON_IsNumber(code)) return -1;
  double value = code->valuedouble;
  // A fractional or out-of-range code counts as -1, the same as a missing one.
  if (value != std::floor(value) || value < INT_MIN || value > INT_MAX) return -1;
  return static_cast<int>(value);
}

int ReadEnvelopeCode(const std::string& answer) {
  JsonPtr root = ParseServiceAnswer(answer);
  return root ? EnvelopeCodeOf(root.get()) : -1;
}

std::string EnvelopeDataText(const cJSON* answer, const char* name) {
  const cJSON* data = cJSON_GetObjectItemCaseSensitive(answer, "data");
  if (!cJSON_IsObject(data)) return std::string();
  const cJSON* text = cJSON_GetObjectItemCaseSensitive(data, name);
  return cJSON_IsString(text) ? std::string(text->valuestring) : std::string();
}

std::string AnswerForLog(const std::string& answer) {
  if (answer.size() <= kMaxLoggedAnswer) return answer;
  return answer.substr(0, kMaxLoggedAnswer) + "...";
}
