#include "platform/testing/tinyproxy_fixture.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/testing/child_process.h"
#include "platform/testing/loopback_socket.h"
#include "platform/testing/machine_fixture.h"

namespace platform::testing {
namespace {

constexpr int kStartTries = 5;
constexpr auto kStartLimit = std::chrono::seconds(5);
constexpr auto kStopLimit = std::chrono::seconds(3);
constexpr char kAddress[] = "127.0.0.1";

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TinyProxy::TinyProxy() : TinyProxy(Options()) {}

TinyProxy::TinyProxy(Options options) : options_(std::move(options)) { folder_ = MakeTempHostFolder("kiv-tinyproxy-"); }

TinyProxy::~TinyProxy() {
  Stop();
  RemoveHostTree(folder_);
}

std::string TinyProxy::Address() const { return std::string(kAddress) + ":" + std::to_string(port_); }

bool TinyProxy::WriteConfig(std::string* error) {
  std::ofstream c(folder_ + "/tinyproxy.conf", std::ios::trunc);
  c << "Port " << port_ << "\nListen " << kAddress << "\nTimeout 30\nMaxClients 64\nAllow " << kAddress << "\n"
    << "LogFile \"" << folder_ << "/tinyproxy.log\"\nLogLevel Connect\n";
  if (!options_.basicAuthUser.empty())
    c << "BasicAuth " << options_.basicAuthUser << " " << options_.basicAuthPassword << "\n";
  if (c.flush()) return true;
  if (error) *error = "cannot write " + folder_ + "/tinyproxy.conf";
  return false;
}

bool TinyProxy::WaitUntilListening() {
  const auto until = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < until) {
    if (ChildEnded(pid_)) {
      pid_ = -1;
      return false;
    }
    if (Accepts(kAddress, port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  return false;
}

bool TinyProxy::Start(std::string* error) {
  for (int attempt = 0; attempt < kStartTries; ++attempt) {
    port_ = FreePort(kAddress);
    if (!WriteConfig(error)) return false;
    // -d: in the foreground, so that its PID is the one to stop.
    pid_ = SpawnWithOutput({"tinyproxy", "-d", "-c", folder_ + "/tinyproxy.conf"}, folder_ + "/stderr.log");
    if (pid_ <= 0) {
      if (error) *error = "cannot start tinyproxy (is tinyproxy-bin installed? scripts/deps.sh)";
      return false;
    }
    if (WaitUntilListening()) return true;
  }
  if (error) *error = "tinyproxy did not come up: " + ReadWhole(folder_ + "/stderr.log");
  return false;
}

void TinyProxy::Stop() { StopChild(&pid_, kStopLimit); }

std::vector<std::string> TinyProxy::Requests() const {
  static const std::string kMarker = "]: Request (file descriptor ";
  std::vector<std::string> requests;
  std::istringstream in(ReadWhole(folder_ + "/tinyproxy.log"));
  for (std::string line; std::getline(in, line);) {
    const size_t marker = line.find(kMarker);
    if (marker == std::string::npos) continue;
    const size_t start = line.find("): ", marker);
    if (start == std::string::npos) continue;
    std::string request = line.substr(start + 3);
    request = request.substr(0, request.rfind(" HTTP/"));
    requests.push_back(request);
  }
  return requests;
}

}  // namespace platform::testing
