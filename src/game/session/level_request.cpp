/*
 * Turns a level request into the JSON argument of a scene load and back. FromJson accepts an
 * object whose "scene" and "level" are both strings, and Of applies it to a loaded scene.
 */
#include "game/session/level_request.h"

#include "engine/core/scene.h"
#include "game/session/level_session.h"

engine::Json LevelRequest::ToJson() const { return {{"scene", scene}, {"level", level}}; }

std::optional<LevelRequest> LevelRequest::FromJson(const engine::Json& argument) {
  if (!argument.is_object()) return std::nullopt;
  const auto scene = argument.find("scene");
  const auto level = argument.find("level");
  if (scene == argument.end() || !scene->is_string() || level == argument.end() || !level->is_string())
    return std::nullopt;
  return LevelRequest{scene->get<std::string>(), level->get<std::string>()};
}

LevelRequest LevelRequest::Restart(const engine::Scene& scene) { return {scene.name(), scene.name()}; }

void LevelRequest::Mirror() const { LevelManager_GS::LevelManager_LevelNameToLoad = scene; }

std::optional<LevelRequest> LevelRequest::Of(const engine::Scene* scene) {
  // A null scene gives the same empty result as an argument FromJson rejects.
  return scene ? FromJson(scene->argument()) : std::nullopt;
}
