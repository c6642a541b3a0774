#pragma once
// Pictures for the headlight button, written as ui/headlight_on.png and ui/headlight_off.png.
#include <filesystem>
#include <string>

namespace trucks {
bool WriteLampIcons(const std::filesystem::path& uiDir, std::string& error);
}
