/*
 * Queries the product service for a retention offer and applies for it. Query stores the caller's
 * identity under lock_ first. After that, each request gets a fresh token from FetchToken and its
 * identification headers from AddHeaders, so every Query or ApplyRetentionOffer sends two
 * requests: the token request, then the call itself. KeepOffer copies the offer under lock_, and
 * the getters copy it out under the same lock. No request runs while the lock is held.
 */
#include "service/retention_client.h"

#include <cmath>

#include "engine/http_request.h"
#include "service/header_line.h"
#include "service/json_text.h"
#include "service/service_envelope.h"
#include "service/service_hosts.h"
#include "service/service_token.h"
#include "system/log.h"
#include "system/text_convert.h"

namespace {

constexpr const char* kRecoveryPath = "/v1/product/downloader/recovery";
constexpr const char* kDefaultProductVersion = "4.0.5.0";
// Integers below 2^53 are exact in a JSON number as readers hold it; from
// 2^53 on, the number read may be a neighbour of the one sent, and an offer
// id would reach the apply call changed.
constexpr double kMaxExactInteger = 9007199254740992.0;

// The transport's status code is read into a local and dropped; callers judge a call only by the
// envelope in its answer.
std::string Send(int method, const std::string& url, const std::vector<std::string>& headers, const std::string& body) {
  int code = 0;
  return ns_VYN::CurlRequest(method, Utf8ToWideStrict(url), headers, true, false, body, &code);
}

const cJSON* Member(const cJSON* object, const char* name) { return cJSON_GetObjectItemCaseSensitive(object, name); }

// The answer's `data` object, or null.
const cJSON* DataOf(const cJSON* answer) {
  const cJSON* data = Member(answer, "data");
  return cJSON_IsObject(data) ? data : nullptr;
}

// The value must be whole and below 2^53 in magnitude. For example, 4503599627370497 passes, while
// 9007199254740993 is read as 9007199254740992.0 and fails.
bool IsExactInteger(const cJSON* number) {
  if (!cJSON_IsNumber(number)) return false;
  double value = number->valuedouble;
  return value == std::floor(value) && std::fabs(value) < kMaxExactInteger;
}

}  // namespace

bool CRetentionClient::Query(int productId, const std::string& productVersion, const std::string& clientSign,
                             const std::string& installerVersion) {
  {
    // These are stored before any request because FetchToken and AddHeaders read them, so even the
    // token request carries the new identity.
    std::lock_guard<std::mutex> lock(lock_);
    productId_ = productId;
    productVersion_ = productVersion;
    clientSign_ = clientSign;
    installerVersion_ = installerVersion;
  }
  std::string url = GetServiceBases().primary + kRecoveryPath + "?version=" + installerVersion;
  std::vector<std::string> headers = {HeaderLine("Authorization", "Bearer " + FetchToken())};
  AddHeaders(&headers);
  Log(3, "[INFO] query redeem request = %s", url.c_str());
  std::string answer = Send(ns_VYN::kCurlGet, url, headers, std::string());
  Log(3, "[INFO] query redeem response = %s", AnswerForLog(answer).c_str());
  JsonPtr root = ParseServiceAnswer(answer);
  int code = EnvelopeCodeOf(root.get());
  const cJSON* data = DataOf(root.get());
  // On failure the envelope code is logged: -1 for an answer that is not an envelope, the
  // service's own code on error, and 0 when data is missing, not an object, or has an unusable id.
  if (code == 0 && data && KeepOffer(data)) return true;
  Log(1, "[ERROR] query retention strategy failed! err=[%d].", code);
  return false;
}

