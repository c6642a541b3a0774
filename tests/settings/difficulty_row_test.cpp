// The difficulty row of the settings screen in the keyboard's order: under the language, reached
// and left with the arrows, pressed with Return.
#include <gtest/gtest.h>

#include "engine/input/controls.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/services/save_data.h"
#include "options_fixture.h"

namespace {

using engine::KeyCode;

// Drives the screen through queued key events instead of calling buttons, so the navigation
// between the rows is tested along with the press.
class DifficultyRow : public settingstest::OptionsScreen {
 protected:
  // Press and release fall in separate frames, so a second call with the same key counts as a new
  // press.
  void Key(KeyCode key) {
    engine::Input::QueueKey(key, true);
    Frame();
    engine::Input::QueueKey(key, false);
    Frame();
  }
  // With nothing selected the path is empty, and a comparison fails with a readable message
  // instead of reading a null object.
  std::string Selected() {
    engine::Object* o = world().GetSystem<engine::ui::UiSystem>()->selected();
    return o ? o->Path() : "";
  }
};

TEST_F(DifficultyRow, TheArrowsReachItUnderTheLanguageAndReturnPressesIt) {
  engine::Prefs::SetInt(SaveKeys::kDifficult, 2);
  LoadOptions();
  Frame();
  for (const char* side : {"Prev", "Next"}) {
    SCOPED_TRACE(side);
    Get<engine::ui::Selectable>(std::string("Canvas/Audio/Language/") + side).Select();
    Frame();
    Key(KeyCode::DownArrow);
    EXPECT_EQ(Selected(), std::string("Canvas/Audio/Difficulty/") + side);
    const int before = engine::Prefs::GetInt(SaveKeys::kDifficult, 0);
    Key(KeyCode::Return);
    // Either button swaps 1 and 2: the pass over "Prev" takes the stored 2 to 1, and the pass over
    // "Next" takes it back to 2.
    EXPECT_EQ(engine::Prefs::GetInt(SaveKeys::kDifficult, 0), before == 1 ? 2 : 1);
    Key(KeyCode::UpArrow);
    EXPECT_EQ(Selected(), std::string("Canvas/Audio/Language/") + side) << "back the way it came";
  }
  // The loop ends on the language's "Next" button, so the first press reaches the difficulty row
  // and the second leaves it.
  Key(KeyCode::DownArrow);
  Key(KeyCode::DownArrow);
  EXPECT_EQ(Selected(), "Canvas/Back") << "on down to Done";
}

}  // namespace
