#include <functional>
#include <memory>
#include <vector>

#include "tools/kiv_platform/platform_routes.h"
#include "tools/kiv_platform/request_line.h"
#include "tools/kiv_platform/service_answer.h"

namespace kiv_platform {
namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

const char* const kStore = "product";

std::string TextMember(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsString(item) ? item->valuestring : std::string();
}

std::string ClientOf(const httplib::Request& request, const cJSON* body) {
  std::string sign = request.get_header_value("X-Client-Sn");
  return sign.empty() ? TextMember(body, "client_sign") : sign;
}

// Stores the request with its JSON body and the answer's code, then answers.
void Finish(PlatformContext& context, const httplib::Request& request, httplib::Response& response,
            const std::string& answer, int code) {
  // A body over the bound is kept only as its beginning.
  JsonPtr body(BodyValue(request.body.size() <= kMaxJsonBody ? request.body : request.body.substr(0, 4096)),
               cJSON_Delete);
  cJSON* line = RequestLine(request, ClientOf(request, body.get()));
  cJSON_AddItemToObject(line, "body", body.release());
  cJSON_AddNumberToObject(line, "answer_code", code);
  context.store.Append(kStore, line);
  AnswerJson(response, answer);
}

// A JSON call: refused unless its body is a JSON object of at most 1 MiB
// and, when `needsToken`, its bearer token was handed out here. `handle`
// answers the accepted call (code, message, data).
struct Verdict {
  int code = kCodeOk;
  std::string msg = "ok";
  cJSON* data = nullptr;
};
using JsonHandler = std::function<Verdict(const httplib::Request&, const cJSON* body)>;

void AddJsonCall(httplib::Server& server, PlatformContext& context, const std::string& path, bool post,
                 JsonHandler handle) {
  auto handler = [&context, handle](const httplib::Request& request, httplib::Response& response) {
    Verdict verdict;
    JsonPtr body(
        request.body.size() <= kMaxJsonBody ? cJSON_ParseWithLength(request.body.data(), request.body.size()) : nullptr,
        cJSON_Delete);
    if (request.body.size() > kMaxJsonBody) {
      verdict = {kCodeTooLarge, "the body is larger than 1 MiB"};
    } else if (request.method == "POST" && !cJSON_IsObject(body.get())) {
      verdict = {kCodeBadRequest, "the body is not a JSON object"};
    } else {
      verdict = handle(request, body.get());
    }
    Finish(context, request, response, EnvelopeText(verdict.code, verdict.msg, verdict.data), verdict.code);
  };
  if (post) {
    server.Post(path, handler);
  } else {
    server.Get(path, handler);
  }
}

bool Authorized(PlatformContext& context, const httplib::Request& request, Verdict* verdict) {
  if (context.tokens.Accepts(request.get_header_value("Authorization"))) return true;
  *verdict = {kCodeUnauthorized, "no valid access token"};
  return false;
}

Verdict Token(PlatformContext& context, const httplib::Request& request, const cJSON* body) {
  if (request.get_header_value("X-App-Key") != context.config.appKey) return {kCodeUnauthorized, "unknown app key"};
  if (TextMember(body, "grant_type") != "client_credentials" ||
      TextMember(body, "app_secret") != context.config.appSecret) {
    return {kCodeUnauthorized, "bad client credentials"};
  }
  std::string token = context.tokens.Issue();
  cJSON* data = cJSON_CreateObject();
  cJSON_AddStringToObject(data, "access_token", token.c_str());
  cJSON_AddStringToObject(data, "token_type", "Bearer");
  cJSON_AddNumberToObject(data, "expires_in", 7200);
  return {kCodeOk, "ok", data};
}

// A member a body must hold, with the test of its kind.
using Member = std::pair<const char*, bool (*)(const cJSON*)>;

// Every named member must be present with the given kind.
Verdict Require(const cJSON* body, const std::vector<Member>& members) {
  for (const auto& [name, isKind] : members) {
    if (!isKind(cJSON_GetObjectItemCaseSensitive(body, name))) {
      return {kCodeBadRequest, std::string("member ") + name + " is missing or of the wrong kind"};
    }
  }
  return {};
}

bool IsText(const cJSON* item) { return cJSON_IsString(item); }
bool IsNumber(const cJSON* item) { return cJSON_IsNumber(item); }
bool IsArray(const cJSON* item) { return cJSON_IsArray(item); }

// The log and ticket uploads: one multipart part named "file".
void AddUpload(httplib::Server& server, PlatformContext& context, const std::string& path, bool identified) {
  server.Post(path, [&context, identified](const httplib::Request& request, httplib::Response& response) {
    Verdict verdict;
    cJSON* line = RequestLine(request, request.get_header_value("X-Client-Sn"));
    if (!Authorized(context, request, &verdict)) {
    } else if (identified && request.get_header_value("X-App-Key") != context.config.appKey) {
      verdict = {kCodeUnauthorized, "unknown app key"};
    } else if (!request.has_file("file")) {
      verdict = {kCodeBadRequest, "no part named file"};
    } else {
      httplib::MultipartFormData part = request.get_file_value("file");
      std::string stored = context.store.SaveUpload(part.filename, part.content);
      cJSON* upload = cJSON_AddObjectToObject(line, "upload");
      cJSON_AddStringToObject(upload, "file_name", part.filename.c_str());
      cJSON_AddNumberToObject(upload, "size", static_cast<double>(part.content.size()));
      cJSON_AddStringToObject(upload, "stored", stored.c_str());
      verdict.data = cJSON_CreateObject();
      cJSON_AddStringToObject(verdict.data, "file_name", part.filename.c_str());
      cJSON_AddNumberToObject(verdict.data, "size", static_cast<double>(part.content.size()));
      cJSON_AddStringToObject(verdict.data, "url", ("file://" + stored).c_str());
    }
    cJSON_AddNumberToObject(line, "answer_code", verdict.code);
    context.store.Append(kStore, line);
    AnswerJson(response, EnvelopeText(verdict.code, verdict.msg, verdict.data));
  });
}

Verdict RetentionQuery(PlatformContext& context) {
  const RetentionOffer& offer = context.config.retention;
  cJSON* data = cJSON_CreateObject();
  cJSON_AddNumberToObject(data, "id", static_cast<double>(offer.id));
  cJSON_AddNumberToObject(data, "type", offer.type);
  cJSON* tips = cJSON_AddObjectToObject(data, "tips");
  cJSON_AddStringToObject(tips, "title", offer.title.c_str());
  cJSON_AddStringToObject(tips, "content", offer.content.c_str());
  return {kCodeOk, "ok", data};
}

Verdict RetentionApply(PlatformContext& context, const httplib::Request& request, const cJSON* body) {
  if (request.matches.size() < 2 || request.matches[1].str() != std::to_string(context.config.retention.id)) {
    return {kCodeNotFound, "no such offer"};
  }
  std::string email = TextMember(body, "email");
  if (email.find('@') == std::string::npos) return {kCodeBadRequest, "email is not an e-mail address"};
  std::lock_guard<std::mutex> guard(context.giftLock);
  if (!context.giftAddresses.insert(email).second) return {kCodeAlreadyReceived, "the gift was already received"};
  return {};
}

}  // namespace

