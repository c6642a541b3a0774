#include "game/localization/language_selection.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/platform/system_language.h"
#include "engine/prefs/prefs.h"
#include "game/localization/text_library.h"
#include "game/session/save_data.h"

VARNOK_COMPONENT(LanguageGetSystemLanguage, engine::Behaviour) {
  t.Field("lang", &LanguageGetSystemLanguage::lang);
  t.Field("keepChosen", &LanguageGetSystemLanguage::keepChosen);
}
VARNOK_COMPONENT(SetLanguageForFirstStart, engine::Behaviour) {}
VARNOK_COMPONENT(Language_Null_Cheker, engine::Behaviour) {}
VARNOK_COMPONENT(LanguageRoundSwitch, engine::Behaviour) {
  t.Field("MaxLanguages", &LanguageRoundSwitch::MaxLanguages);
  t.Handler("NextLanguage", &LanguageRoundSwitch::NextLanguage);
  t.Handler("PrevLanguage", &LanguageRoundSwitch::PrevLanguage);
  t.Handler("SetLanguageNum", &LanguageRoundSwitch::SetLanguageNum);
}
VARNOK_COMPONENT(LanguageMarkers, engine::Behaviour) {
  t.Field("EnActive", &LanguageMarkers::EnActive);
  t.Field("RuActive", &LanguageMarkers::RuActive);
  t.Field("CnActive", &LanguageMarkers::CnActive);
  t.Field("UaActive", &LanguageMarkers::UaActive);
}
VARNOK_COMPONENT(LanguageChecker, LanguageMarkers) {}
VARNOK_COMPONENT(LanguageCheckerChanger, LanguageMarkers) {}

namespace language {

std::string CodeOf(int number) {
  if (number < 1 || number > static_cast<int>(TextLibrary::kLanguageCodes.size())) return {};
  return std::string(TextLibrary::kLanguageCodes[static_cast<size_t>(number - 1)]);
}

bool CarriesText(int number) { return number == 1 || number == 7 || number == 10 || number == 11; }

int StoredNumber() { return engine::Prefs::GetInt(SaveKeys::kLanguageNum, 0); }

}  // namespace language

namespace {
// Direct writes: the switch writes every frame, which must not cost a disk transaction each
// time, so only a change is written, and it is saved by the end of its frame: the language the
// player saw applied survives a kill on the next one.
void SetNumber(int n) {
  if (engine::Prefs::HasKey(SaveKeys::kLanguageNum) && language::StoredNumber() == n) return;
  engine::Prefs::SetInt(SaveKeys::kLanguageNum, n);
  engine::Prefs::SaveAtFrameEnd();
}
// The switch's late tick names the code every frame; the store only hears of a change.
void SetCode(const std::string& code) {
  if (engine::Prefs::HasKey(SaveKeys::kLanguageName) && engine::Prefs::GetString(SaveKeys::kLanguageName) == code)
    return;
  engine::Prefs::SetString(SaveKeys::kLanguageName, code);
  engine::Prefs::SaveAtFrameEnd();
}
}  // namespace

int LanguageGetSystemLanguage::NumberFor(const std::string& name) {
  if (name == "Chinese" || name == "ChineseSimplified" || name == "ChineseTraditional") return 7;
  if (name == "Russian") return 10;
  if (name == "Ukrainian") return 11;
  return 1;  // English, and every language the game has no texts for
}

void LanguageGetSystemLanguage::OnCreate() {
  lang = engine::platform::SystemLanguageName();
  if (keepChosen && language::StoredNumber() > 0) return;
  SetNumber(NumberFor(lang));
}

void SetLanguageForFirstStart::OnStart() {
  if (language::StoredNumber() <= 0) SetNumber(1);
}

void Language_Null_Cheker::OnTick() {
  if (language::StoredNumber() > 0) return;
  SetNumber(1);
  SetCode("en");
  engine::World& world = object().world();
  if (engine::Scene* scene = world.activeScene()) {
    engine::Log::Write("language: no language was set; English, and " + scene->name() + " again");
    world.LoadScene(scene->name());
  }
}

void LanguageRoundSwitch::Click() {
  if (auto* source = GetComponent<engine::AudioSource>()) source->Play();
}

void LanguageRoundSwitch::NextLanguage() {
  SetNumber(language::StoredNumber() + 1);
  Click();
}

void LanguageRoundSwitch::PrevLanguage() {
  // The late tick passes over empty languages upwards only; stepping down past them here keeps a
  // press of "previous" from landing back where it started.
  int n = language::StoredNumber() - 1;
  for (int guard = 0; guard < MaxLanguages; ++guard) {
    if (n < 1) n = MaxLanguages;
    if (language::CarriesText(n)) break;
    --n;
  }
  SetNumber(n);
  Click();
}

void LanguageRoundSwitch::SetLanguageNum(int number) {
  if (number < 1 || number > MaxLanguages) return;
  SetNumber(number);
  Click();
}

void LanguageRoundSwitch::OnTick() {
  if (language::StoredNumber() > MaxLanguages) SetNumber(1);
  if (language::StoredNumber() <= 0) SetNumber(MaxLanguages);
}

void LanguageRoundSwitch::OnLateTick() {
  // Every check reads the stored number afresh, so a run of empty languages is passed over
  // within this one late tick.
  for (int n = 1; n <= LanguageRoundSwitch::kMaxLanguages; ++n) {
    const int stored = language::StoredNumber();
    if (stored != n) continue;
    SetCode(language::CodeOf(n));
    if (!language::CarriesText(n)) SetNumber(stored + 1);
  }
}

void LanguageMarkers::ShowStored() {
  const int n = language::StoredNumber();
  // All hidden but the one shown; a marker already in its state is left alone (setting an object
  // active as it is changes nothing), so the changer's every-frame run does not blink it.
  engine::Object* const markers[] = {EnActive, RuActive, CnActive, UaActive};
  engine::ShowOnly(markers, n == 1 ? 0 : n == 10 ? 1 : n == 7 ? 2 : n == 11 ? 3 : -1);
}
