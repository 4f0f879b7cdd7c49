// The run configuration's temporary package file on the simulated machine,
// where a symbolic link of the sandbox stands for a link or a junction.
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/run_config_file.h"
#include "manager/kiv_mgr.h"
#include "platform/files.h"
#include "platform/testing/machine_fixture.h"

namespace {

class SimRunConfigTest : public platform::testing::SimMachineTest {};

TEST_F(SimRunConfigTest, ATemporaryPackageFileReachedThroughALinkIsIgnored) {
  WriteHostFile("C/Windows/System32/drivers/etc/hosts", "127.0.0.1 localhost\n");
  WriteHostFile("C/Users/Public/Documents/Tarnwick/kept.exe.~P2S", "partial");
  const std::string save = Sandbox() + "/C/Users/Public/Documents/Tarnwick";
  ASSERT_EQ(symlink((Sandbox() + "/C/Windows/System32/drivers/etc/hosts").c_str(),
                    (save + "/inkwell_setup.exe.~P2S").c_str()),
            0);
  const std::pair<std::wstring, std::wstring> cases[] = {
      // The file itself is a link.
      {L"C:\\Users\\Public\\Documents\\Tarnwick\\", L"C:\\Users\\Public\\Documents\\Tarnwick\\inkwell_setup.exe.~P2S"},
      // The save folder's own path passes through a junction.
      {L"C:\\Users\\Public\\Documents\\Linked\\", L"C:\\Users\\Public\\Documents\\Linked\\kept.exe.~P2S"},
  };
  ASSERT_EQ(symlink(save.c_str(), (Sandbox() + "/C/Users/Public/Documents/Linked").c_str()), 0);
  for (const auto& [saveFolder, tmpPath] : cases) {
    RunConfig written;
    written.TmpPackagePath = tmpPath;
    const std::wstring path = L"C:\\Users\\Public\\Documents\\KIV_DOWNTASK_10527.xml";
    ASSERT_TRUE(platform::WriteWholeFile(path, RunConfigDocument(written)));
    KivMgr mgr;
    mgr.saveFolder = saveFolder;
    mgr.runConfigPath = path;
    mgr.ReadRunConfig();
    EXPECT_EQ(mgr.runConfig.Get(&RunConfig::TmpPackagePath), L"") << std::string(tmpPath.begin(), tmpPath.end());
  }
}

}  // namespace