void AddProductRoutes(httplib::Server& server, PlatformContext& context) {
  AddJsonCall(server, context, "/v3/user/client/token", true,
              [&context](const httplib::Request& request, const cJSON* body) { return Token(context, request, body); });
  // The calls below need a token; `members` are what their bodies must hold.
  struct Call {
    const char* path;
    std::vector<Member> members;
  };
  static const Call calls[] = {
      {"/v1/product/series", {{"product_id", IsNumber}, {"client_sign", IsText}}},
      {"/v1/product/logs/whitelist", {{"client_sign", IsText}, {"pid", IsNumber}, {"version", IsText}}},
      {"/v1/product/logs/report",
       {{"client_sign", IsText}, {"pid", IsNumber}, {"version", IsText}, {"type", IsNumber}, {"files", IsArray}}},
      {"/v1/support/tickets",
       {{"title", IsText},
        {"contents", IsText},
        {"contact_type", IsText},
        {"product_id", IsNumber},
        {"product_version", IsText},
        {"ticket_form_id", IsNumber},
        {"attachment", IsArray}}},
  };
  for (const Call& call : calls) {
    AddJsonCall(server, context, call.path, true,
                [&context, &call](const httplib::Request& request, const cJSON* body) {
                  Verdict verdict;
                  if (!Authorized(context, request, &verdict)) return verdict;
                  return Require(body, call.members);
                });
  }
  AddUpload(server, context, "/v1/product/downloader/upload-log-file", true);
  AddUpload(server, context, "/v1/crm/ticket/file/upload", false);
  AddJsonCall(server, context, "/v1/product/downloader/recovery", false,
              [&context](const httplib::Request& request, const cJSON*) {
                Verdict verdict;
                return Authorized(context, request, &verdict) ? RetentionQuery(context) : verdict;
              });
  AddJsonCall(server, context, R"(/v1/product/downloader/recovery/(\d+)/apply)", true,
              [&context](const httplib::Request& request, const cJSON* body) {
                Verdict verdict;
                return Authorized(context, request, &verdict) ? RetentionApply(context, request, body) : verdict;
              });
}

}  // namespace kiv_platform
