#include "game/services/start_player_pref_check.h"

#include <string>

#include "engine/core/object.h"
#include "engine/prefs/prefs.h"
#include "game/monetization/ads.h"
#include "game/monetization/analytics.h"
#include "game/services/statistics.h"
#include "game/session/save_data.h"

namespace {

// Written straight to the store, not flushed here: the engine saves them with its next flush.
void SetIntIfAbsent(std::string_view key, int value) {
  if (!engine::Prefs::HasKey(key)) engine::Prefs::SetInt(key, value);
}
void SetFloatIfAbsent(std::string_view key, float value) {
  if (!engine::Prefs::HasKey(key)) engine::Prefs::SetFloat(key, value);
}

}  // namespace

void StartPlayerPrefCheck::OnCreate() {
  // Statistics first: analytics reports their day counters, and the ads' cooldown is a timer.
  Interaction::Init();
  Analytics::Init();
  Ads::InitAds();

  SetIntIfAbsent(SaveKeys::kCarNum, 1);
  SetIntIfAbsent(SaveKeys::kControlType, 1);
  SetIntIfAbsent(SaveKeys::kAutoRevers, 1);
  SetIntIfAbsent(SaveKeys::kAutoTransmission, 1);
  SetFloatIfAbsent(SaveKeys::kSoundEffectsVolume, 1.0f);
  SetFloatIfAbsent(SaveKeys::kSensitivity, 0.5f);
  SetIntIfAbsent(SaveKeys::kTreeDistance, 0);
  SetIntIfAbsent(SaveKeys::kShadowQualityNum, 1);

  // The locks are written together: truck 1's flag stands for all of them.
  if (engine::Prefs::HasKey(SaveData::CarLockKey(1))) return;
  engine::Prefs::SetInt(SaveData::CarLockKey(1), 0);
  for (int n = 2; n <= MaxCars; ++n) engine::Prefs::SetInt(SaveData::CarLockKey(n), 1);
}

VARNOK_COMPONENT(StartPlayerPrefCheck, engine::Behaviour) {}
