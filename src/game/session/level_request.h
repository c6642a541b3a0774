#pragma once
// One ask for a level or a menu: built where the player (or the route driver, or a replay) asks,
// carried by the scene load to the loading scene, which loads what it names. Nothing is left in a
// static for the loading scene to find, so a second ask can never be mixed up with a first.
#include <optional>
#include <string>

#include "engine/core/reflection.h"

namespace engine {
class Scene;
}

struct LevelRequest {
  std::string scene;  // the scene to end up in
  std::string level;  // the name it was asked for by: a catalogue level, or the scene's own name

  engine::Json ToJson() const;
  // The request a scene was loaded with; nothing when the load carried none (or a damaged one).
  static std::optional<LevelRequest> FromJson(const engine::Json& argument);
  // The request the given scene was loaded with.
  static std::optional<LevelRequest> Of(const engine::Scene* scene);
  // A restart: the scene now loaded, asked for by its own name.
  static LevelRequest Restart(const engine::Scene& scene);
  // Mirrors the target into LevelManager_GS::LevelManager_LevelNameToLoad for the readers that
  // report the level by it (the analytics, the automation driver); nothing loads from the mirror.
  void Mirror() const;

  bool operator==(const LevelRequest&) const = default;
};
