#pragma once
// kiv-on-platform: the installer itself (its start-up, its window, its run)
// with its services pointed at a demo platform on other ports
// (KIV_INSTALL_PLATFORM_DATA, see platform_redirect.h), for tests and the
// demo that run the whole installer against a platform of their own; its
// fork copies are this program again, with the same environment. On Windows,
// where no machine profile scripts the user, KIV_INSTALL_DESK_USER may name
// a JSON file with the scripted user's actions (platform/desk_actions_json.h),
// and KIV_INSTALL_FAULT_AFTER_MS makes the program fault after that long.
// The shipped installer takes no such setting: its services are the
// deployment's and its user is a person.
#include <string>

// Redirects the services, seats the scripted user and runs the installer on
// `ansiCommandLine` (the command line without the program name); its exit
// code, or 2 when the platform named can not be used.
int RunOnPlatform(const std::string& ansiCommandLine);
