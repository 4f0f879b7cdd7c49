#include "service/service_token.h"

#include <vector>

#include "service/header_line.h"
#include "system/deployment.h"
#include "service/service_envelope.h"
#include "service/service_post.h"
#include "system/log.h"

std::string ClientCredentialsBody() {
  return std::string("{\"grant_type\":\"client_credentials\",\"app_secret\":\"") + deployment::kAppSecret + "\"}";
}

std::string PlainTokenOf(const cJSON* answer) {
  std::string token = EnvelopeDataText(answer, "access_token");
  if (token.empty() || IsPlainToken(token)) return token;
  Log(1, "[ERROR] get token failed! the token is not plain text, length=[%u].", static_cast<unsigned>(token.size()));
  return std::string();
}

std::string GetServiceToken(const std::string& productId, const std::string& clientSign,
                            const std::string& productVersion) {
  const std::vector<std::string> headers = {
      "X-Client-Type: 1",
      "Content-Type: application/json",
      HeaderLine("X-App-Key", deployment::kAppKey),
      HeaderLine("X-Client-Sn", clientSign),
      HeaderLine("X-Prod-Id", productId),
      HeaderLine("X-Prod-Ver", productVersion),
  };
  std::string answer = ServicePostQuiet("/v3/user/client/token", headers, ClientCredentialsBody());
  JsonPtr root = ParseServiceAnswer(answer);
  if (EnvelopeCodeOf(root.get()) != 0) {
    Log(1, "[ERROR] get token failed! result=[%s].", AnswerForLog(answer).c_str());
    return std::string();
  }
  return PlainTokenOf(root.get());
}
