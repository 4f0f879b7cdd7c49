#include "tools/kiv_platform/platform_process_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/http_request.h"
#include "service/service_hosts.h"

extern char** environ;

namespace kiv_platform::testing {
namespace {

namespace fs = std::filesystem;

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes without CR or LF (the request function drops CR LF pairs from
// answers) that differ from position to position.
std::string PackageBytes(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + (i * 7 + seed + i / 26) % 26);
  return bytes;
}

}  // namespace

pid_t Spawn(std::string program, const std::vector<std::string>& args, const std::string& outputFile,
            std::vector<std::string> extraEnv) {
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // A name set here replaces the test's own value (the test runs on a
  // simulated machine of its own, named in the environment too).
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& extra) {
      return entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
    });
    if (!replaced) envp.push_back(*e);
  }
  for (std::string& e : extraEnv) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int ExitCodeOf(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string TestConfigJson() {
  return R"({
  "product_id": "10527", "app_id": "inkwell_setup", "channel": "demo",
  "runtime": {"name": "Tarnwick Inkwell", "version": "4.2.0.17", "process_name": "Inkwell.exe",
              "banner_url": "https://127.0.0.1/web/banner?a=1&b=2"},
  "packages": {"download_url": "inkwell_setup_x86.exe", "download_url_x64": "inkwell_setup_x64.exe"},
  "bind": [{"ProductID": "10819", "ProductName": "Tarnwick Mosswell", "ForceInstall": "false",
            "packages": {"Url_Down": "inkwell_setup_x86.exe", "Url_Downx64": "missing_x64.exe"}}],
  "retention": {"id": 123, "type": 2, "title": "A free month", "content": "Leave your address."},
  "httpdns": {"hosts": {"packages.tarnwick.test": ["127.0.0.1", "127.0.0.2"]}}
})";
}

int RunToExit(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
              std::string* output) {
  std::string file = (fs::temp_directory_path() / ("kiv-platform-out-" + std::to_string(getpid()))).string();
  pid_t pid = Spawn(program, args, file, env);
  if (pid < 0) return -1;
  int code = ExitCodeOf(pid);
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  *output = text.str();
  fs::remove(file);
  return code;
}

std::string TextAt(const cJSON* object, const char* path) {
  const cJSON* item = object;
  std::stringstream steps(path);
  std::string step;
  while (item != nullptr && std::getline(steps, step, '.')) item = cJSON_GetObjectItemCaseSensitive(item, step.c_str());
  return cJSON_IsString(item) ? item->valuestring : std::string();
}

void PlatformProcessTest::SetUp() {
  ScratchTest::SetUp();
  savedCaFile_ = ns_VYN::ServiceCaFile();
  static int count = 0;
  fs::path root =
      fs::temp_directory_path() / ("kiv-platform-test-" + std::to_string(getpid()) + "-" + std::to_string(++count));
  fs::remove_all(root);
  fs::create_directories(root / "packages");
  data_ = (root / "data").string();
  folder_ = (root / "packages").string();
  config_ = (root / "platform.json").string();
  WriteHostFile(config_, TestConfigJson());
  package32_ = PackageBytes(100000, 1);
  package64_ = PackageBytes(54321, 5);
  WriteHostFile(folder_ + "/inkwell_setup_x86.exe", package32_);
  WriteHostFile(folder_ + "/inkwell_setup_x64.exe", package64_);
  ASSERT_TRUE(StartPlatform());
}

void PlatformProcessTest::TearDown() {
  if (pid_ > 0) {
    EXPECT_EQ(StopPlatform(), 0);
  }
  ResetServiceBases();
  ns_VYN::SetServiceCaFile(savedCaFile_);
  fs::remove_all(fs::path(data_).parent_path());
  ScratchTest::TearDown();
}

bool PlatformProcessTest::StartPlatform() {
  pid_ = Spawn(KIV_PLATFORM_PROGRAM,
               {"--data", data_, "--folder", folder_, "--config", config_, "--port", "0", "--package-port", "0",
                "--bind", "127.0.0.1,127.0.0.2"},
               data_ + ".out");
  if (pid_ < 0) return false;
  for (int i = 0; i < 200; ++i) {
    JsonPtr ports(cJSON_Parse(ReadHostFile(data_ + "/ports.json").c_str()), cJSON_Delete);
    const cJSON* port = cJSON_GetObjectItemCaseSensitive(ports.get(), "port");
    const cJSON* packagePort = cJSON_GetObjectItemCaseSensitive(ports.get(), "package_port");
    if (cJSON_IsNumber(port) && cJSON_IsNumber(packagePort)) {
      port_ = port->valueint;
      packagePort_ = packagePort->valueint;
      SetServiceBases({Origin(), "https://localhost:" + std::to_string(port_)});
      ns_VYN::SetServiceCaFile(data_ + "/ca.pem");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ADD_FAILURE() << "kiv-platform did not start: " << ReadHostFile(data_ + ".out");
  return false;
}

int PlatformProcessTest::StopPlatform() {
  kill(pid_, SIGTERM);
  int code = ExitCodeOf(pid_);
  pid_ = -1;
  return code;
}

std::string PlatformProcessTest::Origin(const char* address) const {
  return std::string("https://") + address + ":" + std::to_string(port_);
}

std::string PlatformProcessTest::PackageBase() const {
  return "http://127.0.0.1:" + std::to_string(packagePort_) + "/packages/";
}

std::string PlatformProcessTest::ReadHostFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<JsonPtr> PlatformProcessTest::Lines(const std::string& service) const {
  std::vector<JsonPtr> lines;
  std::istringstream text(ReadHostFile(data_ + "/received/" + service + ".jsonl"));
  std::string line;
  while (std::getline(text, line)) {
    JsonPtr json(cJSON_Parse(line.c_str()), cJSON_Delete);
    EXPECT_TRUE(json) << "not JSON: " << line;
    if (json) lines.push_back(std::move(json));
  }
  return lines;
}

std::vector<JsonPtr> PlatformProcessTest::LinesAt(const std::string& service, const std::string& path) const {
  std::vector<JsonPtr> matching;
  for (JsonPtr& line : Lines(service)) {
    if (TextAt(line.get(), "path") == path) matching.push_back(std::move(line));
  }
  return matching;
}

}  // namespace kiv_platform::testing
