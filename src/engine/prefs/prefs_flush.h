#pragma once
// Saves the preference store at the moments a player may leave without warning: a scene switch,
// the window losing focus (a phone app going to the background) and quitting; and at the end of a
// frame whose writes asked for it.
#include "engine/core/world.h"

namespace engine {

class PrefsFlushSystem : public System {
 public:
  explicit PrefsFlushSystem(World&) {}
  void SceneSwitched(Scene&) override;
  void FocusChanged(bool focused) override;
  void Quitting() override;
  void EndFrame() override;
};

}  // namespace engine
