// The player's name for the online board, set on the real leaderboard screen as a player sets it:
// a tap on the field, keys and typed text through the input path, Return to keep it.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "game/localization/text_library.h"
#include "game/records/board_uploader.h"
#include "game/session/save_data.h"
#include "levels/menu_fixture.h"

namespace {

class BoardNameTest : public MenuSceneTest {
 protected:
  engine::ui::InputField* Field() { return Get<engine::ui::InputField>("Canvas/Name"); }
  std::string Message() {
    auto* t = Get<engine::ui::Text>("Canvas/NameMessage");
    return t ? t->text : "<none>";
  }
  // Taps the field, erases what it holds with Backspace and types `name`.
  void Retype(const std::string& name) {
    Click("Canvas/Name");
    ASSERT_TRUE(Field()->isTyping());
    for (size_t n = engine::ui::CodePointCount(Field()->text); n > 0; --n) Key("backspace");
    ASSERT_EQ(Field()->text, "");
    Cmd({{"cmd", "type"}, {"text", name}});
    world().RunFrames(1);
  }
  static std::string Stored() { return engine::Prefs::GetString("BoardName"); }
};

TEST_F(BoardNameTest, AValidNameTypedOnTheScreenIsStoredAndShown) {
  Open("Leaderboard");
  const std::string before = BoardUploader::DisplayName();
  ASSERT_EQ(Field()->text, before) << "the field opens on the name the board knows";
  EXPECT_EQ(Get<engine::ui::Text>("Canvas/Name/Text")->text, before);
  Retype(" Rally Fox 7 ");
  Key("return");
  EXPECT_FALSE(Field()->isTyping());
  EXPECT_EQ(Stored(), "Rally Fox 7") << "the spaces at either end are dropped";
  EXPECT_EQ(BoardUploader::DisplayName(), "Rally Fox 7");
  EXPECT_EQ(Field()->text, "Rally Fox 7");
  EXPECT_EQ(Message(), "Name saved: Rally Fox 7");

  // Escape while typing puts the name back and stays on the screen; the next Escape leaves.
  Retype("Other");
  Key("escape");
  EXPECT_EQ(SceneName(), "Leaderboard");
  EXPECT_EQ(Field()->text, "Rally Fox 7");
  EXPECT_EQ(Stored(), "Rally Fox 7");
  Key("escape");
  EXPECT_TRUE(RunUntilScene("MainMenu")) << SceneName();

  // The stored name is the one the screen opens on next time.
  Open("Leaderboard");
  EXPECT_EQ(Field()->text, "Rally Fox 7");
}

TEST_F(BoardNameTest, AnInvalidNameIsRefusedWithTheReasonInThePlayersLanguage) {
  struct Case {
    const char* language;
    const char* typed;
    const char* entry;
  };
  const Case cases[] = {
      {"en", "ab", "172"},              // too short
      {"ru", "<b>x</b>", "173"},        // markup
      {"uk", "Robert'); DROP", "173"},  // a quote and a bracket
      {"zh", "   ", "174"},             // nothing but spaces
      {"en", "Иван", "173"},            // Cyrillic letters are not the board's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.typed);
    engine::Prefs::SetString(SaveKeys::kLanguageName, c.language);
    Open("Leaderboard");
    Retype(c.typed);
    Key("return");
    const std::string* reason = TextLibrary::Find(c.language, c.entry);
    ASSERT_NE(reason, nullptr);
    ASSERT_FALSE(reason->empty());
    EXPECT_EQ(Message(), *reason);
    EXPECT_EQ(Stored(), "") << "nothing refused is stored";
    EXPECT_EQ(Field()->text, c.typed) << "the refused name stays for the player to mend";
  }
}

}  // namespace
