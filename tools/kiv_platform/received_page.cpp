#include "tools/kiv_platform/received_page.h"

#include <cjson/cJSON.h>

#include <functional>
#include <memory>

namespace kiv_platform {
namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

std::string Member(const cJSON* line, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(line, name);
  return cJSON_IsString(item) ? item->valuestring : std::string();
}

std::string Pretty(const cJSON* item) {
  std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(item), cJSON_free);
  return text ? text.get() : std::string();
}

struct Section {
  const char* title;
  const char* service;
  // Which lines of the service belong to the section.
  std::function<bool(const cJSON*)> takes;
  // The part of a line shown in full.
  const char* shown;
};

bool PathHas(const cJSON* line, const char* part) { return Member(line, "path").find(part) != std::string::npos; }

std::string Row(const cJSON* line, const char* shown) {
  const cJSON* detail = cJSON_GetObjectItemCaseSensitive(line, shown);
  std::string row = "<tr><td>" + HtmlEscape(Member(line, "time")) + "</td><td>" + HtmlEscape(Member(line, "client")) +
                    "</td><td>" + HtmlEscape(Member(line, "path")) + "</td><td><pre>" +
                    HtmlEscape(detail != nullptr ? Pretty(detail) : Pretty(line)) + "</pre></td></tr>\n";
  return row;
}

std::string SectionHtml(const ReceivedStore& store, const Section& section, size_t perSection) {
  std::string rows;
  for (const std::string& text : store.Latest(section.service, perSection)) {
    JsonPtr line(cJSON_Parse(text.c_str()), cJSON_Delete);
    if (line && section.takes(line.get())) rows += Row(line.get(), section.shown);
  }
  std::string html = "<h2>" + std::string(section.title) + "</h2>\n";
  if (rows.empty()) return html + "<p>nothing yet</p>\n";
  return html + "<table><tr><th>time (UTC)</th><th>client</th><th>path</th><th>received</th></tr>\n" + rows +
         "</table>\n";
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string BuildReceivedPage(const ReceivedStore& store, size_t perSection) {
  auto any = [](const cJSON*) { return true; };
  const Section sections[] = {
      {"Run statistics reports", "platform", [](const cJSON* l) { return PathHas(l, "/track"); }, "body"},
      {"Analytics events", "collector", any, "records"},
      {"Uploaded logs", "product", [](const cJSON* l) { return cJSON_HasObjectItem(l, "upload"); }, "upload"},
      {"Product service calls", "product", [](const cJSON* l) { return !cJSON_HasObjectItem(l, "upload"); }, "body"},
      {"Runtime configuration and tracking id requests", "platform",
       [](const cJSON* l) { return !PathHas(l, "/track"); }, "query"},
      {"HTTP DNS queries", "httpdns", any, "query"},
  };
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>kiv-platform: received</title>"
      "<style>body{font-family:sans-serif}td{vertical-align:top;border-top:1px solid #ccc}"
      "pre{margin:0;white-space:pre-wrap}</style></head><body>\n<h1>What kiv-platform received (newest first)</h1>\n";
  for (const Section& section : sections) html += SectionHtml(store, section, perSection);
  return html + "</body></html>\n";
}

}  // namespace kiv_platform
