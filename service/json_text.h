#pragma once
// JSON text pieces for request bodies that are written as text.
#include <cjson/cJSON.h>

#include <string>

#include "system/json_string.h"

// `json` printed without formatting; empty when it can not be printed.
std::string PrintedJson(const cJSON* json);
