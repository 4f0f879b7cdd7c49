#pragma once
// JSON text pieces for request bodies that are written as text.
#include <cjson/cJSON.h>

#include <string>

// `text` as a quoted JSON string, with quotes, backslashes and control
// characters escaped, so a value can never end its member early.
std::string JsonString(const std::string& text);

// `json` printed without formatting; empty when it can not be printed.
std::string PrintedJson(const cJSON* json);
