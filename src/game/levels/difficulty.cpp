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

namespace {

// Direct writes: they reach the disk with the store's next save (at the latest the scene change).
int Stored() { return engine::Prefs::GetInt(SaveKeys::kDifficult, 0); }
void Store(int value) { engine::Prefs::SetInt(SaveKeys::kDifficult, value); }

void PlayClick(engine::Object& o) {
  if (auto* source = o.GetComponent<engine::AudioSource>()) source->Play();
}

// The text of an entry in the stored language; nullptr for a code that is none of the twelve.
const std::string* Caption(const char* entry) {
  return TextLibrary::Find(SaveDataCore::GetString(SaveKeys::kLanguageName, ""), entry);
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

void SwitchDifficultyModeText::OnTick() {
  auto* label = object().GetComponent<engine::ui::Text>();
  if (!label) return;
  const int value = Stored();
  const char* entry = value == 1 ? "6" : value == 2 ? "7" : nullptr;
  if (!entry) return;
  if (const std::string* text = Caption(entry)) label->text = *text;
}

void YouCanChangeDiffycultyLater::OnCreate() {
  auto* label = object().GetComponent<engine::ui::Text>();
  if (!label) return;
  if (const std::string* text = Caption("62")) label->text = *text;
}
