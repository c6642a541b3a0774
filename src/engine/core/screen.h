#pragma once
// The screen (or window) the game draws to. The window updates it; headless runs keep the default.
namespace engine {

struct Screen {
  static inline int width = 1280;
  static inline int height = 720;
  static inline float dpi = 96.0f;
  static inline bool fullScreen = false;
};

}  // namespace engine
