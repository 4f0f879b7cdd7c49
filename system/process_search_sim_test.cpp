// Finding a running program by its image path on the simulated machine,
// whose process snapshot lists this process and the programs it started.
#include "system/process_search.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/testing/machine_fixture.h"
#include "system/text_convert.h"
#include "tools/testprogs/test_programs.h"

namespace {

class ProcessSearchTest : public platform::testing::SimMachineTest {};

TEST_F(ProcessSearchTest, MatchesAPartOfAnotherProcesssImagePathExactly) {
  UseProfile("{" + testprogs::ProgramsMember({{"C:\\Program Files\\Tarn\\tarn.exe", "exit_with"}}) + "}");
  platform::ProcessStart start;
  start.commandLine = L"\"C:\\Program Files\\Tarn\\tarn.exe\" 0 20000";
  auto product = platform::StartProcess(start);
  ASSERT_NE(product, nullptr);

  const std::pair<const wchar_t*, bool> cases[] = {
      {L"C:\\Program Files\\Tarn\\tarn.exe", true},   {L"C:\\Program Files\\Tarn\\", true},
      {L"c:\\program files\\tarn\\", false},  // case counts
      {L"C:\\Program Files\\Tarn\\tarn.exe ", false}, {L"", false},
      {L"C:\\Users\\me\\Downloads\\kiv.exe", false},  // this process is left out
  };
  for (const auto& [part, found] : cases) {
    std::optional<uint32_t> id = FindProcessByImagePath(part);
    EXPECT_EQ(id.has_value(), found) << WideToUtf8(part);
    if (found && id) {
      EXPECT_EQ(*id, product->Id());
    }
  }
  product->Terminate(0);
  product->Wait(platform::kWaitInfinite);
  EXPECT_FALSE(FindProcessByImagePath(L"C:\\Program Files\\Tarn\\"));
}

}  // namespace
