/*
 * Tests the save-folder, install-path and space rules on a simulated machine. Its profile gives
 * each drive a type and size: C: holds Windows with 100 MB, D: has 300 MB, and E: is a removable
 * 900 MB drive. Each test checks which folder is chosen and whether it was created. It also checks
 * how an install path falls back to an earlier installation's registry record, and the space
 * figures.
 */
#include "manager/save_folder.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/testing/machine_fixture.h"
#include "system/folders.h"

namespace {

// Two fixed drives and a removable one; Windows lives on C:.
constexpr const char* kTwoDisks = R"({"drives": {
  "C": {"type": "fixed", "quota_mb": 100},
  "D": {"type": "fixed", "quota_mb": 300},
  "E": {"type": "removable", "quota_mb": 900}}})";

// Every test here needs drives of given sizes.
class SaveFolderTest : public platform::testing::MachineTest {
 protected:
  void SetUp() override { UseProfile(kTwoDisks); }
};

TEST_F(SaveFolderTest, AnEarlierRunsFolderIsReusedBeforeTheEmptiestDisk) {
  // C: has less space than D:, yet its existing folder is reused.
  ASSERT_TRUE(CreateFolderChain(L"C:\\Tarnwick\\Download\\"));
  EXPECT_EQ(SelectDownloadFolder(L"Tarnwick", false), L"C:\\Tarnwick\\Download\\");
  // preferMaxFree skips the reuse rule.
  EXPECT_EQ(SelectDownloadFolder(L"Tarnwick", true), L"D:\\Tarnwick\\Download\\");
}

TEST_F(SaveFolderTest, TheEmptiestFixedDiskIsChosenAndCreated) {
  // E: has the most space but is removable, so only C: and D: compete, and D: wins.
  EXPECT_EQ(SelectDownloadFolder(L"Tarnwick", false), L"D:\\Tarnwick\\Download\\");
  EXPECT_TRUE(platform::DirectoryExists(L"D:\\Tarnwick\\Download"));
  // With an empty brand the folder is the root plus "Download\\".
  EXPECT_EQ(GetMaxFreeDiskFolder(L""), L"D:\\Download\\");
}

TEST_F(SaveFolderTest, OnTheWindowsDiskThePublicDocumentsFolderIsUsed) {
  // C: is now the emptiest disk and also the Windows drive, so the public documents folder
  // replaces the root folder.
  USE_PROFILE(R"({"drives": {"C": {"type": "fixed", "quota_mb": 900}, "D": {"type": "fixed", "quota_mb": 10}}})");
  EXPECT_EQ(GetMaxFreeDiskFolder(L"Tarnwick"), L"C:\\Users\\Public\\Documents\\Tarnwick\\");
  EXPECT_TRUE(platform::DirectoryExists(L"C:\\Users\\Public\\Documents\\Tarnwick"));
}

TEST_F(SaveFolderTest, AnUnusableFolderFallsBackToTheExecutablesFolder) {
  // A file where the brand folder should be: the chain can not be created.
  ASSERT_TRUE(platform::WriteWholeFile(L"D:\\Tarnwick", "in the way"));
  EXPECT_EQ(SelectDownloadFolder(L"Tarnwick", false), L"C:\\Users\\me\\Downloads\\Tarnwick\\");
}

TEST_F(SaveFolderTest, CustomInstallPathRules) {
  // The desktop user's local application data is set by the profile. The "%LOCALAPPDATA%" tests
  // show that letter case does not matter.
  USE_PROFILE(R"({"folders": {"shell_user_local_appdata": "C:\\Users\\desk\\AppData\\Local"}})");
  EXPECT_EQ(ResolveCustomInstallPath(L"", L"%LOCALAPPDATA%", L"Tarnwick", 10527), L"C:\\Users\\desk\\AppData\\Local");
  EXPECT_EQ(ResolveCustomInstallPath(L"", L"C:\\Apps\\", L"Tarnwick", 10527), L"C:\\Apps\\");
  // The server value beats the local one.
  EXPECT_EQ(ResolveCustomInstallPath(L"C:\\Server\\", L"C:\\Apps\\", L"Tarnwick", 10527), L"C:\\Server\\");
  // A drive the machine lacks and no earlier installation: nothing.
  EXPECT_EQ(ResolveCustomInstallPath(L"", L"Q:\\Apps\\", L"Tarnwick", 10527), L"");

  std::unique_ptr<platform::RegKey> key;
  // Records product 10527 as installed under the brand. Q: does not exist, so the next call falls
  // to this record's path, cut just before "\\Tarnwick\\".
  ASSERT_EQ(platform::OpenRegKey(platform::RegRoot::kLocalMachine, L"Software\\Tarnwick\\Inkwell", platform::kRegAll,
                                 platform::RegView::kDefault, true, &key),
            0u);
  key->SetValue(L"PID", platform::MakeRegDword(10527));
  key->SetValue(L"InstallInfo", platform::MakeRegSz(L"x"));
  key->SetValue(L"InstallPath", platform::MakeRegSz(L"D:\\Programs\\Tarnwick\\Inkwell\\"));
  EXPECT_EQ(ResolveCustomInstallPath(L"", L"Q:\\Apps\\", L"Tarnwick", 10527), L"D:\\Programs\\");
  // Brand "Other" with no configured path gives an empty result.
  EXPECT_EQ(ResolveCustomInstallPath(L"", L"", L"Other", 10527), L"");
}

}  // namespace

TEST(InstallSpaceTest, EstimateCountsThePackageOnceMoreOnTheSaveDrive) {
  struct Case {
    const wchar_t* folder;
    bool estimate;
    uint64_t need;
  } cases[] = {
      {L"D:\\Apps\\", false, 100},
      {L"D:\\Apps\\", true, 400},
      {L"C:\\Apps\\", true, 500},  // the save folder is on C:
      {L"c:\\Apps\\", true, 500},
  };
  for (const Case& c : cases) {
    // The save folder is on C: and the package is 100 bytes, so "C:" and "c:" both need 500 when
    // estimating. Without estimating, the need is the package size.
    EXPECT_EQ(InstallSpaceNeeded(c.folder, L"C:\\Tarnwick\\Download\\", 100, c.estimate), c.need) << c.folder;
  }
}
