/*
 * Builds the command line for one install task from an InstallLineInput. BuildInstallLine first
 * rejects any path that could break out of its quotes, then picks the line by kind: a fixed line
 * for the .NET Framework, BuildDependentLine for a dependent, BuildProductLine for anything else.
 * Values from outside pass through AppendValue or AppendToken, which keep only plain words and log
 * a warning otherwise, so the log lines record each step in order.
 */
#include "manager/install_command_line.h"

#include <cwctype>

#include "system/text_convert.h"

namespace {

// Upper bound used by SwitchValueIsPlain: 260 characters pass, 261 do not.
constexpr size_t kMaxSwitchValue = 260;
constexpr wchar_t kQuote = L'"';

std::wstring Quoted(const std::wstring& path) { return kQuote + path + kQuote; }

// Appends " /NAME=value" when the value is plain (or empty); a value that is
// not is left out and logged, since it could change what the elevated
// package does.
void AppendValue(InstallLine* out, const wchar_t* prefix, const std::wstring& value, const char* what) {
  // An empty value still writes the bare prefix, e.g. " /LANG=" with nothing after it.
  if (value.empty() || SwitchValueIsPlain(value)) {
    out->commandLine += prefix + value;
    return;
  }
  out->logLines.push_back(std::string("[WARN] BuildInstallPara, ") + what + " left out: not a plain word.");
}

std::wstring LogPath(const InstallLineInput& in) {
  // With tempFolder "C:\T\" and task 1234 this gives "C:\T\KIV-1234.log".
  return in.tempFolder + L"KIV-" + std::to_wstring(in.taskId) + L".log";
}

void AppendToken(const InstallLineInput& in, const char* logLine, InstallLine* out) {
  if (in.productInstallArg.empty()) return;
  // The info line is logged before the check, so a rejected token leaves both the info and the
  // warning; token is set only when it went into the line.
  out->logLines.push_back(logLine);
  if (!SwitchValueIsPlain(in.productInstallArg)) {
    out->logLines.push_back("[WARN] BuildInstallPara, token left out: not a plain word.");
    return;
  }
  out->token = in.productInstallArg;
  out->commandLine += L" /TOKEN_PRODUCTINSTALL_ARG=" + in.productInstallArg;
}

std::wstring DirSwitches(const std::wstring& dir) { return L" /installpath: " + Quoted(dir) + L" /DIR=" + Quoted(dir); }

void BuildDependentLine(const InstallLineInput& in, InstallLine* out) {
  out->logLines.push_back("[INFO] BuildInstallPara dependent startup=[" + std::to_string(in.isStartupProduct ? 1 : 0) +
                          "].");
  out->commandLine = L"/VERYSILENT /NOPAGE";
  AppendValue(out, L" /LANG=", in.langCode, "language code");
  out->commandLine += L" /LOG=" + Quoted(LogPath(in)) + L" /KIVWIN=" + IntToHexText(in.windowHandle);
  out->commandLine += L" /PID=" + std::to_wstring(in.taskId);
  // Only the startup dependent gets a folder; otherwise installDir and productExePath stay empty.
  if (in.isStartupProduct) {
    out->installDir = in.startupDependentFolder;
    out->productExePath = out->installDir + in.productExe;
    out->commandLine += DirSwitches(out->installDir);
  }
  AppendToken(in, "[INFO] BuildInstallPara dependent arg.", out);
  if (in.forkCompanion) out->commandLine += L" /NOTRUN /HOSTINFOPATH=" + Quoted(in.hostInfoPath);
}

void BuildProductLine(const InstallLineInput& in, InstallLine* out) {
  out->logLines.push_back("[INFO] BuildInstallPara, product startup=[" + std::to_string(in.isStartupProduct ? 1 : 0) +
                          "].");
  // The startup product goes to productFolder; otherwise the product installs into the startup
  // dependent's folder.
  out->installDir = in.isStartupProduct ? in.productFolder : in.startupDependentFolder;
  out->packageLogPath = LogPath(in);
  out->productExePath = out->installDir + in.productExe;
  out->commandLine = L"/VERYSILENT /NOPAGE";
  AppendValue(out, L" /LANG=", in.langCode, "language code");
  out->commandLine += L" /LOG=" + Quoted(out->packageLogPath);
  out->commandLine += DirSwitches(out->installDir) + L" /KIVWIN=" + IntToHexText(in.windowHandle);
  out->commandLine += L" /PID=" + std::to_wstring(in.taskId);
  // The empty check skips the switch entirely, where AppendValue alone would write a bare "
  // /SCENE_CODE=".
  if (!in.sceneCode.empty()) AppendValue(out, L" /SCENE_CODE=", in.sceneCode, "scene code");
  AppendToken(in, "[INFO] BuildInstallPara product arg.", out);
  if (in.taskId == kCompanionProductId) out->commandLine += L" /NOTRUN";
  // The tag goes in as its own word after a blank, not as a switch.
  if (!in.clipboardTag.empty()) AppendValue(out, L" ", in.clipboardTag, "clipboard tag");
}

}  // namespace

bool SwitchValueIsPlain(const std::wstring& value) {
  if (value.empty() || value.size() > kMaxSwitchValue) return false;
  for (wchar_t c : value) {
    // ASCII letters and digits only, so "café" fails; PathIsQuotable, by contrast, allows
    // non-ASCII.
    const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                       std::wstring_view(L"-_.:,=+~@#").find(c) != std::wstring_view::npos;
    if (!plain) return false;
  }
  return true;
}

bool PathIsQuotable(const std::wstring& path) {
  for (wchar_t c : path) {
    if (c == kQuote || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

InstallLine BuildInstallLine(const InstallLineInput& in) {
  InstallLine out;
  // Every path is checked before any text is built, so a rejected path returns ok false with an
  // empty line.
  for (const std::wstring* path :
       {&in.tempFolder, &in.productFolder, &in.startupDependentFolder, &in.productExe, &in.hostInfoPath}) {
    if (!PathIsQuotable(*path)) {
      out.logLines.push_back("[ERROR] BuildInstallPara, a path holds a quotation mark or control character.");
      return out;
    }
  }
  switch (in.kind) {
    case 0:
      out.logLines.push_back("[INFO] BuildInstallPara, common.");
      out.commandLine = L"/VERYSILENT /NOPAGE ";
      break;
    case 1:
      BuildDependentLine(in, &out);
      break;
    default:
      BuildProductLine(in, &out);
      break;
  }
  out.ok = true;
  return out;
}
