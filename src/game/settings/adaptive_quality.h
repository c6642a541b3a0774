#pragma once
// Adaptive quality on a level camera: fixed view, shadow and tree settings at the start, and a
// quality level between 1 and 8 kept in the store from the measured average frame rate.
#include "engine/core/behaviour.h"

namespace engine {
class Camera;
class Terrain;
}  // namespace engine

class AutoQuality : public engine::Behaviour {
 public:
  static constexpr int kMinLevel = 1;
  static constexpr int kMaxLevel = 8;

  int AvgFps = 0;            // average frames per second since start, truncated
  float AFpsSumm = 0;        // frame ticks counted since start
  float ATimeSumm = 0;       // game seconds over those ticks
  int m_levelOfQuality = 0;  // the stored level when the component started
  engine::Ref<engine::Camera> _Camera;
  engine::Ref<engine::Terrain> m_terrain;

  void OnStart() override;
  void OnTick() override;

  void RepeteableUpdate();
  void RepeteableSetQuality();
  // One step down below 46 fps, one up above 56, clamped to 1..8; stored and logged.
  void UpdateQuality(int currentQuality, int fps);
  // The fixed settings; the level passed in changes none of them.
  void ApplyQuality(int levelOfQuality);
};
