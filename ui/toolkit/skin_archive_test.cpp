// The skin archive read from memory: files by name, and archives that are
// not zip archives, are cut short or are damaged.
#include "ui/toolkit/skin_archive.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/testing/machine_fixture.h"

namespace toolkit {
namespace {

std::string ReadHostFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

const std::string kSkinZip = KIV_TEST_SKIN;
const std::string kSkinDir = KIV_TEST_SKIN_DIR;

TEST(SkinArchive, ReadsFilesByNameWhateverTheirCase) {
  SkinArchive skin;
  ASSERT_TRUE(skin.Open(ReadHostFile(kSkinZip)));
  EXPECT_EQ(skin.Read("skin.xml"), ReadHostFile(kSkinDir + "/skin.xml"));
  EXPECT_EQ(skin.Read("BOX.XML"), ReadHostFile(kSkinDir + "/box.xml"));
  EXPECT_EQ(skin.Read("missing.xml"), std::nullopt);
}

TEST(SkinArchive, RefusesWhatIsNotAWholeSoundArchive) {
  const std::string zip = ReadHostFile(kSkinZip);
  ASSERT_GT(zip.size(), 100u);
  SkinArchive skin;
  EXPECT_FALSE(skin.Open("<Window/>"));
  EXPECT_FALSE(skin.Open(""));
  EXPECT_FALSE(skin.Open(zip.substr(0, zip.size() / 2)));  // the central directory cut off
  EXPECT_FALSE(skin.IsOpen());
  EXPECT_EQ(skin.Read("skin.xml"), std::nullopt);
  // The directory's end record cut short: whatever is read is the real file.
  if (skin.Open(zip.substr(0, zip.size() - 10))) {
    std::optional<std::string> read = skin.Read("skin.xml");
    if (read) {
      EXPECT_EQ(*read, ReadHostFile(kSkinDir + "/skin.xml"));
    }
  }

  // A byte of skin.xml's data changed: the CRC check refuses the file.
  std::string damaged = zip;
  size_t header = damaged.find("skin.xml") - 30;  // the file's local header, then its name and extra field
  auto field = [&](size_t at) {
    return static_cast<uint8_t>(damaged[at]) | static_cast<uint8_t>(damaged[at + 1]) << 8;
  };
  size_t data = header + 30 + field(header + 26) + field(header + 28) + 10;
  ASSERT_EQ(damaged.compare(header, 4, "PK\x03\x04"), 0);
  damaged[data] = static_cast<char>(damaged[data] ^ 0x5A);
  ASSERT_TRUE(skin.Open(damaged));
  EXPECT_EQ(skin.Read("skin.xml"), std::nullopt);
}

class SkinResourceTest : public platform::testing::MachineTest {};

TEST_F(SkinResourceTest, OpensTheExecutablesSkinResource) {
  USE_PROFILE(R"({"resources": {"ZIPRES/133": {"file": ")" + kSkinZip + R"("}}})");
  SkinArchive skin;
  ASSERT_TRUE(skin.OpenResource());
  EXPECT_EQ(skin.Read("box.xml"), ReadHostFile(kSkinDir + "/box.xml"));

  USE_PROFILE(R"({"resources": {"ZIPRES/133": {"file": "/nonexistent/skin.zip"}}})");
  EXPECT_FALSE(skin.OpenResource());
  EXPECT_FALSE(skin.IsOpen());
}

}  // namespace
}  // namespace toolkit
