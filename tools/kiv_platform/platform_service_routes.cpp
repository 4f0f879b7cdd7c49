#include <memory>

#include "tools/kiv_platform/platform_routes.h"
#include "tools/kiv_platform/received_page.h"
#include "tools/kiv_platform/request_line.h"
#include "tools/kiv_platform/runtime_answer.h"
#include "tools/kiv_platform/service_answer.h"
#include "tools/kiv_platform/token_book.h"

namespace kiv_platform {
namespace {

const char* const kStore = "platform";

// Stores a runtime configuration request with what was answered and answers.
void AnswerRuntime(PlatformContext& context, const httplib::Request& request, httplib::Response& response,
                   const std::string& client) {
  std::string missing;
  std::string xml = BuildRuntimeAnswer(context.config, context.packageBase, context.digests, &missing);
  cJSON* line = RequestLine(request, client);
  if (!missing.empty()) cJSON_AddStringToObject(line, "missing_packages", missing.c_str());
  context.store.Append(kStore, line);
  response.set_content(xml, "application/xml; charset=utf-8");
}

}  // namespace

void AddPlatformRoutes(httplib::Server& server, PlatformContext& context) {
  server.Get("/platform/rest/v2/downloader/runtime/",
             [&context](const httplib::Request& request, httplib::Response& response) {
               AnswerRuntime(context, request, response, request.get_param_value("client_sign"));
             });
  server.Post("/platform/rest/v2/downloader/track", [&context](const httplib::Request& request,
                                                               httplib::Response& response) {
    std::string client = request.get_param_value("client_sign");
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> body(
        request.body.size() <= kMaxJsonBody ? cJSON_ParseWithLength(request.body.data(), request.body.size()) : nullptr,
        cJSON_Delete);
    cJSON* line = RequestLine(request, client);
    int code = cJSON_IsObject(body.get()) ? kCodeOk : kCodeBadRequest;
    cJSON_AddItemToObject(line, "body", code == kCodeOk ? body.release() : BodyValue(request.body.substr(0, 4096)));
    cJSON_AddNumberToObject(line, "answer_code", code);
    context.store.Append(kStore, line);
    AnswerJson(response, EnvelopeText(code, code == kCodeOk ? "ok" : "the report is not a JSON object"));
  });
  server.Get("/api/v1/prodweb/trk", [&context](const httplib::Request& request, httplib::Response& response) {
    std::string trackId = RandomHex(12);
    cJSON* line = RequestLine(request, std::string());
    cJSON_AddStringToObject(line, "track_id", trackId.c_str());
    context.store.Append(kStore, line);
    // The client searches the text for "\"code\":0" and "\"data\":\"".
    AnswerJson(response, "{\"code\":0,\"msg\":\"ok\",\"data\":\"" + trackId + "\"}");
  });
  server.Get(R"(/web/([a-z_-]+))", [](const httplib::Request& request, httplib::Response& response) {
    std::string name = HtmlEscape(request.matches[1].str());
    response.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + name +
                             "</title></head><body><h1>" + name +
                             "</h1><p>A page of the local demo platform.</p></body></html>\n",
                         "text/html; charset=utf-8");
  });
}

void AddPageRoutes(httplib::Server& server, PlatformContext& context) {
  server.Get("/", [&context](const httplib::Request&, httplib::Response& response) {
    response.set_content(BuildReceivedPage(context.store, 200), "text/html; charset=utf-8");
    response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
  });
}

void AddStaticRuntimeRoute(httplib::Server& server, PlatformContext& context) {
  const PlatformConfig& config = context.config;
  if (config.appId.empty() || config.channel.empty()) return;
  server.Get(std::string(kPackagePath) + "xml/" + config.appId + "_" + config.channel + ".xml",
             [&context](const httplib::Request& request, httplib::Response& response) {
               AnswerRuntime(context, request, response, std::string());
             });
}

}  // namespace kiv_platform
