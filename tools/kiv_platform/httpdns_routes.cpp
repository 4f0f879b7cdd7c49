/*
 * Serves the same resolve handler on two GET paths. The handler copies the query parameters into a
 * map, checks them against the configured account at the current Unix time, and either answers the
 * host's addresses or sets 403. It appends one line to the "httpdns" store for each request.
 */
#include <chrono>

#include "tools/kiv_platform/httpdns_check.h"
#include "tools/kiv_platform/platform_routes.h"
#include "tools/kiv_platform/request_line.h"

namespace kiv_platform {

void AddHttpDnsRoutes(httplib::Server& server, PlatformContext& context) {
  auto resolve = [&context](const httplib::Request& request, httplib::Response& response) {
    std::map<std::string, std::string> query;
    // emplace keeps the first value of a repeated parameter.
    for (const auto& [key, value] : request.params) query.emplace(key, value);
    // Whole Unix seconds, the unit the query's ts is compared in.
    int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string refusal = CheckHttpDnsQuery(context.config.httpDns, query, now);
    cJSON* line = RequestLine(request, std::string());
    if (refusal.empty()) {
      // A passing query always has a non-empty name, so operator[] finds it here.
      std::string answer = HttpDnsAnswer(context.config.httpDns, query["name"]);
      cJSON_AddStringToObject(line, "answer", answer.c_str());
      response.set_content(answer, "application/json");
    } else {
      // An empty answer makes the client ask the fallback endpoint.
      cJSON_AddStringToObject(line, "refused", refusal.c_str());
      // The refusal reason is only logged; the response body stays empty.
      response.status = 403;
    }
    context.store.Append("httpdns", line);
  };
  server.Get("/httpdns/resolve", resolve);
  server.Get("/httpdns-fallback/resolve", resolve);
}

}  // namespace kiv_platform
