#pragma once
// Facts about the physical display (size and density), asked of SDL when the window has
// brought SDL's video up in this process. Headless runs have no display and keep Screen's
// defaults.
#include <optional>

namespace engine::platform {

struct DisplayFacts {
  int width = 0;   // desktop size in pixels
  int height = 0;
  float dpi = 0;   // dots per inch, diagonal
};

std::optional<DisplayFacts> QueryDisplay();
// Puts the display's density into engine::Screen::dpi; false (and Screen untouched) when
// there is no display to ask.
bool RefreshScreenDensity();

}  // namespace engine::platform
