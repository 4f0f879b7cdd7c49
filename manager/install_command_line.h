#pragma once
// The command lines the installer packages are run with. The packages run
// elevated, so nothing that comes from outside the installer may add a switch
// or leave its quotes: values from the configuration, the server's answer or
// the clipboard go in only when they are plain words (SwitchValueIsPlain),
// and paths only when they hold no quotation mark or control character.
#include <string>
#include <vector>

// What one task's line is made of; the caller gathers it from the task and
// the run.
struct InstallLineInput {
  int kind = 0;  // 0 .NET Framework, 1 dependent, 2 the product
  int taskId = 0;
  std::wstring langCode;
  std::wstring tempFolder;  // ends with "\"
  int windowHandle = 0;     // the main window, written in upper-case hex
  bool isStartupProduct = false;
  std::wstring productFolder;           // InstallPath + brand + "\" + product name + "\"
  std::wstring startupDependentFolder;  // empty when no dependent is the startup product
  std::wstring productExe;
  std::wstring productInstallArg;  // the token, from the configuration or the server
  std::wstring sceneCode;
  std::wstring clipboardTag;   // the product's line only
  bool forkCompanion = false;  // fork mode and the companion: " /NOTRUN" and the host-info file
  std::wstring hostInfoPath;
};

struct InstallLine {
  bool ok = false;  // false: a path could not be quoted safely; nothing is run
  std::wstring commandLine;
  std::wstring installDir;
  std::wstring productExePath;
  std::wstring packageLogPath;        // the product's installer log (kind 2)
  std::wstring token;                 // the token that went into the line, for the statistics
  std::vector<std::string> logLines;  // in order, as the manager logs them
};

// The companion product's id: its line gets " /NOTRUN".
inline constexpr int kCompanionProductId = 10819;

// Letters, digits and "-_.:,=+~@#" only, at most 260 characters: such a value
// can neither end the switch it belongs to nor start another.
bool SwitchValueIsPlain(const std::wstring& value);
// No quotation mark and no control character: the path stays one quoted word.
bool PathIsQuotable(const std::wstring& path);

InstallLine BuildInstallLine(const InstallLineInput& in);
