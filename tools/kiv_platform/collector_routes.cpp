/*
 * Adds POST /collect. The handler decodes the body with DecodeCollectorForm and appends one line
 * per request to the "collector" store, whether the batch decodes or not. It then answers JSON
 * with the counts of accepted and refused records, or a 400 that carries the decoding error.
 */
#include <memory>

#include "tools/kiv_platform/collector_decoder.h"
#include "tools/kiv_platform/platform_routes.h"
#include "tools/kiv_platform/request_line.h"

namespace kiv_platform {
namespace {

const char* const kStore = "collector";

// Parses the record again only to name the client; gives empty text when the parse fails or
// distinct_id is not a string.
std::string DistinctIdOf(const std::string& record) {
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(cJSON_Parse(record.c_str()), cJSON_Delete);
  const cJSON* id = cJSON_GetObjectItemCaseSensitive(json.get(), "distinct_id");
  return cJSON_IsString(id) ? id->valuestring : std::string();
}

// Returns a new array that the caller owns until it is added to a line.
cJSON* RefusedList(const CollectorBatch& batch) {
  cJSON* refused = cJSON_CreateArray();
  for (const RefusedRecord& r : batch.refused) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, "index", static_cast<double>(r.index));
    cJSON_AddStringToObject(item, "reason", r.reason.c_str());
    cJSON_AddItemToArray(refused, item);
  }
  return refused;
}

}  // namespace

void AddCollectorRoutes(httplib::Server& server, PlatformContext& context) {
  server.Post("/collect", [&context](const httplib::Request& request, httplib::Response& response) {
    CollectorBatch batch;
    std::string error;
    // Short-circuits, so a body over kMaxUploadBody is never decoded.
    bool decoded = request.body.size() <= kMaxUploadBody && DecodeCollectorForm(request.body, &batch, &error);
    // Replaces any error, since an oversized body never reached DecodeCollectorForm.
    if (request.body.size() > kMaxUploadBody) error = "the body is larger than 16 MiB";
    // The client is named from the first valid record only; with none it is empty.
    std::string client = batch.records.empty() ? std::string() : DistinctIdOf(batch.records.front());
    cJSON* line = RequestLine(request, client);
    cJSON_AddNumberToObject(line, "body_bytes", static_cast<double>(request.body.size()));
    if (!decoded) {
      cJSON_AddStringToObject(line, "error", error.c_str());
      context.store.Append(kStore, line);
      response.status = 400;
      AnswerJson(response, "{\"code\":400,\"msg\":\"" + error + "\"}");
      return;
    }
    // Records are kept as sent: their 64-bit numbers stay exact.
    cJSON* records = cJSON_AddArrayToObject(line, "records");
    // CreateRaw puts each record's text into the line as it stands, so it is not reparsed or
    // reprinted by cJSON.
    for (const std::string& record : batch.records) cJSON_AddItemToArray(records, cJSON_CreateRaw(record.c_str()));
    cJSON_AddItemToObject(line, "refused", RefusedList(batch));
    context.store.Append(kStore, line);
    // Answers with the default status even when every record was refused; only an undecodable
    // batch gets a 400.
    AnswerJson(response, "{\"code\":0,\"accepted\":" + std::to_string(batch.records.size()) +
                             ",\"refused\":" + std::to_string(batch.refused.size()) + "}");
  });
}

}  // namespace kiv_platform
