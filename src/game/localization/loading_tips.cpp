/*
 * Picks a random tip number when the loading screen starts, maps it to a library entry and joins
 * that entry to the heading for the label.
 */
#include "game/localization/loading_tips.h"

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/reflection.h"
#include "engine/ui/text.h"
#include "game/localization/text_library.h"
#include "game/session/save_data.h"

VARNOK_COMPONENT(Tips_Text, engine::Behaviour) {}

std::string Tips_Text::EntryOf(int tip) {
  if (tip < 2 || tip > 6) return {};
  return std::to_string(49 + tip);
}

bool Tips_Text::Compose(const std::string& code, int tip, std::string& out) {
  const std::string entry = EntryOf(tip);
  if (entry.empty()) return false;
  const std::string* heading = TextLibrary::Find(code, kHeadingEntry);
  const std::string* body = TextLibrary::Find(code, entry);
  // Both lookups are checked before `out` is touched, so a failed call leaves the caller's string
  // unchanged.
  if (!heading || !body) return false;  // not one of the twelve codes
  out = *heading + newline + *body;
  return true;
}

void Tips_Text::OnStart() {
  currenttip = engine::Random::Range(2, tipsquantity);
  const std::string code = SaveDataCore::GetString(SaveKeys::kLanguageName, "");
  text = object().GetComponent<engine::ui::Text>();
  // Filled in even when the object has no label to write to.
  if (const std::string* heading = TextLibrary::Find(code, kHeadingEntry)) tipstext = *heading;
  std::string line;
  if (text && Compose(code, currenttip, line)) text->text = line;
}
