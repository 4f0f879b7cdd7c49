#include "service/product_series.h"

#include <vector>

#include "service/header_line.h"
#include "service/json_text.h"
#include "service/service_envelope.h"
#include "service/service_post.h"
#include "service/service_token.h"
#include "system/log.h"

namespace {

// The token request of this call names a fixed product version.
constexpr const char* kSeriesTokenVersion = "1.1.1";
// Longest id that is still exact as a JSON number everywhere (below 2^53).
constexpr size_t kMaxIdDigits = 15;

// The id as a JSON number text (leading zeros dropped); false when it is not
// a decimal number.
bool IdAsJsonNumber(const std::string& productId, std::string* number) {
  if (productId.empty() || productId.find_first_not_of("0123456789") != std::string::npos) return false;
  size_t first = productId.find_first_not_of('0');
  *number = first == std::string::npos ? "0" : productId.substr(first);
  return number->size() <= kMaxIdDigits;
}

}  // namespace

bool PostProductSeries(const std::string& productId, const std::string& clientSign) {
  std::string number;
  if (!IdAsJsonNumber(productId, &number)) {
    Log(1, "[ERROR] post info failed! product id=[%s] is not a number.", productId.c_str());
    return false;
  }
  std::string token = GetServiceToken(productId, clientSign, kSeriesTokenVersion);
  const std::vector<std::string> headers = {"Content-Type: application/json",
                                            HeaderLine("Authorization", "Bearer " + token)};
  std::string body = "{\"product_id\":" + number + ", \"client_sign\":" + JsonString(clientSign) + "}";
  std::string answer = ServicePostQuiet("/v1/product/series", headers, body);
  if (ReadEnvelopeCode(answer) != 0) {
    Log(1, "[ERROR] post info failed! result=[%s].", AnswerForLog(answer).c_str());
    return false;
  }
  Log(3, "[INFO] post info ok.");
  return true;
}
