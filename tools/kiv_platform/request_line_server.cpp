#include "tools/kiv_platform/request_line.h"

namespace kiv_platform {
namespace {

const char* const kHeadersThatMatter[] = {
    "Authorization", "Content-Type", "Content-Length", "User-Agent", "Cookie",     "X-App-Key",
    "X-Client-Type", "X-Lang",       "X-Client-Sn",    "X-Prod-Id",  "X-Prod-Ver",
};

}  // namespace

cJSON* RequestLine(const httplib::Request& request, const std::string& client) {
  cJSON* line = cJSON_CreateObject();
  cJSON_AddStringToObject(line, "method", request.method.c_str());
  cJSON_AddStringToObject(line, "path", request.path.c_str());
  cJSON_AddStringToObject(line, "client", client.c_str());
  cJSON* query = cJSON_AddObjectToObject(line, "query");
  for (const auto& [key, value] : request.params) {
    if (!cJSON_HasObjectItem(query, key.c_str())) cJSON_AddStringToObject(query, key.c_str(), value.c_str());
  }
  cJSON* headers = cJSON_AddObjectToObject(line, "headers");
  for (const char* name : kHeadersThatMatter) {
    if (request.has_header(name)) cJSON_AddStringToObject(headers, name, request.get_header_value(name).c_str());
  }
  return line;
}

cJSON* BodyValue(const std::string& body) {
  if (body.empty()) return cJSON_CreateNull();
  cJSON* json = cJSON_ParseWithLength(body.data(), body.size());
  return json != nullptr ? json : cJSON_CreateString(body.c_str());
}

void AnswerJson(httplib::Response& response, const std::string& json) {
  response.set_content(json, "application/json");
}

}  // namespace kiv_platform
