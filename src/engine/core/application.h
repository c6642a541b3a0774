#pragma once
// Facts about the running application that the game asks the engine for.
#include <string>

namespace engine {

class Application {
 public:
  static inline int targetFrameRate = -1;  // -1: as fast as the display allows
  static inline bool isFocused = true;
  // The process was started only to play a replay back: nothing it does is a player's play.
  static inline bool isReplayWatch = false;
  static inline bool isDevelopmentBuild =
#ifdef VARNOK_DEVELOPMENT_BUILD
      true;
#else
      false;
#endif
  static std::string version();
  // The data folder: prefs, logs, caches. Set by the executable (or a test) before the world starts.
  static const std::string& persistentDataPath();
  static void SetPersistentDataPath(std::string path);
  static void Quit();
};

}  // namespace engine
