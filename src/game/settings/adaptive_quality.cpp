#include "game/settings/adaptive_quality.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/quality_settings.h"
#include "engine/render/terrain.h"
#include "game/session/save_data.h"
#include "game/settings/graphics_settings.h"

VARNOK_COMPONENT(AutoQuality, engine::Behaviour) {
  t.Field("AvgFps", &AutoQuality::AvgFps);
  t.Field("AFpsSumm", &AutoQuality::AFpsSumm);
  t.Field("ATimeSumm", &AutoQuality::ATimeSumm);
  t.Field("m_levelOfQuality", &AutoQuality::m_levelOfQuality);
  t.Handler("RepeteableUpdate", &AutoQuality::RepeteableUpdate);
  t.Handler("RepeteableSetQuality", &AutoQuality::RepeteableSetQuality);
}

void AutoQuality::OnStart() {
  _Camera = GetComponent<engine::Camera>();
  m_terrain = engine::Terrain::activeTerrain();
  if (!_Camera)
    engine::Log::Write("AutoQuality: " + object().Path() + " has no camera; the view distance stays as it is");
  if (!m_terrain)
    engine::Log::Write("AutoQuality: the scene has no active terrain; the tree settings stay as they are");
  m_levelOfQuality = SaveData::QualityLevel();
  AFpsSumm = 0;
  ATimeSumm = 0;
  ApplyQuality(m_levelOfQuality);
  InvokeRepeating("RepeteableUpdate", 60, 60);
  Invoke("RepeteableUpdate", 10);
  Invoke("RepeteableSetQuality", 11);
}

void AutoQuality::OnTick() {
  AFpsSumm += 1;
  ATimeSumm += engine::Time::deltaTime;
  // No time has passed yet on a frame whose game time stands still: keep the last average. Frame
  // times summed as floats come out a hair long, so a steady 30 frames a second would truncate
  // to 29 without the small allowance.
  if (ATimeSumm > 0) AvgFps = static_cast<int>(AFpsSumm / ATimeSumm + 1e-3f);
}

// Every level camera carries one, and the cameras not in use are switched off: their scheduled
// calls go on, but only the camera in use has measured anything, so only it may judge the rate.
void AutoQuality::RepeteableUpdate() {
  if (isActiveAndEnabled()) UpdateQuality(m_levelOfQuality, AvgFps);
}

void AutoQuality::RepeteableSetQuality() {
  if (isActiveAndEnabled()) ApplyQuality(SaveData::QualityLevel());
}

void AutoQuality::UpdateQuality(int currentQuality, int fps) {
  int level = currentQuality;
  if (fps < 46) level = currentQuality - 1;
  else if (fps > 56) level = currentQuality + 1;
  level = std::clamp(level, kMinLevel, kMaxLevel);
  SaveData::SetQualityLevel(level);
  engine::Log::Write("Calculate LevelOfQuality = " + std::to_string(level) + " / fps = " + std::to_string(fps));
}

void AutoQuality::ApplyQuality(int) {
  if (_Camera) _Camera->farClipPlane = 180;
  // The player's shadow choice holds in the level: shadows off stay off, and the chosen distance
  // replaces the fixed 30 m. Without a stored choice the fixed settings stand.
  const bool chosen = engine::Prefs::HasKey(SaveKeys::kShadowQualityNum);
  engine::QualitySettings::shadowDistance = chosen ? graphics::StoredShadowDistance() : 30;
  engine::QualitySettings::shadowResolution = engine::ShadowResolution::Low;
  engine::QualitySettings::shadows = chosen && engine::Prefs::GetInt(SaveKeys::kShadowQualityNum, 0) == 0
                                         ? engine::ShadowQuality::Disable
                                         : engine::ShadowQuality::All;
  if (m_terrain) {
    m_terrain->treeDistance = graphics::StoredTreeDistance();
    m_terrain->treeMaximumFullLODCount = 15;
    m_terrain->treeBillboardDistance = 80;
    m_terrain->treeCrossFadeLength = 30;
  }
  engine::Log::Write("Apply LevelOfQuality = 1");
}