bool CRetentionClient::KeepOffer(const cJSON* data) {
  const cJSON* id = Member(data, "id");
  // The id is checked before the lock is taken and before anything is kept, so a rejected answer
  // leaves every member as it was. An absent id is accepted and keeps the earlier one.
  if (id && !IsExactInteger(id)) {
    Log(1, "[ERROR] query retention strategy, offer id is not an exact integer.");
    return false;
  }
  const cJSON* type = Member(data, "type");
  const cJSON* tips = Member(data, "tips");
  const cJSON* title = Member(tips, "title");
  const cJSON* content = Member(tips, "content");
  std::lock_guard<std::mutex> lock(lock_);
  if (id) offerId_ = static_cast<int64_t>(id->valuedouble);
  // A type that is not a whole number with magnitude at most 0x7fffffff is ignored, keeping the
  // earlier type.
  if (IsExactInteger(type) && std::fabs(type->valuedouble) <= 0x7fffffff) {
    offerType_ = static_cast<int>(type->valuedouble);
  }
  if (cJSON_IsString(title)) title_ = title->valuestring;
  if (cJSON_IsString(content)) content_ = content->valuestring;
  return true;
}

std::string CRetentionClient::FetchToken() {
  std::vector<std::string> headers = {"Content-Type: application/json"};
  AddHeaders(&headers);
  std::string answer =
      Send(ns_VYN::kCurlPost, GetServiceBases().primary + "/v3/user/client/token", headers, ClientCredentialsBody());
  JsonPtr root = ParseServiceAnswer(answer);
  // Any non-zero code or missing data object gives an empty token, which callers still send after
  // "Bearer".
  if (EnvelopeCodeOf(root.get()) != 0 || !DataOf(root.get())) return std::string();
  return PlainTokenOf(root.get());
}

void CRetentionClient::AddHeaders(std::vector<std::string>* headers) {
  std::string language;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // The default is written back, so later headers carry it too.
    if (productVersion_.empty()) productVersion_ = kDefaultProductVersion;
    headers->push_back(HeaderLine("X-Client-Sn", clientSign_));
    headers->push_back("X-Client-Type: 1");
    headers->push_back(HeaderLine("X-App-Key", appKey_));
    headers->push_back("X-Prod-Id: " + std::to_string(productId_));
    headers->push_back(HeaderLine("X-Lang", language_));
    headers->push_back(HeaderLine("X-Prod-Ver", productVersion_));
    language = language_;
  }
  Log(3, "[INFO] x-lang=[%s]", language.c_str());
}

int CRetentionClient::ApplyRetentionOffer(const std::string& email) {
  // GetOfferId takes lock_ itself, so it is called here with no lock held. With no offer kept, the
  // id is 0 and the path names 0.
  std::string url = GetServiceBases().primary + kRecoveryPath + "/" + std::to_string(GetOfferId()) + "/apply";
  std::vector<std::string> headers = {HeaderLine("Authorization", "Bearer " + FetchToken()),
                                      "Content-Type: application/json"};
  AddHeaders(&headers);
  // JsonString escapes the address, so any quotes or backslashes in it stay inside the JSON text.
  std::string answer = Send(ns_VYN::kCurlPost, url, headers, "{\"email\":" + JsonString(email) + "}");
  JsonPtr root = ParseServiceAnswer(answer);
  int code = EnvelopeCodeOf(root.get());
  if (code != 0) {
    const cJSON* message = Member(root.get(), "msg");
    std::string text = cJSON_IsString(message) ? AnswerForLog(message->valuestring) : std::string();
    Log(1, "[ERROR] apply auth failed! err=[%d][%s].", code, text.c_str());
    return code;
  }
  Log(3, "[INFO] apply auth success.");
  return 0;
}

int CRetentionClient::GetOfferType() const {
  // Each getter returns a copy taken under lock_, so a reader on another thread gets a whole
  // value.
  std::lock_guard<std::mutex> lock(lock_);
  return offerType_;
}

int64_t CRetentionClient::GetOfferId() const {
  std::lock_guard<std::mutex> lock(lock_);
  return offerId_;
}

std::string CRetentionClient::GetOfferTitle() const {
  std::lock_guard<std::mutex> lock(lock_);
  return title_;
}

std::string CRetentionClient::GetOfferContent() const {
  std::lock_guard<std::mutex> lock(lock_);
  return content_;
}
