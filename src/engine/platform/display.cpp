#include "engine/platform/display.h"

#include <dlfcn.h>

#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>

#include "engine/core/screen.h"

namespace engine::platform {

std::optional<DisplayFacts> QueryDisplay() {
  // SDL belongs to the window and input modules. We only ask the SDL they already loaded
  // (RTLD_NOLOAD), so this module neither links SDL nor starts its video by itself.
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (!sdl) return std::nullopt;
  auto wasInit = reinterpret_cast<decltype(&SDL_WasInit)>(dlsym(sdl, "SDL_WasInit"));
  auto getDpi = reinterpret_cast<decltype(&SDL_GetDisplayDPI)>(dlsym(sdl, "SDL_GetDisplayDPI"));
  auto getMode = reinterpret_cast<decltype(&SDL_GetDesktopDisplayMode)>(dlsym(sdl, "SDL_GetDesktopDisplayMode"));
  std::optional<DisplayFacts> facts;
  if (wasInit && getDpi && getMode && wasInit(SDL_INIT_VIDEO) != 0) {
    DisplayFacts f;
    SDL_DisplayMode mode{};
    if (getMode(0, &mode) == 0) {
      f.width = mode.w;
      f.height = mode.h;
    }
    float diagonal = 0, horizontal = 0, vertical = 0;
    if (getDpi(0, &diagonal, &horizontal, &vertical) == 0) f.dpi = diagonal > 0 ? diagonal : horizontal;
    if (f.dpi > 0 || f.width > 0) facts = f;
  }
  dlclose(sdl);
  return facts;
}

bool RefreshScreenDensity() {
  const auto facts = QueryDisplay();
  if (!facts || facts->dpi <= 0) return false;
  Screen::dpi = facts->dpi;
  return true;
}

}  // namespace engine::platform
