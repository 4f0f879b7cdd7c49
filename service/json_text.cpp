#include "service/json_text.h"

#include "service/service_envelope.h"

std::string JsonString(const std::string& text) {
  JsonPtr value(cJSON_CreateString(text.c_str()));
  char* printed = value ? cJSON_PrintUnformatted(value.get()) : nullptr;
  std::string quoted = printed ? printed : "\"\"";
  cJSON_free(printed);
  return quoted;
}

std::string PrintedJson(const cJSON* json) {
  char* printed = json ? cJSON_PrintUnformatted(json) : nullptr;
  std::string text = printed ? printed : "";
  cJSON_free(printed);
  return text;
}
