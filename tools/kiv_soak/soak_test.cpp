// A short fault soak: twenty downloads, each meeting a fault, must each end
// with the right file or a failure status, in time, within the threads the
// engine may hold.
#include <gtest/gtest.h>

#include <set>

#include "platform/testing/machine_fixture.h"
#include "tools/kiv_soak/soak_driver.h"
#include "tools/kiv_soak/soak_plan.h"

namespace kiv_soak {
namespace {

constexpr int kRuns = 20;
// A seed whose first twenty runs meet every kind of fault (a range ignored
// with no MD5 to catch a misplaced body, a different file the vote leaves
// out), one of them with a large package.
constexpr uint64_t kSeed = 205;

class SoakTest : public platform::testing::SimMachineTest {};

TEST_F(SoakTest, ShortSoakAcceptsNoCorruptFileAndNeverHangs) {
  const std::vector<SoakRun> plan = MakeSoakPlan(kSeed, kRuns);
  std::set<SoakFault> kinds;
  for (const SoakRun& run : plan) kinds.insert(run.fault);
  ASSERT_EQ(kinds.size(), size_t(kFaultKinds)) << "the seed no longer draws every fault";
  USE_PROFILE(HostsProfile(plan));

  SoakOptions options;
  options.seed = kSeed;
  options.runs = kRuns;
  options.timeLimit = std::chrono::seconds(60);
  options.hangBound = std::chrono::seconds(40);
  options.hostProgram = KIV_SOAK_PROGRAM;
  options.workFolder = Sandbox();
  options.saveFolder = Scratch();
  std::string lines;
  const SoakReport report = RunSoak(options, [&](const std::string& line) { lines += line + "\n"; });
  for (const std::string& line : report.Summary()) lines += line + "\n";

  EXPECT_EQ(report.finished, kRuns) << lines;
  EXPECT_EQ(report.corruptAccepted, 0) << lines;
  EXPECT_EQ(report.hangs, 0) << lines;
  EXPECT_EQ(report.failedLeavingFile, 0) << lines;
  EXPECT_EQ(report.unrecovered, 0) << lines;
  EXPECT_LE(report.mostThreads, report.threadBound) << lines;
}

}  // namespace
}  // namespace kiv_soak
