#pragma once
// A fixture that runs the real kiv-platform program on ephemeral ports with a
// scratch data folder, a small package folder and its own configuration, and
// points the installer's clients at it (product service bases, the CA it
// made). Tests read back what the program stored.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/scratch_fixture.h"

namespace kiv_platform::testing {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The test configuration: product 10527 with two packages and one
// dependent product, a retention offer and an HTTP DNS host; the service
// and HTTP DNS accounts are the installer's deployment values by default.
std::string TestConfigJson();

// Starts `program` with `args`, stdout and stderr into `outputFile`, and the
// environment with `extraEnv` ("NAME=value") added; its PID, -1 when it did
// not start.
pid_t Spawn(std::string program, const std::vector<std::string>& args, const std::string& outputFile,
            std::vector<std::string> extraEnv = {});
// Waits for a started program; its exit code, 128 + the signal when a
// signal ended it, -1 when it is not a child.
int ExitCodeOf(pid_t pid);

// Runs `program` with `args` and `env` ("NAME=value") added to the
// environment; its exit code (-1 when it did not start) and its output.
int RunToExit(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
              std::string* output);

class PlatformProcessTest : public platform::testing::ScratchTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program (again) on ephemeral ports; false when it did not
  // write its ports within 20 s.
  bool StartPlatform();
  // Stops it with SIGTERM; its exit status (0 for a clean stop).
  int StopPlatform();

  // "https://127.0.0.1:<port>" and "http://127.0.0.1:<package port>/packages/".
  std::string Origin(const char* address = "127.0.0.1") const;
  std::string PackageBase() const;
  // The stored lines of a service ("product", "platform", "collector", ...).
  std::vector<JsonPtr> Lines(const std::string& service) const;
  // The stored lines whose path is `path`.
  std::vector<JsonPtr> LinesAt(const std::string& service, const std::string& path) const;
  std::string ReadHostFile(const std::string& path) const;

  std::string data_;       // the data folder (host path)
  std::string folder_;     // the package folder
  std::string config_;     // the configuration file
  std::string package32_;  // bytes of inkwell_setup_x86.exe
  std::string package64_;
  int port_ = 0;
  int packagePort_ = 0;
  pid_t pid_ = -1;
  std::string savedCaFile_;
};

// A member of a JSON object as text (empty when missing or not a string).
std::string TextAt(const cJSON* object, const char* path);

}  // namespace kiv_platform::testing
