// kiv-on-platform on Windows: a GUI program like the installer (see
// on_platform.h).
#include <windows.h>

#include "tools/kiv_install/on_platform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) { return RunOnPlatform(lpCmdLine ? lpCmdLine : ""); }
