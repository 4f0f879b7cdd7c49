#include "ui/run_retry_rule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RunRetryRule, FailuresShareEightRetriesThenTheKindOfTaskDecides) {
  using A = FailureAction;
  struct Case {
    int retryCount;
    bool install, mustSucceed, trayExit;
    A expected;
  };
  const Case cases[] = {
      {0, false, true, false, A::kRetry},
      {7, true, true, false, A::kRetry},  // the eighth failure is still retried
      {7, true, false, true, A::kRetry},
      {8, false, true, false, A::kFailRun},  // the ninth is not
      {8, true, true, false, A::kFailRun},
      {8, true, false, false, A::kRecordAndGoOn},
      {8, false, false, false, A::kFailRun},  // a download failure reported as one ends the run
      {8, true, true, true, A::kEndByTrayExit},
      {8, true, false, true, A::kEndByTrayExit},
      {12, false, true, true, A::kEndByTrayExit},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActionForFailure({c.retryCount, c.install, c.mustSucceed, c.trayExit}), c.expected)
        << "retries " << c.retryCount << " install " << c.install << " must " << c.mustSucceed << " tray "
        << c.trayExit;
  }
}

TEST(RunRetryRule, InstallersRunKindByKindAndStopAtTheFirstUnfinishedKind) {
  struct Case {
    std::vector<bool> doneByKind;  // what InstallTask returns for kinds 0, 1, 2
    std::vector<int> calledKinds;
    bool allDone;
  };
  const Case cases[] = {
      {{true, true, true}, {0, 1, 2}, true},
      {{false, true, true}, {0}, false},  // the product waits for the .NET Framework
      {{true, false, true}, {0, 1}, false},
      {{true, true, false}, {0, 1, 2}, false},
  };
  for (const Case& c : cases) {
    std::vector<int> called;
    const bool all = InstallKindsInOrder([&](int kind) {
      called.push_back(kind);
      return c.doneByKind[kind];
    });
    EXPECT_EQ(all, c.allDone);
    EXPECT_EQ(called, c.calledKinds);
  }
}

}  // namespace
