/*
 * Forwards typed reads and writes to the preference store, with the named accessors adding a key
 * and a default on top. Getters here never write their default back, so an absent key stays absent
 * until a setter runs. Setters compare nothing first and end in Prefs::Save, so code that runs
 * each frame should check for a change before calling one. Values pass through without a range
 * check.
 */
#include "game/session/save_data.h"

#include "engine/prefs/prefs.h"

using engine::Prefs;

int SaveDataCore::GetInt(std::string_view name, int defaultValue) { return Prefs::GetInt(name, defaultValue); }

void SaveDataCore::SetInt(std::string_view name, int value) {
  Prefs::SetInt(name, value);
  Prefs::Save();
}

float SaveDataCore::GetFloat(std::string_view name, float defaultValue) { return Prefs::GetFloat(name, defaultValue); }

void SaveDataCore::SetFloat(std::string_view name, float value) {
  Prefs::SetFloat(name, value);
  Prefs::Save();
}

bool SaveDataCore::GetBool(std::string_view name, bool defaultValue) {
  // Tested first so the default applies to an absent key alone: with a default of true, a stored 0
  // or 2 still gives false.
  if (!Prefs::HasKey(name)) return defaultValue;
  // A key that exists but holds a float or a text reads as 0 here, so it is false, not the default.
  return Prefs::GetInt(name, 0) == 1;
}

void SaveDataCore::SetBool(std::string_view name, bool value) { SetInt(name, value ? 1 : 0); }

// Tells an absent key from one that holds the default, which GetInt(name, 0) cannot do.
bool SaveDataCore::IsExist(std::string_view name) { return Prefs::HasKey(name); }

std::string SaveDataCore::GetString(std::string_view name, std::string_view defaultValue) {
  return Prefs::GetString(name, defaultValue);
}

void SaveDataCore::SetString(std::string_view name, std::string_view value) {
  Prefs::SetString(name, value);
  Prefs::Save();
}

int SaveData::Coins() { return SaveDataCore::GetInt(SaveKeys::kCoins, 0); }
void SaveData::SetCoins(int value) { SaveDataCore::SetInt(SaveKeys::kCoins, value); }

// 60 is also the top of the 45 to 60 range FrameRateSwitcher wraps within.
int SaveData::FrameRate() { return SaveDataCore::GetInt(SaveKeys::kFrameRate, 60); }
void SaveData::SetFrameRate(int value) { SaveDataCore::SetInt(SaveKeys::kFrameRate, value); }

int SaveData::CarNum() { return SaveDataCore::GetInt(SaveKeys::kCarNum, 1); }
void SaveData::SetCarNum(int value) { SaveDataCore::SetInt(SaveKeys::kCarNum, value); }

int SaveData::LastLevel() { return SaveDataCore::GetInt(SaveKeys::kLastLevel, 1); }
void SaveData::SetLastLevel(int value) { SaveDataCore::SetInt(SaveKeys::kLastLevel, value); }

std::string SaveData::CarLockKey(int carNum) {
  // The prefix is a string_view, so it is copied into a string before the number is appended: 3
  // gives "CarUnlocked_3".
  return std::string(SaveKeys::kCarUnlockedPrefix) + std::to_string(carNum);
}
// The temporary key lives until the call returns, so the view passed on stays valid.
int SaveData::GetCarLock(int carNum) { return SaveDataCore::GetInt(CarLockKey(carNum), 0); }
void SaveData::SetCarLock(int carNum, int unlocks) { SaveDataCore::SetInt(CarLockKey(carNum), unlocks); }

float SaveData::Sensitivity() { return SaveDataCore::GetFloat(SaveKeys::kSensitivity, 0.5f); }
void SaveData::SetSensitivity(float value) { SaveDataCore::SetFloat(SaveKeys::kSensitivity, value); }

float SaveData::MusicVolume() { return SaveDataCore::GetFloat(SaveKeys::kMusicVolume, 1.0f); }
void SaveData::SetMusicVolume(float value) { SaveDataCore::SetFloat(SaveKeys::kMusicVolume, value); }

// Multiplied into an effect's own maximum, so the default 1 leaves that maximum unchanged.
float SaveData::SoundVolume() { return SaveDataCore::GetFloat(SaveKeys::kSoundVolume, 1.0f); }
void SaveData::SetSoundVolume(float value) { SaveDataCore::SetFloat(SaveKeys::kSoundVolume, value); }

// AutoQuality steps from here: 4 at 40 fps becomes 3.
int SaveData::QualityLevel() { return SaveDataCore::GetInt(SaveKeys::kQualityLevel, 4); }
void SaveData::SetQualityLevel(int value) { SaveDataCore::SetInt(SaveKeys::kQualityLevel, value); }

bool SaveData::IsDayNight() { return SaveDataCore::GetBool(SaveKeys::kDayNight, false); }
void SaveData::SetIsDayNight(bool value) { SaveDataCore::SetBool(SaveKeys::kDayNight, value); }
