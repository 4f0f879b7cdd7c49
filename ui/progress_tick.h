#pragma once
// The progress arithmetic of the main window, run once a second while the
// product downloads and installs: the download fills the bar to about 70,
// the installation is simulated from there up to 98 at most, the product's
// installer can report its own percentage near the end, and the bar never
// moves back. No window in here: the caller shows what a tick returns.
#include <cstdint>

struct ProgressFacts {
  int downloadPercent = 0;      // 0..70, written by the download
  bool messageBoxOpen = false;  // the simulated installation pauses meanwhile
  int installSeconds = 240;     // the installation's estimate
  int installerPercent = 0;     // last value the installer package reported
  int64_t packageSize = 0;      // bytes
};

// What survives from one tick to the next.
struct ProgressState {
  double installIncrement = 0;
  int shownPercent = 0;  // the largest percentage shown so far
};

struct ProgressView {
  int displayedPercent = 0;    // this tick's percentage (tray tip, remaining time)
  int barPercent = 0;          // bar and label value
  bool fromInstaller = false;  // barPercent comes from the installer's own report
  bool installing = false;     // the remaining time is the installation's
  int remainingMinutes = 0;
  int remainingSeconds = 0;
  int taskbarPercent = 0;
};

ProgressView ProgressTick(const ProgressFacts& facts, ProgressState* state);
