#include "tools/kiv_platform/platform_config.h"

#include <cjson/cJSON.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/http_dns.h"
#include "system/deployment.h"

namespace kiv_platform {
namespace {

struct JsonFree {
  void operator()(cJSON* json) const { cJSON_Delete(json); }
};

std::string TextOf(const cJSON* parent, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(parent, name);
  return cJSON_IsString(item) ? item->valuestring : std::string();
}

std::string TextOr(const cJSON* parent, const char* name, const std::string& fallback) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(parent, name);
  return cJSON_IsString(item) ? item->valuestring : fallback;
}

// The string members of an object in document order; false when one is not
// a string.
bool TextMembers(const cJSON* object, std::vector<std::pair<std::string, std::string>>* members) {
  if (object == nullptr) return true;
  if (!cJSON_IsObject(object)) return false;
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, object) {
    if (!cJSON_IsString(item)) return false;
    members->emplace_back(item->string, item->valuestring);
  }
  return true;
}

bool PackageRefs(const cJSON* object, std::vector<PackageRef>* refs) {
  std::vector<std::pair<std::string, std::string>> members;
  if (!TextMembers(object, &members)) return false;
  for (auto& [element, file] : members) {
    if (file.empty() || file.find('/') != std::string::npos || file[0] == '.') return false;
    refs->push_back({element, file});
  }
  return true;
}

bool ReadBind(const cJSON* list, std::vector<BindProduct>* bind) {
  if (list == nullptr) return true;
  if (!cJSON_IsArray(list)) return false;
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, list) {
    if (!cJSON_IsObject(item)) return false;
    BindProduct product;
    const cJSON* member = nullptr;
    cJSON_ArrayForEach(member, item) {
      if (std::string(member->string) == "packages") {
        if (!PackageRefs(member, &product.packages)) return false;
      } else if (cJSON_IsString(member)) {
        product.elements.emplace_back(member->string, member->valuestring);
      } else {
        return false;
      }
    }
    bind->push_back(std::move(product));
  }
  return true;
}

bool ReadHttpDns(const cJSON* object, HttpDnsAccount* account) {
  account->accountId = TextOr(object, "account_id", ns_VYN::RestoreAccountValue(deployment::kHttpDnsAccountId));
  account->accessKeyId = TextOr(object, "access_key_id", ns_VYN::RestoreAccountValue(deployment::kHttpDnsAccessKeyId));
  account->secret = TextOr(object, "secret", ns_VYN::RestoreAccountValue(deployment::kHttpDnsSecret));
  if (object == nullptr) return true;
  const cJSON* skew = cJSON_GetObjectItemCaseSensitive(object, "max_clock_skew");
  if (cJSON_IsNumber(skew)) account->maxClockSkew = static_cast<int64_t>(skew->valuedouble);
  const cJSON* hosts = cJSON_GetObjectItemCaseSensitive(object, "hosts");
  const cJSON* host = nullptr;
  cJSON_ArrayForEach(host, hosts) {
    if (!cJSON_IsArray(host)) return false;
    std::vector<std::string>& addresses = account->hosts[host->string];
    const cJSON* address = nullptr;
    cJSON_ArrayForEach(address, host) {
      if (!cJSON_IsString(address)) return false;
      addresses.push_back(address->valuestring);
    }
  }
  return true;
}

void ReadRetention(const cJSON* object, RetentionOffer* offer) {
  const cJSON* id = cJSON_GetObjectItemCaseSensitive(object, "id");
  const cJSON* type = cJSON_GetObjectItemCaseSensitive(object, "type");
  if (cJSON_IsNumber(id)) offer->id = static_cast<int64_t>(id->valuedouble);
  if (cJSON_IsNumber(type)) offer->type = type->valueint;
  offer->title = TextOf(object, "title");
  offer->content = TextOf(object, "content");
}

// "package_host": {"unavailable_first": N, "bytes_per_second": N}; negative
// numbers read as 0.
void ReadPackageHost(const cJSON* object, PackageHostSettings* host) {
  const cJSON* unavailable = cJSON_GetObjectItemCaseSensitive(object, "unavailable_first");
  const cJSON* rate = cJSON_GetObjectItemCaseSensitive(object, "bytes_per_second");
  if (cJSON_IsNumber(unavailable) && unavailable->valuedouble > 0) host->unavailableFirst = unavailable->valueint;
  if (cJSON_IsNumber(rate) && rate->valuedouble > 0) host->bytesPerSecond = static_cast<int64_t>(rate->valuedouble);
}

}  // namespace

bool ParsePlatformConfig(const std::string& json, PlatformConfig* config, std::string* error) {
  std::unique_ptr<cJSON, JsonFree> root(cJSON_ParseWithLength(json.data(), json.size()));
  if (!cJSON_IsObject(root.get())) {
    *error = "the configuration is not a JSON object";
    return false;
  }
  const cJSON* r = root.get();
  config->productId = TextOf(r, "product_id");
  config->appId = TextOf(r, "app_id");
  config->channel = TextOf(r, "channel");
  // The installer's own account values unless the configuration names others.
  const cJSON* service = cJSON_GetObjectItemCaseSensitive(r, "service");
  config->appKey = TextOr(service, "app_key", deployment::kAppKey);
  config->appSecret = TextOr(service, "app_secret", deployment::kAppSecret);
  ReadRetention(cJSON_GetObjectItemCaseSensitive(r, "retention"), &config->retention);
  ReadPackageHost(cJSON_GetObjectItemCaseSensitive(r, "package_host"), &config->packageHost);
  struct Step {
    bool ok;
    const char* what;
  };
  const Step steps[] = {
      {TextMembers(cJSON_GetObjectItemCaseSensitive(r, "runtime"), &config->runtime), "runtime"},
      {PackageRefs(cJSON_GetObjectItemCaseSensitive(r, "packages"), &config->packages), "packages"},
      {ReadBind(cJSON_GetObjectItemCaseSensitive(r, "bind"), &config->bind), "bind"},
      {ReadHttpDns(cJSON_GetObjectItemCaseSensitive(r, "httpdns"), &config->httpDns), "httpdns"},
  };
  for (const Step& step : steps) {
    if (!step.ok) {
      *error = std::string("the member \"") + step.what + "\" is not of the expected shape";
      return false;
    }
  }
  if (config->productId.empty() || config->appKey.empty() || config->appSecret.empty()) {
    *error = "product_id, service.app_key and service.app_secret are needed";
    return false;
  }
  return true;
}

bool LoadPlatformConfig(const std::string& path, PlatformConfig* config, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "can not read " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParsePlatformConfig(text.str(), config, error);
}

}  // namespace kiv_platform
