// The desktop shell of the simulated machine (its "explorer.exe"): started
// with a program's Windows path, it opens that program the way the desktop
// does, and ends. The installer starts a product without start arguments
// this way, with the path unquoted: as the desktop shell takes its whole
// command line, the arguments are joined again.
#include <string>

#include "platform/process.h"
#include "platform/windowing.h"
#include "system/text_convert.h"

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  platform::ShellExecuteRequest request;
  request.verb = L"open";
  for (int i = 1; i < argc; ++i) request.file += (i > 1 ? L" " : L"") + Utf8ToWide(argv[i]);
  request.directory = request.file.substr(0, request.file.find_last_of(L'\\') + 1);
  request.show = platform::kSwShowNormal;
  platform::ShellExecuteResult result;
  return platform::ShellExecuteFile(request, &result) ? 0 : 1;
}
