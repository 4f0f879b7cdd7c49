#pragma once
// The product service's answer envelope: {"code": n, "msg": text, "data":
// object}. Code 0 is success; the other codes kiv-platform answers with are
// named here.
#include <cjson/cJSON.h>

#include <string>

namespace kiv_platform {

inline constexpr int kCodeOk = 0;
inline constexpr int kCodeBadRequest = 400;
inline constexpr int kCodeUnauthorized = 401;
inline constexpr int kCodeNotFound = 404;
inline constexpr int kCodeTooLarge = 413;
// The retention gift was already given to that address.
inline constexpr int kCodeAlreadyReceived = 366001;

// The envelope's text; takes ownership of `data` (nullptr: an empty object).
std::string EnvelopeText(int code, const std::string& msg, cJSON* data = nullptr);

}  // namespace kiv_platform
