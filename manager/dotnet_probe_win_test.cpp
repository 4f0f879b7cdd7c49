// The probe that kiv.exe carries (the test programs carry the same
// resources): a .NET program, which Wine cannot run (it has no .NET), so its
// form is what is checked here; the Linux build runs it with Mono.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "manager/dotnet_probe.h"
#include "platform/resources.h"

namespace {

uint32_t ReadLittleEndian(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

TEST(DotNetProbeWinTest, TheProbeResourceIsAManagedProgram) {
  const std::optional<std::string> probe = platform::FindResourceData("EXE", kDotNetProbeResourceId);
  ASSERT_TRUE(probe.has_value());
  ASSERT_GT(probe->size(), 0x40u);
  EXPECT_EQ(probe->substr(0, 2), "MZ");

  // The PE headers: a 32-bit optional header whose CLI header directory (the
  // 15th data directory, at offset 96 + 14 * 8) makes it a .NET program.
  const size_t pe = ReadLittleEndian(*probe, 0x3c, 4);
  const size_t optional = pe + 24;
  const size_t cliDirectory = optional + 96 + 14 * 8;
  ASSERT_LT(cliDirectory + 8, probe->size());
  EXPECT_EQ(probe->substr(pe, 4), std::string("PE\0\0", 4));
  EXPECT_EQ(ReadLittleEndian(*probe, optional, 2), 0x10bu);
  EXPECT_GE(ReadLittleEndian(*probe, optional + 92, 4), 15u);
  EXPECT_NE(ReadLittleEndian(*probe, cliDirectory, 4), 0u);
  EXPECT_NE(ReadLittleEndian(*probe, cliDirectory + 4, 4), 0u);
}

}  // namespace
