// Links of the sandbox are the simulated machine's reparse points, wherever
// they lie on a path.
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/reparse_points.h"
#include "platform/testing/machine_fixture.h"

namespace platform {
namespace {

class SimReparsePointsTest : public testing::SimMachineTest {};

TEST_F(SimReparsePointsTest, ALinkAnywhereOnThePathIsOne) {
  WriteHostFile("C/Target/file.~P2S", "x");
  WriteHostFile("C/Users/Public/Documents/Tarnwick/own.~P2S", "x");
  const std::string save = Sandbox() + "/C/Users/Public/Documents/Tarnwick/";
  ASSERT_EQ(symlink((Sandbox() + "/C/Target/file.~P2S").c_str(), (save + "file.~P2S").c_str()), 0);
  ASSERT_EQ(symlink((Sandbox() + "/C/Target").c_str(), (save + "Junction").c_str()), 0);
  ASSERT_EQ(symlink((Sandbox() + "/C/Gone").c_str(), (save + "dangling.~P2S").c_str()), 0);
  const std::pair<std::wstring, bool> cases[] = {
      {L"C:\\Users\\Public\\Documents\\Tarnwick\\own.~P2S", false},
      {L"C:\\Users\\Public\\Documents\\Tarnwick\\file.~P2S", true},
      {L"C:\\users\\public\\documents\\tarnwick\\FILE.~p2s", true},  // names are matched case-blind
      {L"C:\\Users\\Public\\Documents\\Tarnwick\\Junction\\file.~P2S", true},
      {L"C:\\Users\\Public\\Documents\\Tarnwick\\Junction\\missing.~P2S", true},
      {L"C:\\Users\\Public\\Documents\\Tarnwick\\dangling.~P2S", true},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(PathCrossesReparsePoint(path), expected) << std::string(path.begin(), path.end());
  }
  // The folder itself replaced by a link.
  const std::string documents = Sandbox() + "/C/Users/Public/Documents";
  ASSERT_EQ(rename(documents.c_str(), (documents + ".real").c_str()), 0);
  ASSERT_EQ(symlink((documents + ".real").c_str(), documents.c_str()), 0);
  EXPECT_TRUE(PathCrossesReparsePoint(L"C:\\Users\\Public\\Documents\\Tarnwick\\own.~P2S"));
}

}  // namespace
}  // namespace platform
