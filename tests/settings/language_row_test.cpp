// The language row of the settings screen: a language chosen there reads at once in every caption
// of the screen, without leaving it (the screen is not loaded again).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/localization/text_library.h"
#include "game/session/save_data.h"
#include "options_fixture.h"

namespace {

using engine::Prefs;
using engine::ui::Text;

class LanguageRow : public settingstest::OptionsScreen {
 protected:
  // The id of the library entry whose English text a label shows, or "" for none.
  static std::string EnglishEntryOf(const std::string& shown) {
    for (const std::string& id : TextLibrary::Ids()) {
      const std::string* en = TextLibrary::Find("en", id);
      if (en && !en->empty() && *en == shown) return id;
    }
    return "";
  }
};

TEST_F(LanguageRow, EveryCaptionOfTheScreenFollowsALanguageChosenOnIt) {
  Prefs::SetInt(SaveKeys::kControlType, 3);  // the wheel, so the sensitivity row shows too
  LoadOptions();
  Frame(2);
  // Every caption of the screen that reads as an English entry, with the entry it reads.
  std::map<Text*, std::string> english;
  for (Text* t : world().FindObjectsOfType<Text>()) {
    const std::string id = EnglishEntryOf(t->text);
    if (!id.empty()) english[t] = id;
  }
  ASSERT_GT(english.size(), 10u) << "the screen's captions read in English first";
  for (const char* code : {"zh", "ru", "uk"}) {
    SCOPED_TRACE(code);
    Get<engine::ui::Button>("Canvas/Audio/Language/Next").Click();
    Frame(2);
    ASSERT_EQ(Prefs::GetString(SaveKeys::kLanguageName, ""), code);
    for (const auto& [label, id] : english) {
      const std::string* want = TextLibrary::Find(code, id);
      if (!want || want->empty()) continue;
      EXPECT_EQ(label->text, *want) << "entry " << id << " on " << label->object().name();
    }
  }
}

}  // namespace
