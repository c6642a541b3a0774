#include "engine/audio/device_chatter.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"

namespace engine::audio {
namespace {

std::mutex gMutex;
std::vector<std::string> gAlsaLines;  // ALSA may speak from OpenAL's mixer thread

// ALSA's error handler type, declared here so the build needs no ALSA headers: the library is
// OpenAL's to load, and there may be none.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void AlsaError(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  std::string entry = std::string("audio: ALSA: ") + (function ? function : "?") + ": " + text;
  if (err) entry += std::string(": ") + std::strerror(err < 0 ? -err : err);
  std::lock_guard lock(gMutex);
  if (gAlsaLines.size() < 1000) gAlsaLines.push_back(std::move(entry));
}

void CaptureAlsa() {
#ifdef __EMSCRIPTEN__
  // The page's sound is Web Audio: there is no ALSA, and the browser's runtime aborts on dlopen.
  return;
#endif
  // The same instance OpenAL's ALSA back end will load: the handler set here is the one it hits.
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;
  if (auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&AlsaError);
  // Kept loaded: unloading would leave ALSA's next error without its handler.
}

void CaptureOpenAl() {
  // OpenAL Soft buffers its log file until the process ends, so its lines cannot be copied into
  // ours as they come: they go beside it, in the data folder, and our log says where.
  if (std::getenv("ALSOFT_LOGFILE")) return;
  const std::string& dir = Application::persistentDataPath();
  if (dir.empty()) return;
  const std::string path = (std::filesystem::path(dir) / "openal.log").string();
  setenv("ALSOFT_LOGFILE", path.c_str(), 1);
  Log::WriteDetail("audio: OpenAL's own messages go to " + path);
}

}  // namespace

void CaptureDeviceChatter() {
  static const bool once = [] {
    CaptureAlsa();
    CaptureOpenAl();
    return true;
  }();
  (void)once;
}

void ForwardDeviceChatter() {
  std::vector<std::string> alsa;
  {
    std::lock_guard lock(gMutex);
    alsa.swap(gAlsaLines);
  }
  for (const auto& l : alsa) Log::WriteDetail(l);
}

}  // namespace engine::audio
