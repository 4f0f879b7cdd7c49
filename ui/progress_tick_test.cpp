#include "ui/progress_tick.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kMiB = 1024 * 1024;

TEST(ProgressTick, BeforeAnyProgressTheBarShowsOne) {
  ProgressState state;
  ProgressView view = ProgressTick({}, &state);
  EXPECT_EQ(view.displayedPercent, 1);
  EXPECT_EQ(view.barPercent, 1);
  EXPECT_EQ(view.taskbarPercent, 1);
}

TEST(ProgressTick, TheInstallationIsSimulatedUpToNinetyEight) {
  ProgressState state;
  ProgressFacts facts{70, false, 240, 0, 0};
  ProgressView view;
  int ticks = 0;
  while ((view = ProgressTick(facts, &state)).displayedPercent < 98) ++ticks;
  EXPECT_EQ(ticks + 1, 224) << "0.125 per second for 224 seconds";
  for (int i = 0; i < 100; ++i) view = ProgressTick(facts, &state);
  EXPECT_EQ(view.displayedPercent, 98);
  EXPECT_DOUBLE_EQ(state.installIncrement, 28);

  // An open message box pauses it; a download that falls back resets it.
  ProgressState paused;
  facts.messageBoxOpen = true;
  EXPECT_EQ(ProgressTick(facts, &paused).displayedPercent, 70);
  EXPECT_DOUBLE_EQ(paused.installIncrement, 0);
  ProgressTick({70, false, 240, 0, 0}, &paused);
  ProgressTick({50, false, 240, 0, 0}, &paused);
  EXPECT_DOUBLE_EQ(paused.installIncrement, 0);
}

TEST(ProgressTick, TheBarNeverMovesBack) {
  ProgressState state;
  ProgressTick({60, false, 240, 0, 0}, &state);
  ProgressView view = ProgressTick({20, false, 240, 0, 0}, &state);
  EXPECT_EQ(view.displayedPercent, 20);
  EXPECT_EQ(view.barPercent, 60);
  EXPECT_EQ(view.taskbarPercent, 60);
}

TEST(ProgressTick, TheInstallersOwnReportCountsOnlyNearTheEnd) {
  struct Case {
    int download, installer;
    int bar;
    bool fromInstaller;
  } cases[] = {{95, 55, 95, true}, {95, 0, 95, false}, {95, 100, 100, true}, {89, 55, 89, false}, {90, 5, 90, true}};
  for (const Case& c : cases) {
    ProgressState state;
    ProgressView view = ProgressTick({c.download, true, 240, c.installer, 0}, &state);
    EXPECT_EQ(view.barPercent, c.bar) << c.download << "/" << c.installer;
    EXPECT_EQ(view.fromInstaller, c.fromInstaller) << c.download << "/" << c.installer;
    EXPECT_EQ(state.shownPercent, c.download) << "the installer's value is not remembered";
  }
}

TEST(ProgressTick, RemainingTimeFollowsThePackageSizeWithinOneToFiveMinutes) {
  struct Case {
    int64_t size;
    int percent;
    int minutes, seconds;
    bool installing;
  } cases[] = {
      {1024 * kMiB, 50, 2, 30, false},                        // 341 s capped at 300
      {10 * kMiB, 50, 0, 30, false},                          // 3 s raised to 60
      {600 * kMiB, 1, 3, 18, false},                          // 200 s at 1 %
      {600 * kMiB, 92, 0, 16, true},   {0, 0, 0, 59, false},  // the bar's floor of 1 %
  };
  for (const Case& c : cases) {
    ProgressState state;
    ProgressView view = ProgressTick({c.percent, true, 240, 0, c.size}, &state);
    EXPECT_EQ(view.remainingMinutes, c.minutes) << c.size << " at " << c.percent;
    EXPECT_EQ(view.remainingSeconds, c.seconds) << c.size << " at " << c.percent;
    EXPECT_EQ(view.installing, c.installing);
  }
}

TEST(ProgressTick, ImpossibleFactsGiveNoNegativeTimeAndNoDivisionByZero) {
  ProgressState state;
  ProgressView view = ProgressTick({150, false, 0, 0, -5}, &state);
  EXPECT_EQ(view.remainingMinutes, 0);
  EXPECT_EQ(view.remainingSeconds, 0);
  EXPECT_DOUBLE_EQ(state.installIncrement, 0);
}

}  // namespace
