#pragma once
#include <string>

namespace demo_package {
// The bytes of the demo product's program that the package installs.
std::string AppPayload();
}  // namespace demo_package
