#include "tools/kiv_install/platform_redirect.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/http_dns.h"
#include "engine/http_request.h"
#include "service/service_hosts.h"
#include "system/text_convert.h"
#include "telemetry/analytics_setup.h"
#include "telemetry/track_id.h"

namespace {

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The service port from ports.json; 0 when there is none.
int ServicePort(const std::string& dataFolder) {
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> ports(cJSON_Parse(ReadHostFile(dataFolder + "/ports.json").c_str()),
                                                        cJSON_Delete);
  const cJSON* port = cJSON_GetObjectItemCaseSensitive(ports.get(), "port");
  return cJSON_IsNumber(port) && port->valueint > 0 && port->valueint < 65536 ? port->valueint : 0;
}

}  // namespace

PlatformRedirect RedirectToPlatformFromEnvironment() {
  PlatformRedirect redirect;
  const char* data = std::getenv("KIV_INSTALL_PLATFORM_DATA");
  if (data == nullptr || *data == '\0') return redirect;
  redirect.active = true;
  const std::string folder = data;
  const int port = ServicePort(folder);
  if (port == 0) {
    redirect.error = folder + "/ports.json names no port";
    return redirect;
  }
  const std::string suffix = ":" + std::to_string(port);
  // By name rather than address: libcurl's Schannel backend (the Windows
  // build) matches a CA file's server certificate against DNS names only.
  redirect.origin = "https://localhost" + suffix;
  redirect.serverHost = redirect.origin + "/platform/";
  SetServiceBases({redirect.origin, "https://127.0.0.1" + suffix});
  SetProductWebOrigin(Utf8ToWide(redirect.origin));
  ns_VYN::SetHttpDnsEndpoints(Utf8ToWide(redirect.origin + "/httpdns"),
                              Utf8ToWide("https://127.0.0.2" + suffix + "/httpdns-fallback"));
  ns_VYN::SetServiceCaFile(folder + "/ca.pem");
  SetCollectorOrigins({redirect.origin, "https://127.0.0.2" + suffix});
  redirect.ok = true;
  return redirect;
}
