// kiv-soak [--seed N] [--runs N] [--time-limit SECONDS] [--parallel N]
//          [--hang-bound SECONDS]
// The fault soak: downloads through the engine against a package host that
// meets each with a fault drawn from the seed (see soak_plan.h), on a
// simulated machine of its own. Prints a line per download and a summary;
// exits 1 when a target is missed, 64 for a wrong command line.
// kiv-soak --serve --seed N --runs N --time-limit SECONDS is the package host
// that the soak starts beside itself.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "platform/sim_control.h"
#include "platform/testing/machine_fixture.h"
#include "tools/kiv_soak/soak_driver.h"
#include "tools/kiv_soak/soak_host.h"
#include "tools/kiv_soak/soak_host_process.h"
#include "tools/kiv_soak/soak_plan.h"

namespace {

constexpr int kUsageError = 64;

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// "--name value" pairs and "--serve"; false on anything else.
bool ParseArguments(int argc, char** argv, std::map<std::string, std::string>* values, bool* serve) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--serve") {
      *serve = true;
    } else if (name.rfind("--", 0) == 0 && i + 1 < argc) {
      (*values)[name.substr(2)] = argv[++i];
    } else {
      return false;
    }
  }
  for (const auto& [name, value] : *values) {
    bool known = name == "seed" || name == "runs" || name == "time-limit" || name == "parallel" || name == "hang-bound";
    if (!known || value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return false;
  }
  return true;
}

int Serve(const kiv_soak::SoakOptions& options) {
  kiv_soak::SoakHost host;
  std::string error;
  if (!host.Start(kiv_soak::MakeSoakPlan(options.seed, options.runs), &error)) {
    std::fprintf(stderr, "kiv-soak: %s\n", error.c_str());
    return 1;
  }
  std::fputs(kiv_soak::PortLine(host.Port()).c_str(), stdout);
  std::fflush(stdout);
  std::this_thread::sleep_for(options.timeLimit);  // the soak stops it sooner
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> values;
  bool serve = false;
  if (!ParseArguments(argc, argv, &values, &serve)) {
    std::fprintf(stderr,
                 "usage: kiv-soak [--seed N] [--runs N] [--time-limit SECONDS] [--parallel N] [--hang-bound SECONDS]\n");
    return kUsageError;
  }
  kiv_soak::SoakOptions options;
  options.seed = values.count("seed") ? std::stoull(values["seed"]) : std::random_device()();
  if (values.count("runs")) options.runs = std::stoi(values["runs"]);
  if (values.count("time-limit")) options.timeLimit = std::chrono::seconds(std::stoi(values["time-limit"]));
  if (values.count("parallel")) options.parallel = std::max(1, std::stoi(values["parallel"]));
  if (values.count("hang-bound")) options.hangBound = std::chrono::seconds(std::stoi(values["hang-bound"]));
  if (serve) return Serve(options);

  const std::string work = platform::testing::MakeTempHostFolder("kiv-soak-");
  std::string error;
  if (work.empty() || !platform::sim::UseMachine(kiv_soak::HostsProfile(kiv_soak::MakeSoakPlan(options.seed, options.runs)), work + "/machine", &error)) {
    std::fprintf(stderr, "kiv-soak: no machine for the soak: %s\n", error.c_str());
    return 1;
  }
  options.hostProgram = argv[0];
  options.workFolder = work;
  options.saveFolder = L"C:\\soak\\";
  Say("kiv-soak --seed " + std::to_string(options.seed) + " --runs " + std::to_string(options.runs) +
      " --time-limit " + std::to_string(options.timeLimit.count()) + " --parallel " + std::to_string(options.parallel) +
      " --hang-bound " + std::to_string(options.hangBound.count()));
  const kiv_soak::SoakReport report = kiv_soak::RunSoak(options, Say);
  for (const std::string& line : report.Summary()) Say(line);
  platform::testing::RemoveHostTree(work);
  return report.TargetsMet() ? 0 : 1;
}
