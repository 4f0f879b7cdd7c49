// What code an answer of the product service reads as. Anything that is not
// one JSON object with an integer `code`, including answers too large to be
// read, is -1; no answer, however broken, crashes the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/service_envelope.h"

namespace {

TEST(ServiceEnvelopeTest, CodeOfEachKindOfAnswer) {
  struct Case {
    std::string answer;
    int code;
  };
  const std::string padded = std::string(R"({"code":0,"pad":")") + std::string(kMaxServiceAnswer, 'x') + "\"}";
  const std::string atLimit =
      R"({"code":0,"pad":")" + std::string(kMaxServiceAnswer - 19, 'x') + "\"}";  // exactly the limit
  const std::vector<Case> cases = {
      {R"({"code":0,"data":{"id":1}})", 0},
      {R"({"code":401,"msg":"unauthorized"})", 401},
      {R"({"code":-3})", -3},
      {R"(  {"code":366001}  )", 366001},
      {R"({"code":0.0})", 0},
      {R"({"data":{}})", -1},
      {R"({"code":"0"})", -1},
      {R"({"code":null})", -1},
      {R"({"code":1.5})", -1},
      {R"({"code":1e12})", -1},
      {R"({"code":-1e12})", -1},
      {R"({"Code":0})", -1},
      {R"({"data":{"code":0}})", -1},
      {R"([{"code":0}])", -1},
      {"0", -1},
      {"", -1},
      {"<html><body>502 Bad Gateway</body></html>", -1},
      {R"({"code":0}<html>)", -1},
      {R"({"code":0)", -1},
      {std::string(R"({"code":0})") + '\0' + "tail", -1},
      {std::string(100000, '[') + std::string(100000, ']'), -1},  // deeper than any reader goes
      {padded, -1},
      {atLimit, 0},
  };
  ASSERT_EQ(atLimit.size(), kMaxServiceAnswer);
  for (const Case& c : cases) EXPECT_EQ(ReadEnvelopeCode(c.answer), c.code) << c.answer.substr(0, 60);
}

TEST(ServiceEnvelopeTest, DataTextOnlyFromADataObject) {
  struct Case {
    const char* answer;
    const char* token;
  };
  const std::vector<Case> cases = {
      {R"({"code":0,"data":{"access_token":"abc"}})", "abc"},
      {R"({"code":0,"data":{"access_token":7}})", ""},
      {R"({"code":0,"data":"access_token"})", ""},
      {R"({"code":0,"access_token":"abc"})", ""},
      {R"({"code":0,"data":{}})", ""},
  };
  for (const Case& c : cases) {
    JsonPtr root = ParseServiceAnswer(c.answer);
    ASSERT_TRUE(root) << c.answer;
    EXPECT_EQ(EnvelopeDataText(root.get(), "access_token"), c.token) << c.answer;
  }
}

TEST(ServiceEnvelopeTest, LoggedAnswersAreCut) {
  EXPECT_EQ(AnswerForLog("short"), "short");
  std::string logged = AnswerForLog(std::string(kMaxLoggedAnswer + 1, 'a'));
  EXPECT_EQ(logged, std::string(kMaxLoggedAnswer, 'a') + "...");
}

}  // namespace
