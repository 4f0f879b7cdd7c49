// Product service answers as a hostile or broken service sends them: the
// envelope reader never crashes, reads a code only from a whole JSON object
// of bounded size, and what it takes from the answer (a data text, a bearer
// token, a log excerpt) is bounded by the answer itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/service_envelope.h"
#include "service/service_token.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  const int code = ReadEnvelopeCode(answer);
  JsonPtr parsed = ParseServiceAnswer(answer);
  if (!parsed && code != -1) abort();
  if (parsed && (size > kMaxServiceAnswer || EnvelopeCodeOf(parsed.get()) != code)) abort();
  if (parsed) {
    if (EnvelopeDataText(parsed.get(), "access_token").size() > size) abort();
    const std::string token = PlainTokenOf(parsed.get());
    if (token.size() > size || token.find_first_of("\r\n \"") != std::string::npos) abort();
  }
  const std::string excerpt = AnswerForLog(answer);
  if (excerpt.size() > kMaxLoggedAnswer + 3) abort();
  return 0;
}
