/*
 * Prints a cJSON tree as compact text, freeing cJSON's buffer once it is copied.
 */
#include "service/json_text.h"

#include "service/service_envelope.h"

std::string PrintedJson(const cJSON* json) {
  char* printed = json ? cJSON_PrintUnformatted(json) : nullptr;
  std::string text = printed ? printed : "";
  cJSON_free(printed);
  return text;
}
