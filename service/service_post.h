#pragma once
// Requests to the product service with host fallback: each call goes to the
// primary host first and, when that answer's envelope code is not 0 (no
// answer, an answer that is not an envelope, or an error of the service),
// once more to the fallback host, whose answer is the result whatever it
// holds. No delay, no further retry, and no memory of which host answered.
#include <functional>
#include <string>
#include <vector>

// One attempt: sends the request to `url` (UTF-8) and returns the answer.
using ServiceAttempt = std::function<std::string(const std::string& url)>;

// Runs `attempt` with primary base + `path`, then, when needed, with fallback
// base + `path`; `logSwitch` logs the switch at WARN.
std::string SendWithHostFallback(const std::string& path, const ServiceAttempt& attempt, bool logSwitch);

// POST of `body` with `headers` (complete lines), HTTP/1.0, no header
// capture; the answer text. The Json form logs the host switch.
std::string ServicePostQuiet(const std::string& path, const std::vector<std::string>& headers, const std::string& body);
std::string ServicePostJson(const std::string& path, const std::vector<std::string>& headers, const std::string& body);
