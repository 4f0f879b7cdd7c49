// kiv-platform: every service the installer calls, on loopback, from a
// folder of packages and a small configuration. See platform_options.h for
// the command line; what it received is kept under <data>/received/ and
// shown at https://<first bind address>:<port>/.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tools/kiv_platform/certificate_maker.h"
#include "tools/kiv_platform/platform_options.h"
#include "tools/kiv_platform/platform_routes.h"
#include "tools/kiv_platform/request_line.h"

namespace {

using kiv_platform::PlatformContext;
using kiv_platform::PlatformOptions;

std::atomic<bool> stopAsked{false};

void AskStop(int) { stopAsked = true; }

// Bound request sizes: an upload of 16 MiB with its multipart framing.
constexpr size_t kMaxPayload = kiv_platform::kMaxUploadBody + (64u << 10);

// cpp-httplib listens with a backlog of 5 (fixed in Debian's built
// library): the two dozen connections a download opens at once overflow
// it, and the handshakes dropped are tried again only a second later. Each
// server's socket is noted as it is made and, once bound, listened on again
// with the system's bound (Linux takes a new backlog so).
std::map<const httplib::Server*, socket_t> listenSockets;

void NoteListenSocket(httplib::Server& server) {
  server.set_socket_options([&server](socket_t socket) {
    httplib::default_socket_options(socket);
    listenSockets[&server] = socket;
  });
}

void WidenBacklog(const httplib::Server& server) {
  auto noted = listenSockets.find(&server);
  if (noted != listenSockets.end()) ::listen(noted->second, SOMAXCONN);
}

void Harden(httplib::Server& server, PlatformContext& context) {
  NoteListenSocket(server);
  server.set_payload_max_length(kMaxPayload);
  server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    response.status = 500;
    response.set_content("internal error\n", "text/plain");
  });
  // Requests refused before (or without) a handler, such as a body over the
  // size bound, are kept too.
  server.set_error_handler([&context](const httplib::Request& request, httplib::Response& response) {
    cJSON* line = kiv_platform::RequestLine(request, std::string());
    cJSON_AddNumberToObject(line, "status", response.status);
    context.store.Append("refused", line);
  });
}

// Binds one server per address on `port` (0: the first address picks an
// ephemeral port and the others take the same); the port, or -1.
using Servers = std::vector<std::unique_ptr<httplib::Server>>;

// A TLS service and a package host for each of `count` addresses, in place
// of any made before; false when the TLS files do not load.
bool MakeServers(PlatformContext& context, const kiv_platform::TlsFiles& tls, size_t count, Servers* services,
                 Servers* packages) {
  services->clear();
  packages->clear();
  for (size_t i = 0; i < count; ++i) {
    auto service = std::make_unique<httplib::SSLServer>(tls.serverCert.c_str(), tls.serverKey.c_str());
    if (!service->is_valid()) return false;
    Harden(*service, context);
    kiv_platform::AddPlatformRoutes(*service, context);
    kiv_platform::AddProductRoutes(*service, context);
    kiv_platform::AddCollectorRoutes(*service, context);
    kiv_platform::AddHttpDnsRoutes(*service, context);
    kiv_platform::AddPageRoutes(*service, context);
    services->push_back(std::move(service));
    auto package = std::make_unique<httplib::Server>();
    Harden(*package, context);
    kiv_platform::AddStaticRuntimeRoute(*package, context);
    kiv_platform::AddPackageRoutes(*package, context);
    packages->push_back(std::move(package));
  }
  return true;
}

constexpr int kBindAttempts = 5;

int BindAll(const Servers& servers, const std::vector<std::string>& addresses,
            int port) {
  for (size_t i = 0; i < servers.size(); ++i) {
    if (port == 0) {
      port = servers[i]->bind_to_any_port(addresses[i]);
      if (port <= 0) return -1;
    } else if (!servers[i]->bind_to_port(addresses[i], port)) {
      return -1;
    }
    WidenBacklog(*servers[i]);
  }
  return port;
}

bool WritePorts(const PlatformOptions& options, int port, int packagePort) {
  std::string path = options.data + "/ports.json";
  std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "{\"port\":" << port << ",\"package_port\":" << packagePort << ",\"pid\":" << getpid() << ",\"ca\":\""
        << options.data << "/ca.pem\"}\n";
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "kiv-platform: %s\n", message.c_str());
  return 1;
}

std::vector<std::string> CertificateAddresses(const std::vector<std::string>& bind) {
  std::vector<std::string> addresses = {"127.0.0.1", "127.0.0.2"};
  for (const std::string& address : bind) {
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
  }
  return addresses;
}

}  // namespace

int main(int argc, char** argv) {
  PlatformOptions options;
  options.data = KIV_PLATFORM_DATA;
  options.folder = KIV_PLATFORM_PACKAGES;
  options.config = KIV_PLATFORM_CONFIG;
  std::string error;
  if (!kiv_platform::ParsePlatformOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    return Fail(error +
                "\nusage: kiv-platform [--data DIR] [--folder PACKAGE_FOLDER] [--config FILE] [--port N] "
                "[--package-port N] [--bind 127.0.0.1,127.0.0.2]");
  }
  kiv_platform::PlatformConfig config;
  if (!kiv_platform::LoadPlatformConfig(options.config, &config, &error)) return Fail(error);
  std::error_code fsError;
  std::filesystem::create_directories(options.data, fsError);
  std::filesystem::remove(options.data + "/ports.json", fsError);
  kiv_platform::TlsFiles tls;
  if (!kiv_platform::EnsureTlsFiles(options.data, CertificateAddresses(options.bind), &tls, &error)) return Fail(error);

  PlatformContext context(std::move(config), options.data, options.folder);
  if (!context.store.Open()) return Fail("can not make the folders of " + options.data);
  Servers services, packages;
  int port = -1, packagePort = -1;
  // A free port of the first address may be taken on the next one: with
  // ports left to the system, new servers try another (the failed ones keep
  // their sockets until the end, which a few attempts can afford).
  const bool anyPort = options.port == 0 || options.packagePort == 0;
  for (int attempt = 0; attempt < (anyPort ? kBindAttempts : 1) && (port < 0 || packagePort < 0); ++attempt) {
    if (!MakeServers(context, tls, options.bind.size(), &services, &packages)) {
      return Fail("the TLS files of " + options.data + " do not load");
    }
    port = BindAll(services, options.bind, options.port);
    packagePort = BindAll(packages, options.bind, options.packagePort);
  }
  if (port < 0 || packagePort < 0) return Fail("can not bind the ports (are they taken?)");
  context.packageBase = "http://" + options.bind[0] + ":" + std::to_string(packagePort) + kiv_platform::kPackagePath;

  std::signal(SIGINT, AskStop);
  std::signal(SIGTERM, AskStop);
  std::vector<std::thread> threads;
  for (auto* list : {&services, &packages}) {
    for (auto& server : *list) threads.emplace_back([&server] { server->listen_after_bind(); });
  }
  if (!WritePorts(options, port, packagePort)) return Fail("can not write " + options.data + "/ports.json");
  std::printf("kiv-platform: https://%s:%d/ (what it received), packages on %s, CA %s\n", options.bind[0].c_str(), port,
              context.packageBase.c_str(), tls.caCert.c_str());
  std::fflush(stdout);
  while (!stopAsked) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (auto* list : {&services, &packages}) {
    for (auto& server : *list) server->stop();
  }
  for (std::thread& thread : threads) thread.join();
  std::filesystem::remove(options.data + "/ports.json", fsError);
  return 0;
}
