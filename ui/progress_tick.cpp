#include "ui/progress_tick.h"

#include <algorithm>

namespace {

constexpr int kInstallPhaseStart = 69;  // download percentages from here on start the simulation
constexpr double kInstallShare = 30;    // spread over the installation's estimate
constexpr double kMaxInstallIncrement = 28;
constexpr int kInstallerPhase = 90;  // the installer's own report counts from here
constexpr int64_t kBytesPerWaitSecond = 3 * 1024 * 1024;
constexpr int64_t kMinWaitSeconds = 60;
constexpr int64_t kMaxWaitSeconds = 300;

void AdvanceInstall(const ProgressFacts& facts, ProgressState* state) {
  if (facts.downloadPercent < kInstallPhaseStart) {
    state->installIncrement = 0;
    return;
  }
  // A missing estimate would divide by zero: such a run simply does not
  // simulate the installation.
  if (facts.messageBoxOpen || facts.installSeconds <= 0) return;
  state->installIncrement =
      std::min(kMaxInstallIncrement, state->installIncrement + kInstallShare / facts.installSeconds);
}

void SetRemainingTime(const ProgressFacts& facts, ProgressView* view) {
  const int64_t wait = std::clamp(facts.packageSize / kBytesPerWaitSecond, kMinWaitSeconds, kMaxWaitSeconds);
  // The exact integer part of (1 - percent / 100) * wait: in floating point
  // 92 % of 200 s would come out as 15.99... and show one second less.
  const int64_t remaining = std::max<int64_t>(0, (100 - view->displayedPercent) * wait / 100);
  view->remainingMinutes = static_cast<int>(remaining / 60);
  view->remainingSeconds = static_cast<int>(remaining % 60);
  view->installing = view->displayedPercent >= kInstallerPhase;
}

}  // namespace

ProgressView ProgressTick(const ProgressFacts& facts, ProgressState* state) {
  AdvanceInstall(facts, state);
  ProgressView view;
  view.displayedPercent = std::max(1, static_cast<int>(facts.downloadPercent + state->installIncrement));
  state->shownPercent = std::max(state->shownPercent, view.displayedPercent);
  view.barPercent = state->shownPercent;
  if (view.displayedPercent >= kInstallerPhase && facts.installerPercent > 0) {
    view.barPercent = facts.installerPercent / 10 + kInstallerPhase;
    view.fromInstaller = true;
  }
  SetRemainingTime(facts, &view);
  view.taskbarPercent = state->shownPercent;
  return view;
}
