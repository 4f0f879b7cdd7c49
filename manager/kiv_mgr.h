#pragma once
// KivMgr: the installer's single manager. It holds everything that describes
// the run (product, runtime and run configuration, derived folders), the
// tasks and the download engine, whose events it receives
// (download_event_receiver.h) on the engine's threads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "config/product_config.h"
#include "config/runtime_config.h"
#include "config/server_xml.h"
#include "engine/downloader_manager.h"
#include "manager/download_event_receiver.h"
#include "manager/run_config_record.h"
#include "service/retention_client.h"

// The process-wide services the manager feeds; a test gives its own.
struct ManagerServices {
  RunStats* stats = nullptr;              // null: TheRunStats()
  CAnalyticsEvents* analytics = nullptr;  // null: CAnalyticsEvents::Instance()
};

class KivMgr : public DownloadEventReceiver {
 public:
  // Creates the download engine and receives its events.
  KivMgr();
  explicit KivMgr(const ManagerServices& services);
  // Removes the tasks from the engine and deletes it; its threads end first.
  virtual ~KivMgr();
  KivMgr(const KivMgr&) = delete;
  KivMgr& operator=(const KivMgr&) = delete;

  // Hands every task of `kind` to the engine, in list order, and marks the
  // run configuration's Status as downloading (the caller writes the file).
  void StartDownTask(int kind);
  // Removes every task from the engine.
  void StopDownTasks();
  // A window retry: a task whose package matched its digest and is still
  // there is only made installable again; any other task is reset and
  // downloaded anew, still expecting its digests.
  void RedownloadTask(int taskId);
  // The engine's shutdown after the window's message loop: its tasks are
  // removed and its command thread ends.
  void ShutdownEngine();
  // Writes the tasks' results into the run statistics (task_statistics.h);
  // true when the run has at least one task.
  bool FillStatistics();

  // Uploads the log with `remark` ("download err=3"), with the recorded
  // package log when asked. Blocks the calling thread for the uploads.
  bool AutoReportErrorLog(bool includePackageLog, const std::string& remark) override;
  // Starts the fork copy that installs the companion, when the run has a
  // fork-install dependent, is not the fork copy and the user accepted the
  // companion. True once the start was attempted.
  bool ForkInstallDependent() override;
  // A dependent must be installed by a fork copy and this is not one.
  bool HasForkDependents() const { return hasForkDependents && !forkMode; }
  // The dependents include the companion marked for a fork install.
  bool HasCompanionForkItem() const;

  // Loads the product configuration embedded in the executable and derives
  // the save folder, the run-configuration path, the default installation
  // base and the clipboard tag. False when the document is missing, empty,
  // not well-formed or not a product configuration.
  bool LoadLocalXml();

  // Stores the language the user (or, in fork mode, the host copy) chose.
  void SetSelectLang(const std::wstring& displayName);

  // The run configuration file at runConfigPath. Read replaces the fields
  // the file holds and sets resumeFlag from Status (a missing or broken file
  // reads as no previous run); a TmpPackagePath that is not the package's
  // own temporary file in saveFolder is logged and left out. Write stores
  // the fields as they are when it runs. Write and Delete do nothing to the
  // file in fork mode; Delete clears resumeFlag in every mode. Callable from
  // any thread; failures are logged only.
  void ReadRunConfig();
  void WriteRunConfig();
  void DeleteRunConfig();

  std::wstring ResolveCustomInstallPath() const;

  // Preparation of the run (prepare thread, before any download): the
  // runtime configuration, the retention offer, the .NET Framework task when
  // the machine lacks the required version, the product and dependent
  // tasks, the package size, the save folder and the install time.
  void PrepareDown();
  // The required .NET Framework is present; for version "2.0" the carried
  // probe decides (dotnet_probe.h).
  bool IsDotNetReady();
  // The product task (not in fork mode) and the dependent tasks for the
  // run's bitness, the package size and the save folder.
  void BuildProductAndDepentTask();
  // Moves the save folder to the disk with most free space when its own is
  // smaller than the package, then gives every task the save folder.
  void UpdateSaveFolder();
  // The folder for packages on the fixed drive with most free space.
  std::wstring GetMaxFreeDiskFolder() const;
  // Whether `folder`'s disk holds the installation: the package size, or in
  // estimate mode four times it (five on the save folder's drive).
  bool CheckInstallSpace(const std::wstring& folder, bool estimateMode) const;

  // Each task's installer command line, installation folder and product
  // path, once before the downloads start (install_command_line.h).
  void BuildInstallPara(const std::wstring& langCode);
  // Runs the installers of the downloaded tasks of `kind` that have not run
  // yet, one after another; true when every task of the kind is done.
  bool InstallTask(int kind);

