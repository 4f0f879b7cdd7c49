// Paths without links or junctions, on the simulated machine and the real one.
#include "platform/reparse_points.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/testing/machine_fixture.h"

namespace platform {
namespace {

class ReparsePointsTest : public testing::MachineTest {};

TEST_F(ReparsePointsTest, PlainPathsAndPathsThatCanNotBeCheckedAreTold) {
  ASSERT_TRUE(CreateDirectoryAt(Scratch() + L"plain"));
  ASSERT_TRUE(WriteWholeFile(Scratch() + L"plain\\file.~P2S", "x"));
  const std::pair<std::wstring, bool> cases[] = {
      {Scratch() + L"plain\\file.~P2S", false},
      {Scratch() + L"plain\\", false},
      {Scratch() + L"plain\\missing\\deeper\\file", false},  // nothing there to lead elsewhere
      {L"C:\\", false},
      {L"plain\\file.~P2S", true},  // relative: where it leads is not known
      {L"\\\\server\\share\\file", true},
      {L"C:file", true},
      {L"", true},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(PathCrossesReparsePoint(path), expected) << std::string(path.begin(), path.end());
  }
}

}  // namespace
}  // namespace platform
