// The run's preparation on the simulated machine: the runtime configuration
// from a platform service on loopback, package sizes from a package host,
// the .NET probe run as a real child program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/manager_test_fixture.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "system/folders.h"
#include "telemetry/track_id.h"

namespace manager_testing {
namespace {

using platform::testing::JsonQuoted;

// Path of the runtime configuration under the ServerHost "/platform/" served by the package host.
const char kRuntimePath[] = "/platform/rest/v2/downloader/runtime/";

// The assembly files written into the simulated .NET 2.0 folder; the probe reports ready only when
// every one is present, and dropping the last one makes it report not ready.
const std::vector<std::string> kAssemblies = {"System.Drawing",
                                              "System.Xml",
                                              "System.Windows.Forms",
                                              "System.Management",
                                              "System.Configuration",
                                              "System.Transactions",
                                              "System.Data",
                                              "Accessibility",
                                              "System.ServiceProcess",
                                              "System.Configuration.Install",
                                              "System.Runtime.Serialization.Formatters.Soap"};

class PrepareDownTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // Points the product web address at the local package host; TearDown clears it again so later
    // tests are not affected.
    SetProductWebOrigin(Utf8ToWide(packages_.Url("")));
    packages_.Serve("/api/v1/prodweb/trk", R"({"code":0,"data":"trk"})");
    for (const char* path : {"/i32.exe", "/i64.exe", "/local32.exe", "/dep32.exe", "/dep64.exe"}) {
      // Each body is 1000 bytes plus the path's length, so packageSize shows which address was
      // sized: /i32.exe and /i64.exe give 1008, and /local32.exe gives 1012.
      packages_.Serve(path, std::string(1000 + std::string(path).size(), 'p'));
    }
    ProductConfig& p = mgr_->productConfig;
    p.ProductBrand = L"Tarnwick";
    p.ProductName = L"Tarnwick Inkwell";
    p.ProductExe = L"Inkwell.exe";
    p.ServerHost = Utf8ToWide(packages_.Url("/platform/"));
    // The local address that is used only when the runtime is limited to it.
    p.Downurl.Url_Down = Url("/local32.exe");
  }
  void TearDown() override {
    SetProductWebOrigin(L"");
    ManagerTest::TearDown();
  }
  std::wstring Url(const std::string& path) { return Utf8ToWide(packages_.Url(path)); }
  // A runtime configuration with the product's packages and version 5.2.1.
  void ServeRuntime(const std::string& extra = "") {
    // The runtime document carries the version, both package addresses and, per bitness, a digest
    // plus a history digest; `extra` goes inside the runtime element.
    packages_.Serve(kRuntimePath,
                    "<twrp><downloader><runtime><version>5.2.1</version>"
                    "<download_url>" +
                        packages_.Url("/i32.exe") +
                        "</download_url>"
                        "<download_url_x64>" +
                        packages_.Url("/i64.exe") +
                        "</download_url_x64>"
                        "<md5>A32</md5><history_md5_32>H32</history_md5_32>"
                        "<md5_64>A64</md5_64><history_md5_64>H64</history_md5_64>" +
                        extra + "</runtime></downloader></twrp>");
  }
  // Without `x64` the dependent has only a 32-bit package, which is what forces the whole run onto
  // 32-bit packages.
  DependentItem Dependent(const wchar_t* id, bool x64) {
    DependentItem item;
    item.ProductID = id;
    item.ProductName = L"Tarnwick Mosswell";
    item.Url_Down = Url("/dep32.exe");
    if (x64) item.Url_Downx64 = Url("/dep64.exe");
    item.md5 = L"D32";
    return item;
  }
  // Ids and kinds are listed in task-list order, so comparisons check order as well as content.
  std::vector<std::pair<int, int>> IdsAndKinds() {
    std::vector<std::pair<int, int>> list;
    for (DownTask* task : mgr_->tasks.All()) list.emplace_back(task->id, task->kind);
    return list;
  }
};

