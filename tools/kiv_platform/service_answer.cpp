/*
 * Builds the envelope text by filling a cJSON object with code, msg and data, then printing it
 * unformatted; the tree and the printed buffer are both freed by unique_ptr deleters.
 */
#include "tools/kiv_platform/service_answer.h"

#include <memory>

namespace kiv_platform {

std::string EnvelopeText(int code, const std::string& msg, cJSON* data) {
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_CreateObject(), cJSON_Delete);
  cJSON_AddNumberToObject(root.get(), "code", code);
  cJSON_AddStringToObject(root.get(), "msg", msg.c_str());
  // Adding data to root hands its ownership to the tree, which frees it with root.
  cJSON_AddItemToObject(root.get(), "data", data != nullptr ? data : cJSON_CreateObject());
  std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(root.get()), cJSON_free);
  // A null print result gives an empty string.
  return text ? text.get() : std::string();
}

}  // namespace kiv_platform
