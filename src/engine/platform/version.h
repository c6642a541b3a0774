#pragma once
// The application's version text, fixed by the build (the project version in CMake).
#include <string>

namespace engine::platform {

std::string VersionText();

}  // namespace engine::platform
