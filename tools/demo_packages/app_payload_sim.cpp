// The demo product's program, built into the package so that a downloaded
// package carries everything it installs (KIV_DEMO_APP names the built file).
#include "tools/demo_packages/app_payload.h"

asm(".section .rodata\n"
    ".balign 16\n"
    "kiv_demo_app_begin:\n"
    ".incbin \"" KIV_DEMO_APP
    "\"\n"
    "kiv_demo_app_end:\n"
    ".previous\n");

extern "C" const char kiv_demo_app_begin[];
extern "C" const char kiv_demo_app_end[];

namespace demo_package {
std::string AppPayload() { return std::string(kiv_demo_app_begin, kiv_demo_app_end); }
}  // namespace demo_package