TEST_F(PrepareDownTest, BitnessChoosesPackagesDigestsAndProgramFiles) {
  struct Case {
    const char* name;
    const char* os;
    bool dependentHasX64;
    const wchar_t* onlyLocal;
    const char* url;
    const wchar_t* md5List;
    const wchar_t* bits;
  } cases[] = {
      {"64-bit Windows, every package has a 64-bit build", R"({"bits": 64, "wow64": true})", true, L"", "/i64.exe",
       L"A64,H64", L"64"},
      {"a dependent without a 64-bit package", R"({"bits": 64, "wow64": true})", false, L"", "/i32.exe", L"A32,H32",
       L"32"},
      {"32-bit Windows", R"({"bits": 32, "wow64": false})", true, L"", "/i32.exe", L"A32,H32", L"32"},
      {"only the local URL", R"({"bits": 32, "wow64": false})", true, L"1", "/local32.exe", L",", L"32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old manager is dropped before the profile changes, so the new one is built on the
    // simulated OS of this case.
    mgr_.reset();
    USE_PROFILE(std::string(R"({"os": )") + c.os + "}");
    mgr_ = std::make_unique<KivMgr>(ManagerServices{&stats_, events_.get()});
    ProductConfig& p = mgr_->productConfig;
    p.ProductID = L"10527";
    p.ProductBrand = L"Tarnwick";
    p.ServerHost = Utf8ToWide(packages_.Url("/platform/"));
    // The first value marks the run as limited to the local address; with "1" the product gets
    // /local32.exe and an empty digest list, which reads ",".
    p.Downurl = {c.onlyLocal, Url("/local32.exe")};
    p.Dependent = {Dependent(L"555", c.dependentHasX64)};
    mgr_->saveFolder = Scratch();
    ServeRuntime();

    mgr_->PrepareDown();

    // The product comes first and the dependent second; no .NET task is expected because none is
    // required.
    ASSERT_EQ(IdsAndKinds(), (std::vector<std::pair<int, int>>{{10527, kTaskProduct}, {555, kTaskDependent}}));
    DownTask& product = *mgr_->tasks.Find(10527);
    EXPECT_EQ(product.url, Url(c.url));
    EXPECT_EQ(product.md5List.Get(), c.md5List);
    EXPECT_EQ(product.productVersion, L"5.2.1");
    EXPECT_TRUE(product.isStartupProduct);  // StartupProduct empty: the product itself
    EXPECT_EQ(mgr_->productConfig.StartupProduct, L"10527");
    // The size of the body served for the chosen address, for example 1008 for /i64.exe.
    EXPECT_EQ(mgr_->packageSize, 1000 + std::string(c.url).size());
    EXPECT_EQ(mgr_->tasks.Find(555)->url, Url(std::wstring(c.bits) == L"64" ? "/dep64.exe" : "/dep32.exe"));
    std::wstring first, second;
    GetProgramFilesFolders(&first, &second);
    EXPECT_EQ(mgr_->defaultInstallBase, std::wstring(c.bits) == L"64" ? second : first);
    EXPECT_EQ(stats_.Get("downpackagebits"), WideToUtf8(c.bits));
    EXPECT_EQ(stats_.Get("startupproduct"), "10527");
    // UpdateSaveFolder leaves every task pointing at the manager's folder.
    for (DownTask* task : mgr_->tasks.All()) EXPECT_EQ(task->saveFolder, mgr_->saveFolder);
  }
}

TEST_F(PrepareDownTest, ForkModeAndTheInstalledCompanionFilterTheDependents) {
  DependentItem companion = Dependent(L"10819", false);
  companion.ForkInstall = L"1";
  mgr_->productConfig.Dependent = {companion, Dependent(L"555", false)};
  mgr_->productConfig.StartupProduct = L"555";
  // The runtime's InstallTime of 601 is present but not used, as the expected 600 below shows.
  ServeRuntime("<InstallTime>601</InstallTime>");
  mgr_->productConfig.InstallTime = L"600";

  mgr_->PrepareDown();
  // The fork-install companion is left out of the main run.
  EXPECT_EQ(IdsAndKinds(), (std::vector<std::pair<int, int>>{{10527, kTaskProduct}, {555, kTaskDependent}}));
  // True even though the main run did not add the companion.
  EXPECT_TRUE(mgr_->HasForkDependents());
  EXPECT_FALSE(mgr_->tasks.Find(10527)->isStartupProduct);
  // StartupProduct names the dependent 555, so it, and not the product, is the task to start.
  EXPECT_TRUE(mgr_->tasks.Find(555)->isStartupProduct);
  EXPECT_EQ(mgr_->installSeconds, 600);

  // The fork copy builds only the fork-install dependent...
  auto fork = std::make_unique<KivMgr>(ManagerServices{&stats_, events_.get()});
  // Copied after PrepareDown, so StartupProduct and the rest carry over as the main run left them.
  fork->productConfig = mgr_->productConfig;
  fork->saveFolder = Scratch();
  fork->forkMode = true;
  fork->PrepareDown();
  std::vector<int> ids;
  for (DownTask* task : fork->tasks.All()) ids.push_back(task->id);
  // Only the companion: the product is not added in fork mode, and 555 is not a fork-install item.
  EXPECT_EQ(ids, std::vector<int>{10819});
  fork.reset();

  // ...and nothing once the companion is installed.
  const std::wstring companionExe = Scratch() + L"Mosswell.exe";
  ASSERT_TRUE(platform::WriteWholeFile(companionExe, "x"));
  std::unique_ptr<platform::RegKey> key;
  ASSERT_EQ(platform::OpenRegKey(platform::RegRoot::kLocalMachine, L"Software\\Tarnwick\\Tarnwick Mosswell",
                                 platform::kRegAll, platform::RegView::kDefault, true, &key),
            platform::kErrorSuccess);
  // A registry record under the brand and companion name, pointing at an existing file, is what
  // makes the companion count as installed here.
  ASSERT_EQ(key->SetValue(L"InstallName", platform::MakeRegSz(companionExe)), platform::kErrorSuccess);
  fork = std::make_unique<KivMgr>(ManagerServices{&stats_, events_.get()});
  fork->productConfig = mgr_->productConfig;
  fork->saveFolder = Scratch();
  fork->forkMode = true;
  fork->PrepareDown();
  // With the companion installed, the fork copy has nothing left to download.
  EXPECT_EQ(fork->tasks.Count(), 0);
  EXPECT_GE(LogCount("[INFO] already install msw."), 1u);
}

TEST_F(PrepareDownTest, InstallTimeOutsideTwoToTenMinutesIsFourMinutes) {
  ServeRuntime();
  for (auto [text, seconds] : std::vector<std::pair<const wchar_t*, int>>{
           {L"90", 240}, {L"120", 120}, {L"600", 600}, {L"601", 240}, {L"", 240}, {L"abc", 240}}) {
    mgr_->productConfig.InstallTime = text;
    mgr_->PrepareDown();
    EXPECT_EQ(mgr_->installSeconds, seconds) << WideToUtf8(text);
  }
}

TEST_F(PrepareDownTest, AResumedTemporaryPackageSmallerThanThePackageIsDeleted) {
  ServeRuntime();
  const std::wstring tmp = Scratch() + L"i32.exe.~P2S";
  // The package /i32.exe is 1008 bytes: a 10-byte leftover is deleted, while one of exactly 1008
  // bytes is kept.
  for (auto [size, kept] : std::vector<std::pair<size_t, bool>>{{10, false}, {1008, true}}) {
    ASSERT_TRUE(platform::WriteWholeFile(tmp, std::string(size, 't')));
    // Both the resume flag and the recorded path are needed before ChooseSaveFolder looks at the
    // file at all.
    mgr_->resumeFlag = true;
    mgr_->runConfig.Set(&RunConfig::TmpPackagePath, tmp);
    mgr_->PrepareDown();
    EXPECT_EQ(platform::FileExists(tmp), kept) << size;
  }
}

// The .NET requirement: the registry's answer, or for 2.0 the probe's, which
// checks the framework's files on this machine.
class DotNetReadyTest : public PrepareDownTest {
 protected:
  // A machine with the .NET 2.0 registry record and the probe, whose
  // framework folder holds `assemblies`.
  void UseMachine(bool withProbe, bool registryInstalled, const std::vector<std::string>& assemblies) {
    const std::string root = WideToUtf8(Scratch()) + "NET\\";
    // InstallRoot points the framework lookup at the scratch folder, where the assemblies are
    // written.
    std::string profile = R"({"registry": {"HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\.NETFramework": {"InstallRoot": )" +
                          JsonQuoted(root) + "}";
    // The v2.0.50727 install record exists only when the registry should say the framework is
    // installed.
    if (registryInstalled) {
      profile += R"(, "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\NET Framework Setup\\NDP\\v2.0.50727": )"
                 R"({"Install": 1, "Version": "2.0.50727.4927"})";
    }
    profile += "}, \"resources\": {\"EXE/105\": ";
    // Resource EXE/105 carries the probe program; null gives a machine with no probe, so the
    // registry's answer decides.
    profile += withProbe ? "{\"file\": " + JsonQuoted(KIV_DOTNET_PROBE) + "}" : std::string("null");
    profile += "}}";
    UseProfile(profile);
    platform::CreateDirectoryAt(Scratch() + L"NET");
    platform::CreateDirectoryAt(Scratch() + L"NET\\v2.0.50727");
    for (const std::string& name : assemblies) {
      // Each assembly is a small file starting with "MZ" in the v2.0.50727 folder.
      ASSERT_TRUE(platform::WriteWholeFile(Scratch() + L"NET\\v2.0.50727\\" + Utf8ToWide(name) + L".dll", "MZ"));
    }
    ServeRuntime();
  }
};

TEST_F(DotNetReadyTest, TheProbeDecidesForVersionTwo) {
  std::vector<std::string> oneMissing = kAssemblies;
  // Removing the last name leaves the framework with one assembly missing.
  oneMissing.pop_back();
  struct Case {
    const char* name;
    bool probe, registry;
    std::vector<std::string> assemblies;
    bool ready;
  } cases[] = {
      {"every assembly loads", true, false, kAssemblies, true},
      {"the registry claims a framework with an assembly missing", true, true, oneMissing, false},
      {"no probe carried: the registry answers", false, true, {}, true},
      {"no probe and no registry record", false, false, kAssemblies, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mgr_.reset();
    UseMachine(c.probe, c.registry, c.assemblies);
    // Stops the loop when an assertion in UseMachine failed, so the checks do not run on a
    // half-built machine.
    if (HasFatalFailure()) return;
    mgr_ = std::make_unique<KivMgr>(ManagerServices{&stats_, events_.get()});
    mgr_->productConfig.ProductID = L"10527";
    mgr_->productConfig.ServerHost = Utf8ToWide(packages_.Url("/platform/"));
    // Version 2.0 is the only requirement that runs the probe.
    mgr_->productConfig.Dotnetminver = L"2.0";
    mgr_->productConfig.Dotneturl = Url("/dotnet.exe");
    mgr_->saveFolder = Scratch();
    // Cleared first, so the check below sees only what this run recorded.
    stats_.SetText("dotnetver", L"");

    mgr_->PrepareDown();

    const std::vector<DownTask*> all = mgr_->tasks.All();
    ASSERT_FALSE(all.empty());
    // A .NET task exists, and comes first, exactly when the machine is not ready.
    EXPECT_EQ(all.front()->id == kDotNetTaskId, !c.ready);
    if (!c.ready) {
      EXPECT_EQ(all.front()->kind, kTaskDotNet);
      EXPECT_EQ(all.front()->url, Url("/dotnet.exe"));
      EXPECT_EQ(all.front()->productName, L".NET Framework");
      EXPECT_EQ(stats_.Get("dotnetver"), "2.0");
    }
    // The probe leaves nothing behind in the save folder.
    EXPECT_FALSE(platform::FileExists(mgr_->saveFolder + L"NFWCHK.exe"));
    EXPECT_FALSE(platform::FileExists(mgr_->saveFolder + L"NFWCHK.exe.config"));
  }
}

}  // namespace
}  // namespace manager_testing
