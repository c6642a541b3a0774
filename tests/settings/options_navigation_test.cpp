// The settings screen by touch, keyboard and gamepad: a tap on a row's button, a finger dragging
// a slider, the selection moved and pressed with keys or the pad, and the way back.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/input/controls.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_system.h"
#include "game/session/save_data.h"
#include "options_fixture.h"

namespace {

using engine::Input;
using engine::KeyCode;
using engine::Prefs;
using Kind = engine::PointerEvent::Kind;

// Input is queued and then handled by a frame, so each helper runs one frame per event and a test
// can check the result straight after the call.
class OptionsNavigation : public settingstest::OptionsScreen {
 protected:
  engine::Vec2 Centre(const std::string& path) { return Get<engine::ui::RectTransform>(path).screenCenter(); }
  void Touch(int finger, Kind kind, engine::Vec2 at) {
    Input::QueuePointer(finger, kind, at);
    Frame();
  }
  // Down and up fall in separate frames, and the centre is worked out again for the release in
  // case the button has moved.
  void TapAt(const std::string& path) {
    Touch(1, Kind::Down, Centre(path));
    Touch(1, Kind::Up, Centre(path));
  }
  // Press and release get a frame each, so two calls with the same key count as two presses.
  void Key(KeyCode key) {
    Input::QueueKey(key, true);
    Frame();
    Input::QueueKey(key, false);
    Frame();
  }
  // Always speaks for pad 0, which a test has to announce with QueueGamepadAdded first.
  void Pad(engine::GamepadButton button) {
    Input::QueueGamepadButton(0, button, true);
    Frame();
    Input::QueueGamepadButton(0, button, false);
    Frame();
  }
  // Gives the full path of the selected object, or an empty string while nothing is selected.
  std::string Selected() {
    engine::Object* o = world().GetSystem<engine::ui::UiSystem>()->selected();
    return o ? o->Path() : "";
  }
};

TEST_F(OptionsNavigation, ATapOnARowsButtonStepsItsValue) {
  struct Case {
    const char* button;
    std::string_view key;
    int want;
    const char* shown;
  };
  LoadOptions();
  Frame();
  // No graphics option is stored beforehand, so the steps start from the values of an untouched
  // game: texture 0 goes on to 1, and tree distance 0 goes back round to 2.
  for (const Case& c : {Case{"Canvas/Graphics/TextureQuality/Next", SaveKeys::kTextureQualityNum, 1, "50%"},
                        Case{"Canvas/Graphics/TreeDistance/Prev", SaveKeys::kTreeDistance, 2, "150m"},
                        Case{"Canvas/Graphics/FrameRate/Next", SaveKeys::kFrameRate, 45, "45"}}) {
    SCOPED_TRACE(c.button);
    TapAt(c.button);
    Frame();
    EXPECT_EQ(Prefs::GetInt(c.key), c.want);
    // Cuts the button's name off its path, so "Canvas/Graphics/TextureQuality/Next" becomes
    // "Canvas/Graphics/TextureQuality".
    const std::string row = std::string(c.button).substr(0, std::string(c.button).rfind('/'));
    EXPECT_EQ(Shown(row + "/Value/Text"), c.shown);
  }
}

TEST_F(OptionsNavigation, AFingerDragsTheMusicSliderAndItsPercentageFollows) {
  LoadOptions();
  Frame();
  auto& track = Get<engine::ui::RectTransform>("Canvas/Audio/Music/Slider");
  const auto corners = track.GetScreenCorners();  // lower-left, upper-left, upper-right, lower-right
  const engine::Vec2 mid = (corners[0] + corners[2]) * 0.5f;
  // A quarter of the way along the lower edge, at mid height. A track from x = 100 to x = 500
  // would give x = 200.
  const engine::Vec2 quarter{corners[0].x + (corners[3].x - corners[0].x) * 0.25f, mid.y};
  // The finger must land on the handle first. It then passes the middle before settling on the
  // quarter, so the value has to follow more than one move.
  Touch(2, Kind::Down, Centre("Canvas/Audio/Music/Slider/Handle Area/Handle"));
  Touch(2, Kind::Move, mid);
  Touch(2, Kind::Move, quarter);
  Touch(2, Kind::Up, quarter);
  Frame();
  EXPECT_NEAR(SaveData::MusicVolume(), 0.25f, 0.05f);
  // Compared with the volume really reached, not with a fixed 25%, because the drag may end
  // anywhere within the tolerance above.
  EXPECT_EQ(Shown("Canvas/Audio/Music/Percent"),
            std::to_string(static_cast<int>(std::lround(SaveData::MusicVolume() * 100))) + "%");
}

TEST_F(OptionsNavigation, KeysMoveTheSelectionAndReturnPressesIt) {
  Prefs::SetInt(SaveKeys::kShadowQualityNum, 1);
  LoadOptions();
  Frame();
  Key(KeyCode::DownArrow);  // the first move takes up the screen's first selection
  EXPECT_EQ(Selected(), "Canvas/Graphics/ShadowQuality/Next");
  Key(KeyCode::Return);
  Frame();
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kShadowQualityNum), 0) << "1 + 1 wraps to 0";
  // Turns shadows on again, which brings back the distance row that the next arrow press has to
  // land on.
  Key(KeyCode::Return);
  Frame();
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kShadowQualityNum), 1);
  Key(KeyCode::DownArrow);
  EXPECT_EQ(Selected(), "Canvas/Graphics/ShadowDistance/Next");
  Key(KeyCode::LeftArrow);
  EXPECT_EQ(Selected(), "Canvas/Graphics/ShadowDistance/Prev");
  const int before = Prefs::GetInt(SaveKeys::kShadowDistanceNum);
  Key(KeyCode::Return);
  Frame();
  // Stepping back gives one less only from a number above 0, as 0 wraps to 3. Turning the shadows
  // on again has just set it to 2.
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kShadowDistanceNum), before - 1);
}

