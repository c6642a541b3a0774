/*
 * Keeps the data folder's path in a function-local static, takes the version from a build macro,
 * and passes Quit on to the current world, if there is one.
 */
#include "engine/core/application.h"

#include "engine/core/world.h"

namespace engine {
namespace {
std::string& DataPath() {
  static std::string path;
  return path;
}
}  // namespace

std::string Application::version() {
#ifdef VARNOK_VERSION
  return VARNOK_VERSION;
#else
  return "0.0.0";
#endif
}

const std::string& Application::persistentDataPath() { return DataPath(); }
void Application::SetPersistentDataPath(std::string path) { DataPath() = std::move(path); }

void Application::Quit() {
  if (World* w = World::Current()) w->RequestQuit();
}

}  // namespace engine
