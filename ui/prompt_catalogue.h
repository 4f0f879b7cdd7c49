#pragma once
// The window's prompts: for each, the message box type and the language
// keys of its title, content and buttons, and the page its "pop_view" and
// "pop_click" events name. An empty key is an empty text (the button is not
// shown); an empty page raises no events.
#include <string>

enum class Prompt {
  kOverwrite,
  kProductRunning,
  kProtectedFolder,
  kNoDiskSpace,
  kFolderNotWritable,
  kInvalidFolder,
  kDiskFullWhileDownloading,
  kNotSupportX86,
  kCloseConfirmation,
  kProductValueOffer,
  kReportSent,
};

struct PromptSpec {
  int type = 0;  // 0 information, 1 warning, 2 error, 3 offer
  const wchar_t* title = L"";
  // Content keys; a second one is joined to the first with a blank.
  const wchar_t* content = L"";
  const wchar_t* contentMore = L"";
  const wchar_t* ok = L"";
  const wchar_t* cancel = L"";
  const char* page = "";
};

const PromptSpec& PromptSpecOf(Prompt prompt);

// The title key a message box shows when it is given none: "information",
// "warning" or "error" by type; empty for other types.
const wchar_t* DefaultTitleKey(int type);