// One press does two things here: it takes up the first selection and presses it, so no arrow key
// is needed beforehand.
TEST_F(OptionsNavigation, ReturnBeforeAnyMovePressesTheFirstSelection) {
  Prefs::SetInt(SaveKeys::kShadowQualityNum, 1);
  LoadOptions();
  Frame();
  EXPECT_EQ(Selected(), "") << "a pointer player sees no focus";
  Key(KeyCode::Return);
  Frame();
  EXPECT_EQ(Selected(), "Canvas/Graphics/ShadowQuality/Next");
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kShadowQualityNum), 0) << "1 + 1 wraps to 0";
}

TEST_F(OptionsNavigation, TheGamepadMovesPressesAndGoesBack) {
  Input::QueueGamepadAdded(0, "test pad");
  LoadOptions();
  Frame();
  Pad(engine::GamepadButton::DpadDown);
  // The first press took up the shadow quality button. No shadow quality is stored in this test,
  // and the second press lands on the texture row, not on shadow distance as in the keyboard test.
  Pad(engine::GamepadButton::DpadDown);
  EXPECT_EQ(Selected(), "Canvas/Graphics/TextureQuality/Next");
  Pad(engine::GamepadButton::A);
  Frame();
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kTextureQualityNum), 1);
  Pad(engine::GamepadButton::B);
  world().RunFrames(30);
  // Checks only that the screen was left, since the main menu was not loaded first as in the
  // Escape test.
  EXPECT_NE(world().activeScene()->name(), "Options") << "B leaves the screen through the back button";
}

TEST_F(OptionsNavigation, EscapeLeavesForTheMainMenu) {
  ASSERT_TRUE(world().LoadSceneNow("MainMenu"));  // brings the level catalogue the way back needs
  Frame();
  LoadOptions();
  Frame();
  Key(KeyCode::Escape);
  // Waits frame by frame for the scene change, up to 300 frames, so a way back that never arrives
  // ends in a failed check and not in a hang.
  for (int i = 0; i < 300 && world().activeScene()->name() != "MainMenu"; ++i) Frame();
  EXPECT_EQ(world().activeScene()->name(), "MainMenu");
}

// The difficulty row sits under the language: reached and left with the arrows, pressed with Return.
TEST_F(OptionsNavigation, TheDifficultyRowIsReachedUnderTheLanguageAndReturnPressesIt) {
  Prefs::SetInt(SaveKeys::kDifficult, 2);
  LoadOptions();
  Frame();
  // Runs once for each column, since moving down and up must stay on the same side. The difficulty
  // has two values, so either button swaps them: 2 becomes 1 in the first pass and 2 again in the
  // second.
  for (const char* side : {"Prev", "Next"}) {
    SCOPED_TRACE(side);
    Get<engine::ui::Selectable>(std::string("Canvas/Audio/Language/") + side).Select();
    Frame();
    Key(KeyCode::DownArrow);
    EXPECT_EQ(Selected(), std::string("Canvas/Audio/Difficulty/") + side);
    const int before = Prefs::GetInt(SaveKeys::kDifficult, 0);
    Key(KeyCode::Return);
    EXPECT_EQ(Prefs::GetInt(SaveKeys::kDifficult, 0), before == 1 ? 2 : 1);
    Key(KeyCode::UpArrow);
    EXPECT_EQ(Selected(), std::string("Canvas/Audio/Language/") + side) << "back the way it came";
  }
  // The loop ended on the language row's Next button, so the first press goes to the difficulty
  // row and the second goes past it.
  Key(KeyCode::DownArrow);
  Key(KeyCode::DownArrow);
  EXPECT_EQ(Selected(), "Canvas/Back") << "on down to Done";
}

}  // namespace
