#pragma once
// The game's saved values. SaveDataCore is typed access to any preference key; SaveData names the
// values the game keeps (coins, selected truck, options, ...). Every write through either is saved
// to disk at once, so nothing a player earned depends on the next scene switch or a clean quit.
#include <string>
#include <string_view>

// Typed access to any key. A bool is stored as the int 1 or 0, and only a stored 1 reads as true.
class SaveDataCore {
 public:
  static int GetInt(std::string_view name, int defaultValue);
  static void SetInt(std::string_view name, int value);
  static float GetFloat(std::string_view name, float defaultValue);
  static void SetFloat(std::string_view name, float value);
  static bool GetBool(std::string_view name, bool defaultValue);
  static void SetBool(std::string_view name, bool value);
  static bool IsExist(std::string_view name);
  static std::string GetString(std::string_view name, std::string_view defaultValue);
  static void SetString(std::string_view name, std::string_view value);
};

// Every key the game keeps, in one place so that no two places spell one differently. The kind
// and the default a read of an absent key yields are noted where the key is read through SaveData;
// keys read directly carry the default the reading component uses.
struct SaveKeys {
  static constexpr std::string_view kCoins = "Coins";                                    // int, 0
  static constexpr std::string_view kCarNum = "CarNum";                                  // int, 1 (0 read directly)
  static constexpr std::string_view kCarUnlockedPrefix = "CarUnlocked_";                 // + truck number; int, 0
  static constexpr std::string_view kUnlockedPrefix = "Unlocked_";                       // + group + level; int, 0
  static constexpr std::string_view kLastLevel = "LastLevel";                            // int, 1
  static constexpr std::string_view kDifficult = "Difficult";                            // int, 0
  static constexpr std::string_view kNextLoadedLevel = "NextLoadedLevel";                // int, written only
  static constexpr std::string_view kControlType = "ControlType";                        // int, 0
  static constexpr std::string_view kAutoTransmission = "AutoTransmission";              // int, 0
  static constexpr std::string_view kAutoRevers = "AutoRevers";                          // int, 0
  static constexpr std::string_view kSensitivity = "Sensitivity";                        // float, 0.5 (0 read directly)
  static constexpr std::string_view kFrameRate = "FrameRate";                            // int, 60
  static constexpr std::string_view kQualityLevel = "QualityLevel";                      // int, 4
  static constexpr std::string_view kShadowQualityNum = "ShadowQualityNum";              // int, 0
  static constexpr std::string_view kShadowDistanceNum = "ShadowDistanceNum";            // int, 0
  static constexpr std::string_view kTextureQualityNum = "TextureQualityNum";            // int, 0
  static constexpr std::string_view kTreeDistance = "TreeDistance";                      // int, 0
  static constexpr std::string_view kMusicVolume = "volume_music";                       // float, 1
  static constexpr std::string_view kSoundVolume = "volume_sounds";                      // float, 1
  static constexpr std::string_view kSoundEffectsVolume = "SoundEffectsVolume";          // float, 0
  static constexpr std::string_view kDayNight = "DayNight";                              // bool as int, false
  static constexpr std::string_view kSunPosX = "SunPosX";                                // float, 0
  static constexpr std::string_view kLanguageNum = "LanguageNum";                        // int, 0
  static constexpr std::string_view kLanguageName = "LanguageName";                      // string, empty
  static constexpr std::string_view kStatFirstDay = "stat_first_day";                    // string
  static constexpr std::string_view kStatLastDayStart = "stat_last_day_start";           // int
  static constexpr std::string_view kStatGameSession = "stat_game_session";              // int
  static constexpr std::string_view kStatTimerPrefix = "stat_timer_";                    // + timer name; string
  static constexpr std::string_view kAdsInterstitialCount = "ads_interstatial_count";    // int, 0
  static constexpr std::string_view kAdsRewardedStarted = "ads_rewarded_count_started";  // int, 0
  static constexpr std::string_view kAdsRewardedCompleted = "ads_rewarded_count_completed";  // int, 0
  static constexpr std::string_view kRotator = "rotator";                                    // string, empty
  static constexpr std::string_view kTouchSteerGS = "TouchSteerGS";                          // string, empty
};

// The game's named saved values; each setter saves at once.
class SaveData {
 public:
  static int Coins();
  static void SetCoins(int value);
  static int FrameRate();
  static void SetFrameRate(int value);
  static int CarNum();
  static void SetCarNum(int value);
  static int LastLevel();
  static void SetLastLevel(int value);
  // The lock flag of a truck: 1 locked, 0 (or absent) unlocked.
  static int GetCarLock(int carNum);
  static void SetCarLock(int carNum, int unlocks);
  static float Sensitivity();
  static void SetSensitivity(float value);
  static float MusicVolume();
  static void SetMusicVolume(float value);
  static float SoundVolume();
  static void SetSoundVolume(float value);
  static int QualityLevel();
  static void SetQualityLevel(int value);
  static bool IsDayNight();
  static void SetIsDayNight(bool value);

  // "CarUnlocked_" followed by the decimal truck number.
  static std::string CarLockKey(int carNum);
};