  // Starts the installed product: true when the shell accepted the start.
  bool StartProduct();
  // Starts the companion in its floating mode.
  void StartCompanion();
  // The jump pages and the thank-you page after a successful installation.
  bool OpenPostInstallPages();
  // The product package's page, to download it by browser.
  bool OpenPackagePage();
  bool OpenInstallErrorPage();

  // Runtime configuration from the platform service, and the effective values
  // that combine it with the product configuration.
  //
  // Asks the platform service (or the static file beside the package) once,
  // reads the answer into runtimeConfig, merges its bind items into the
  // dependent list (a server item replaces the local one of the same id and
  // moves to the end) and writes the run statistics. Always true: a failed
  // request or an unreadable answer leaves everything as it was, so the
  // product configuration decides.
  bool LoadServerXml();
  // What the configuration event ("downloader_config") carries after the last
  // LoadServerXml.
  ConfigEventValues lastConfigEvent;

  // Server value when not empty, else the product configuration's.
  std::wstring DisplayName() const;
  std::wstring LicensePage() const;
  std::wstring LanguageList() const;
  std::wstring UserAgreementPage() const;
  std::wstring PrivacyAgreementPage() const;
  std::wstring InstallErrorPage() const;
  // The product's page: the local one unless Installurl/OnlyUseLocalUrl is
  // "0" and the server gives one.
  std::wstring InstallPage() const;
  // The banner page with its time parameter (empty before any answer).
  std::wstring BannerUrl() const;
  // The required .NET Framework version and installer URL: the server's pair
  // when both are set, else the local pair when both are set; false (both
  // empty) when the product needs none.
  bool DotNetRequirement(std::wstring* minVersion, std::wstring* url) const;
  // False only when the effective permission is "0": protected folders are
  // then refused as installation folder.
  bool IsAllowInstallAdminPath() const;
  // The product has no package for 32-bit Windows (logs which side decided).
  bool IsNotSupportX86() const;
  // The product version the platform service gave (empty before its answer).
  std::wstring ServerVersion() const;

  ProductConfig productConfig;
  // Written by the preparation (LoadServerXml) while the window may already
  // ask for the effective values above (the licence page shortly after the
  // start, the terms links, the install click after its bounded wait for the
  // preparation): that write and those accessors take runtimeLock_. Reads
  // that come after the preparation ended need no lock.
  RuntimeConfig runtimeConfig;
  RunConfigRecord runConfig;
  std::atomic<bool> resumeFlag{false};  // the previous run left its downloads unfinished
  std::wstring saveFolder;
  std::wstring runConfigPath;
  std::wstring defaultInstallBase;
  std::wstring clipboardTag;
  CRetentionClient retention;
  std::atomic<uint64_t> packageSize{0};  // the product package's size in bytes; 0 when unknown
  int installSeconds = 240;              // estimated duration of the installation
  std::wstring dotNetMinVersion, dotNetUrl;

  bool forkMode = false;
  bool hasForkDependents = false;  // set while the tasks are built
  std::wstring hostVersion;
  int32_t hostHwnd = 0;
  uint32_t mainWindow = 0;

 protected:
  void OnProductTempPath(const std::wstring& tmpPackagePath) override;
  bool IsResumingDownload() const override { return resumeFlag; }

 private:
  void ReadClipboardTag();
  void AddDotNetTask();
  void AddProductTask(bool x64, int startId);
  void AddDependentTasks(bool x64, int startId);
  void ChooseSaveFolder(const std::wstring& url);
  // Runs one downloaded task's installer and reports it; the value reported
  // to the window.
  void RunInstaller(DownTask& task, int doneBefore);
  int RunPackage(DownTask& task);
  void ReportInstallFinish(DownTask& task, int reported);
  // The task named by StartupProduct; null when there is none.
  DownTask* StartupTask();
  std::wstring PageQueryText();
  void SetStatisticsTexts();
  // Hands one task to the engine.
  void AddToEngine(const DownTask& task);

  // The runtime configuration's value when not empty, else the product
  // configuration's, read under runtimeLock_.
  std::wstring ServerFirst(std::wstring RuntimeConfig::*server, std::wstring ProductConfig::*local) const;
  mutable std::mutex runtimeLock_;

  // Created in the constructor, deleted in the destructor: the engine's
  // threads may call back until then.
  std::unique_ptr<ns_VYN::IDownloaderManager> engine_;
};

// The process-wide manager.
KivMgr& TheKivMgr();
