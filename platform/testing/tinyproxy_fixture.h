#pragma once
// Real tinyproxy for tests: an HTTP proxy (CONNECT tunnels included) started
// as a child process from a generated configuration in a temporary folder,
// listening on an ephemeral port of 127.0.0.1. It logs every request it
// forwards, which Requests() reads back to prove that traffic went through
// it. Optionally it asks its clients for a user name and password (407).
// Stopped by its PID; the folder is removed.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing {

class TinyProxy {
 public:
  struct Options {
    std::string basicAuthUser;  // with a password: clients must authenticate (407 otherwise)
    std::string basicAuthPassword;
  };

  TinyProxy();
  explicit TinyProxy(Options options);
  ~TinyProxy();
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  // False (with tinyproxy's complaint in *error) when it does not come up.
  bool Start(std::string* error = nullptr);
  void Stop();

  uint16_t Port() const { return port_; }
  // "127.0.0.1:<port>".
  std::string Address() const;
  // Every request it received, in order, as "METHOD target" ("GET
  // http://127.0.0.1:8080/file", "CONNECT localhost:18443").
  std::vector<std::string> Requests() const;

 private:
  bool WriteConfig(std::string* error);
  bool WaitUntilListening();

  Options options_;
  std::string folder_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace platform::testing
