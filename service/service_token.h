#pragma once
// The client-credentials token of the product service. There is no token
// cache: every operation that needs a token fetches a new one.
#include <cjson/cJSON.h>

#include <string>

// {"grant_type":"client_credentials","app_secret":"<secret>"}, exactly.
std::string ClientCredentialsBody();

// data.access_token of a parsed token answer when it is a plain bearer token
// (IsPlainToken); empty otherwise (a token of another form is logged).
std::string PlainTokenOf(const cJSON* answer);

// Asks "/v3/user/client/token" (with host fallback) and returns the answer's
// data.access_token; empty when the code is not 0, the member is missing, or
// the token is not of the plain bearer form (IsPlainToken), so that nothing
// the service sends can add header lines to later requests.
std::string GetServiceToken(const std::string& productId, const std::string& clientSign,
                            const std::string& productVersion);
