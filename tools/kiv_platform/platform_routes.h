#pragma once
// The routes of kiv-platform, one function per service. Each adds its
// handlers to a server; several servers (one per bind address) get the same
// routes over the same context.
#include <httplib.h>

#include "tools/kiv_platform/platform_context.h"

namespace kiv_platform {

// The platform service under "/platform/": the runtime configuration answer
// and the run statistics report; the product web tracking id at
// "/api/v1/prodweb/trk"; small pages under "/web/".
void AddPlatformRoutes(httplib::Server& server, PlatformContext& context);
// The product service: token, product series, log upload, white list, log
// report, ticket upload, support ticket, retention query and apply.
void AddProductRoutes(httplib::Server& server, PlatformContext& context);
// The analytics collector at "/collect".
void AddCollectorRoutes(httplib::Server& server, PlatformContext& context);
// The HTTP DNS endpoints "/httpdns/resolve" and "/httpdns-fallback/resolve".
void AddHttpDnsRoutes(httplib::Server& server, PlatformContext& context);
// The read-only page of what was received, at "/".
void AddPageRoutes(httplib::Server& server, PlatformContext& context);
// The package host (plain HTTP): the folder's files with byte ranges under
// "/packages/".
void AddPackageRoutes(httplib::Server& server, PlatformContext& context);
// The static runtime configuration file beside the packages,
// "/packages/xml/<AppID>_<Channel>.xml" (when the configuration names both).
void AddStaticRuntimeRoute(httplib::Server& server, PlatformContext& context);

}  // namespace kiv_platform
