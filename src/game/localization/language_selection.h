#pragma once
// The current language as two stored values kept in step: the number the settings screen steps
// through ("LanguageNum", 1 to 12) and the code every caption reads ("LanguageName"). Only four
// languages carry texts; the switch never settles on the other eight.
#include <string>

#include "engine/core/behaviour.h"

namespace engine {
class Object;
}

// Language numbers start at 1 in the order of TextLibrary::kLanguageCodes.
namespace language {
// The code of a language number, or the empty text outside 1..12.
std::string CodeOf(int number);
// The number has texts in the library ("en", "zh", "ru", "uk").
bool CarriesText(int number);
// The stored number ("LanguageNum"), 0 when absent.
int StoredNumber();
}  // namespace language

// Sets the language number from the device's system language whenever its scene is created.
class LanguageGetSystemLanguage : public engine::Behaviour {
 public:
  std::string lang;  // the system language's name as last read
  // Leaves a language the player chose alone and only fills in a missing one. The scene that
  // starts the game sets it, so a restart does not undo the player's choice.
  bool keepChosen = false;

  // "English" 1, the Chinese names 7, "Russian" 10, "Ukrainian" 11, anything else 1.
  static int NumberFor(const std::string& systemLanguage);
  void OnCreate() override;
};

// Repairs a missing language number when its scene starts.
class SetLanguageForFirstStart : public engine::Behaviour {
 public:
  void OnStart() override;
};

// Repairs a missing language number and reloads the scene, so the captions that ran once read the
// repaired code when they are created again.
class Language_Null_Cheker : public engine::Behaviour {
 public:
  void OnTick() override;
};

// The settings screen's language switch: the buttons step the number, the frame tick wraps it and
// the late tick turns it into the code, passing over languages that have no texts.
class LanguageRoundSwitch : public engine::Behaviour {
 public:
  static constexpr int kMaxLanguages = 12;
  int MaxLanguages = kMaxLanguages;

  void NextLanguage();
  // Steps down and on past the languages without texts, so it mirrors NextLanguage: "en" goes
  // back to "uk", "zh" to "en", "ru" to "zh".
  void PrevLanguage();
  // Picks a language by its number directly (the language screen's tiles); the late tick writes
  // its code.
  void SetLanguageNum(int number);
  void OnTick() override;
  void OnLateTick() override;

 private:
  void Click();
};

// The four language markers (English, Russian, Chinese, Ukrainian): one shown for the stored
// number, the others hidden.
class LanguageMarkers : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> EnActive;
  engine::Ref<engine::Object> RuActive;
  engine::Ref<engine::Object> CnActive;
  engine::Ref<engine::Object> UaActive;

 protected:
  void ShowStored();
};

// Shows the marker once, when it starts.
class LanguageChecker : public LanguageMarkers {
 public:
  void OnStart() override { ShowStored(); }
};

// Shows the marker on every frame tick.
class LanguageCheckerChanger : public LanguageMarkers {
 public:
  void OnTick() override { ShowStored(); }
};
