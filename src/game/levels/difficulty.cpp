#include "game/levels/difficulty.h"

#include "engine/audio/audio_source.h"
#include "engine/core/reflection.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game/localization/text_library.h"
#include "game/session/save_data.h"

VARNOK_COMPONENT(SwitchDifficulty, engine::Behaviour) {
  t.Handler("NextDifficult", &SwitchDifficulty::NextDifficult)
      .Handler("PrevDifficult", &SwitchDifficulty::PrevDifficult);
}
VARNOK_COMPONENT(SwitchDifficultyModeText, engine::Behaviour) {}
VARNOK_COMPONENT(YouCanChangeDiffycultyLater, engine::Behaviour) {}
VARNOK_COMPONENT(DifficultySettingsRow, engine::Behaviour) {
  t.Field("Value", &DifficultySettingsRow::Value)
      .Handler("NextDifficult", &DifficultySettingsRow::NextDifficult)
      .Handler("PrevDifficult", &DifficultySettingsRow::PrevDifficult);
}

namespace {

// Direct writes, saved by the end of their frame: the settings screen's row shows the new choice
// at once, and a game killed on the next frame must still have it.
int Stored() { return engine::Prefs::GetInt(SaveKeys::kDifficult, 0); }
void Store(int value) {
  engine::Prefs::SetInt(SaveKeys::kDifficult, value);
  engine::Prefs::SaveAtFrameEnd();
}

void PlayClick(engine::Object& o) {
  if (auto* source = o.GetComponent<engine::AudioSource>()) source->Play();
}

// The text of an entry in the stored language; nullptr for a code that is none of the twelve.
const std::string* Caption(const char* entry) {
  return TextLibrary::Find(SaveDataCore::GetString(SaveKeys::kLanguageName, ""), entry);
}

// The name of a choice on a label, in the stored language; other values leave it as it is.
void ShowChoice(engine::ui::Text* label, int value) {
  if (!label) return;
  const char* entry = value == 1 ? "6" : value == 2 ? "7" : nullptr;
  if (!entry) return;
  if (const std::string* text = Caption(entry)) label->text = *text;
}

}  // namespace

void SwitchDifficulty::NextDifficult() {
  Store(Stored() + 1);
  PlayClick(object());
}

void SwitchDifficulty::PrevDifficult() {
  Store(Stored() - 1);
  PlayClick(object());
}

void SwitchDifficulty::OnTick() {
  if (Stored() > 2) Store(1);
  if (Stored() <= 0) Store(2);
}

void SwitchDifficultyModeText::OnTick() { ShowChoice(object().GetComponent<engine::ui::Text>(), Stored()); }

int DifficultySettingsRow::Choice() {
  // Out of range reads as the difficulty screen would turn it: above 2 wraps to easy, none is hard.
  const int value = Stored();
  return value > 2 ? 1 : value <= 0 ? 2 : value;
}

// Two choices: either arrow turns to the other one.
void DifficultySettingsRow::NextDifficult() {
  Store(Choice() == 1 ? 2 : 1);
  PlayClick(object());
}

void DifficultySettingsRow::PrevDifficult() { NextDifficult(); }

void DifficultySettingsRow::OnTick() { ShowChoice(Value, Choice()); }

void YouCanChangeDiffycultyLater::OnCreate() {
  auto* label = object().GetComponent<engine::ui::Text>();
  if (!label) return;
  if (const std::string* text = Caption("62")) label->text = *text;
}
