// The main menu as a player meets it: its buttons by pointer, touch, keyboard and gamepad, the coin
// balance, the truck on display held still in front of the menu camera, and a layout that fits
// the screen at 1280 x 720 and at 800 x 480.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/session/save_data.h"
#include "menu_fixture.h"

namespace {

// Drives the menu scenes through automation input and checks the outcome in the scene name, the
// selected element, the labels and the positions of objects. The paths here stand in the order in
// which the focus moves down the column, and the keyboard and gamepad tests rely on that order by
// index. Stored values and the screen size are set before a scene is opened, then input is sent
// and frames are run so that it takes effect. Later groups cover Escape, and a submit made while
// nothing has the focus.
const char* const kButtons[] = {"Canvas/Buttons/Play", "Canvas/Buttons/Garage", "Canvas/Buttons/Options",
                                "Canvas/Buttons/Language", "Canvas/Buttons/Exit"};

class MainMenuTest : public MenuSceneTest {
 protected:
  // The screen size is static and outlives a test, and the layout test ends at 800 x 480, so the
  // default is put back here for whichever test runs next.
  void TearDown() override {
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    MenuSceneTest::TearDown();
  }
  // Gives an empty string when nothing is selected, so a missing focus shows up as a failed
  // comparison and not as a null dereference.
  std::string Selected() {
    engine::Object* o = engine::ui::UiSystem::Current()->selected();
    return o ? o->Path() : "";
  }
};

TEST_F(MainMenuTest, KeyboardMovesTheFocusDownTheColumnAndEnterActs) {
  Open("MainMenu");
  Key("down");  // the first press takes the focus to the play button
  EXPECT_EQ(Selected(), kButtons[0]);
  // The first press only took the focus, so four more bring it from index 0 to Exit at index 4.
  for (int i = 1; i < 5; ++i) {
    Key("down");
    EXPECT_EQ(Selected(), kButtons[i]) << i;
  }
  Key("up");
  // One step up from Exit is index 3, the Language button, which is why Enter must then open
  // LanguageMenu.
  EXPECT_EQ(Selected(), kButtons[3]);
  Key("return");
  EXPECT_TRUE(RunUntilScene("LanguageMenu")) << SceneName();
}

TEST_F(MainMenuTest, AGamepadMovesTheFocusWithItsStickAndPressesWithA) {
  Open("MainMenu");
  // The push is held for three frames and ended by the null value. The twenty frames after it keep
  // the two pushes apart, and each push must move the focus by exactly one button: first to Play,
  // then to Garage.
  Cmd({{"cmd", "axis"}, {"name", "Vertical"}, {"value", -1}});
  world().RunFrames(3);
  Cmd({{"cmd", "axis"}, {"name", "Vertical"}, {"value", nullptr}});
  world().RunFrames(20);
  ASSERT_EQ(Selected(), kButtons[0]);
  Cmd({{"cmd", "axis"}, {"name", "Vertical"}, {"value", -1}});
  world().RunFrames(3);
  Cmd({{"cmd", "axis"}, {"name", "Vertical"}, {"value", nullptr}});
  world().RunFrames(20);
  ASSERT_EQ(Selected(), kButtons[1]);
  // With the focus on Garage, the submit must open that button's scene, which also shows that the
  // selection is what gets pressed.
  Cmd({{"cmd", "button"}, {"name", "Submit"}, {"state", "tap"}});
  world().RunFrames(2);
  EXPECT_TRUE(RunUntilScene("Garage")) << SceneName();
}

TEST_F(MainMenuTest, TheMouseAndAFingerPressTheButtons) {
  // Pointer -1 is the mouse and 0 a finger. The two press different buttons, so the scene reached
  // tells which press worked.
  const struct {
    int pointer;
    const char* button;
    const char* scene;
  } cases[] = {{-1, "Canvas/Buttons/Options", "Options"}, {0, "Canvas/Buttons/Garage", "Garage"}};
  for (const auto& c : cases) {
    Open("MainMenu");
    // Looked up again on each pass, since opening the scene anew replaces its objects.
    const engine::Vec2 at = world().Find(c.button)->GetComponent<engine::ui::RectTransform>()->screenCenter();
    Cmd({{"cmd", "pointer"}, {"id", c.pointer}, {"phase", "down"}, {"x", at.x}, {"y", at.y}});
    world().RunFrames(1);
    // The release comes one frame after the press and at the same point, so the two are handled in
    // separate frames and count as a press of that button.
    Cmd({{"cmd", "pointer"}, {"id", c.pointer}, {"phase", "up"}, {"x", at.x}, {"y", at.y}});
    world().RunFrames(1);
    EXPECT_TRUE(RunUntilScene(c.scene)) << c.pointer << " ended in " << SceneName();
  }
}

TEST_F(MainMenuTest, ExitQuitsTheGame) {
  Open("MainMenu");
  // Checked before the click as well, so that a request already pending could not make the test
  // pass.
  EXPECT_FALSE(world().quitRequested());
  Click("Canvas/Buttons/Exit");
  EXPECT_TRUE(world().quitRequested());
}

TEST_F(MainMenuTest, TheCoinBalanceShowsTheStoredCoins) {
  // 12345 also pins the format: the digits run together without a thousands separator, followed by
  // a space and the currency sign.
  for (int coins : {0, 7, 12345}) {
    SaveData::SetCoins(coins);
    Open("MainMenu");
    EXPECT_EQ(Get<engine::ui::Text>("Canvas/Coins/Balance")->text, std::to_string(coins) + " \u20B5");
  }
  // A balance that changes under the menu shows at once.
  SaveData::SetCoins(40);
  // One frame and no reload: the label has to go from 12345 to 40 while the scene stays open.
  world().RunFrames(1);
  EXPECT_EQ(Get<engine::ui::Text>("Canvas/Coins/Balance")->text, "40 \u20B5");
}

TEST_F(MainMenuTest, TheMenuCameraLooksAtATruckThatStandsStillAndSilent) {
  Open("MainMenu");
  engine::Object* truck = world().Find("DisplayTruck");
  ASSERT_NE(truck, nullptr);
  const engine::Vec3 start = truck->transform().position();
  // Five simulated seconds are long enough for a truck left to gravity, or one that rolls, to move
  // far beyond the millimetre allowed below.
  world().RunSeconds(5);
  const engine::Vec3 end = truck->transform().position();
  EXPECT_NEAR(end.x, start.x, 1e-3);
  EXPECT_NEAR(end.y, start.y, 1e-3);
  EXPECT_NEAR(end.z, start.z, 1e-3);
  for (auto* source : truck->GetComponentsInChildren<engine::AudioSource>(true)) EXPECT_FALSE(source->isPlaying());

  auto* camera = Get<engine::Camera>("MenuCamera");
  ASSERT_NE(camera, nullptr);
  // On the right of the screen, clear of the button column on the left.
  const engine::Vec3 v = camera->WorldToViewportPoint(end + engine::Vec3(0, 1, 0));
  // Depth is checked too, because a point behind the camera can also project to x and y values
  // inside the ranges below. Those values are fractions of the screen, so 0.45 to 0.95 spans the
  // middle to near the right edge.
  EXPECT_GT(v.z, 0);
  EXPECT_GT(v.x, 0.45f);
  EXPECT_LT(v.x, 0.95f);
  EXPECT_GT(v.y, 0.15f);
  EXPECT_LT(v.y, 0.85f);
}

// The truck on display is the player's own: the stored "CarNum" when it is an unlocked truck of
// the roster, the free truck 1 otherwise.
struct DisplayCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* what;
  int carNum;  // stored "CarNum"; 0 with `stored` false leaves the key absent
  bool stored;
  // 0 means unlocked and 1 locked. An absent flag does not lock a truck: 5 without one is still
  // shown.
  int lockFlag;  // stored "CarUnlocked_" + carNum; -1 leaves it absent
  // The number expected in the setup file's name, so 3 stands for "trucks/3.json".
  int shown;
};

// Builds on the main menu fixture, so the screen size is reset after these cases too.
class MainMenuDisplayTruck : public MainMenuTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(MainMenuDisplayTruck, IsTheStoredTruckWhenItIsUnlocked) {
  const DisplayCase& c = GetParam();
  // Both values are stored before the scene opens, since the truck is chosen from them by the time
  // its first frame has run. Car 4 with flag 1 writes "CarUnlocked_4" = 1 and must fall back to
  // truck 1.
  if (c.stored) engine::Prefs::SetInt("CarNum", c.carNum);
  if (c.lockFlag >= 0) engine::Prefs::SetInt("CarUnlocked_" + std::to_string(c.carNum), c.lockFlag);
  Open("MainMenu");
  int trucks = 0;
  // Counts the roots instead of using Find, which returns a single object and would not reveal a
  // second truck of the same name. Roots already marked destroyed are left out.
  for (const auto& root : world().activeScene()->roots())
    if (root->name() == "DisplayTruck" && !root->destroyed()) ++trucks;
  EXPECT_EQ(trucks, 1) << "the stand-in is gone, not beside it";
  auto* controller = Get<engine::vehicle::VehicleController>("DisplayTruck");
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->setupFile, "trucks/" + std::to_string(c.shown) + ".json");
  // With the controller disabled and the body kinematic, neither driving code nor gravity moves
  // the truck.
  EXPECT_FALSE(controller->enabled());
  auto* body = Get<engine::Rigidbody>("DisplayTruck");
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->isKinematic());
  const engine::Vec3 start = world().Find("DisplayTruck")->transform().position();
  // Only x and z are tied to the origin. The height is compared with its own starting value
  // further down, so trucks may stand at different heights.
  EXPECT_NEAR(start.x, 0, 1e-3);
  EXPECT_NEAR(start.z, 0, 1e-3);
  world().RunSeconds(2);
  EXPECT_NEAR(world().Find("DisplayTruck")->transform().position().y, start.y, 1e-3);
}

// The cases 0, -3 and 8 lie outside the roster of 1 to 7. Eight carries an unlocked flag, so it is
// the number alone that sends it back to truck 1.
INSTANTIATE_TEST_SUITE_P(StoredValues, MainMenuDisplayTruck,
                         ::testing::Values(DisplayCase{"Absent", 0, false, -1, 1}, DisplayCase{"Truck1", 1, true, 0, 1},
                                           DisplayCase{"UnlockedTruck3", 3, true, 0, 3},
                                           DisplayCase{"Truck5WithoutLockFlag", 5, true, -1, 5},
                                           DisplayCase{"UnlockedTruck7", 7, true, 0, 7},
                                           DisplayCase{"LockedTruck4", 4, true, 1, 1},
                                           DisplayCase{"Zero", 0, true, -1, 1}, DisplayCase{"Eight", 8, true, 0, 1},
                                           DisplayCase{"Negative", -3, true, -1, 1}),
                         [](const ::testing::TestParamInfo<DisplayCase>& info) {
                           return std::string(info.param.what);
                         });

TEST_F(MainMenuTest, EveryButtonIsOnScreenAndClearOfTheOthersAtBothScreenSizes) {
  const struct { int w, h; } sizes[] = {{1280, 720}, {800, 480}};
  for (const auto& s : sizes) {
    // Set before the scene is opened, so that the menu is laid out for this size from its first
    // frame.
    engine::Screen::width = s.w;
    engine::Screen::height = s.h;
    Open("MainMenu");
    std::vector<std::array<engine::Vec2, 4>> boxes;
    for (const char* path : {"Canvas/Buttons/Play", "Canvas/Buttons/Garage", "Canvas/Buttons/Options",
                             "Canvas/Buttons/Language", "Canvas/Buttons/Exit", "Canvas/Coins", "Canvas/Title"}) {
      // Corners 0 and 2 lie diagonally opposite, with 0 on the left, so their x values give the
      // width. Corners 0 and 1 share a side edge, and their y values give the height.
      const auto corners = world().Find(path)->GetComponent<engine::ui::RectTransform>()->GetScreenCorners();
      for (const auto& c : corners) {
        EXPECT_GE(c.x, 0) << path << " at " << s.w;
        EXPECT_LE(c.x, s.w) << path << " at " << s.w;
        EXPECT_GE(c.y, 0) << path << " at " << s.w;
        EXPECT_LE(c.y, s.h) << path << " at " << s.w;
      }
      // Big enough for a finger: 40 pixels at the small size.
      EXPECT_GE(corners[2].x - corners[0].x, 40) << path;
      // The height may be as little as 30 pixels, less than the width. The absolute value makes
      // the check independent of which corner is the upper one.
      EXPECT_GE(std::abs(corners[0].y - corners[1].y), 30) << path;
      boxes.push_back(corners);
    }
    // Starting j after i compares each pair once, which makes 21 pairs for the seven boxes. The
    // numbers in a failure message are positions in the path list above, so 0 is Play and 6 the
    // title.
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const auto& a = boxes[i];
        const auto& b = boxes[j];
        const float ax0 = a[0].x, ax1 = a[2].x, ay0 = std::min(a[0].y, a[1].y), ay1 = std::max(a[0].y, a[1].y);
        const float bx0 = b[0].x, bx1 = b[2].x, by0 = std::min(b[0].y, b[1].y), by1 = std::max(b[0].y, b[1].y);
        // The comparisons are strict, so boxes that only touch do not overlap: with x ranges 0 to
        // 100 and 100 to 200, 100 < 100 is false.
        const bool overlap = ax0 < bx1 && bx0 < ax1 && ay0 < by1 && by0 < ay1;
        EXPECT_FALSE(overlap) << i << " and " << j << " at " << s.w;
      }
  }
}

}  // namespace

namespace {

class MenuBackTest : public MenuSceneTest {};

TEST_F(MenuBackTest, EscapeOnAMenuScreenGoesBackToTheMainMenuAndDoesNothingThere) {
  for (const char* scene : {"Difficult", "LevelManager", "LanguageMenu", "Options", "Garage"}) {
    Open(scene);
    Key("escape");
    EXPECT_TRUE(RunUntilScene("MainMenu")) << scene << " ended in " << SceneName();
  }
  // Opened afresh, so this part does not depend on how the last pass of the loop ended.
  Open("MainMenu");
  Key("escape");
  // Thirty frames leave time for an unwanted scene change or quit request to show itself.
  world().RunFrames(30);
  EXPECT_EQ(SceneName(), "MainMenu");
  EXPECT_FALSE(world().quitRequested());
}

}  // namespace

namespace {

class MenuDefaultTest : public MenuSceneTest {
 protected:
  // The empty string matters here: it is how the test below tells that no focus is shown yet.
  std::string Selected() {
    engine::Object* o = engine::ui::UiSystem::Current()->selected();
    return o ? o->Path() : "";
  }
};

// Enter, or the pad's A, before any arrow press: each menu screen presses its first selection
// rather than ignoring the key, and a pointer player sees no focus until then.
TEST_F(MenuDefaultTest, SubmitBeforeAnyMovePressesTheScreensFirstButton) {
  const struct {
    const char* scene;
    bool pad;
    const char* leadsTo;  // the scene its first button opens
  } cases[] = {
      {"MainMenu", false, "Difficult"},  // PLAY
      {"MainMenu", true, "Difficult"},
      {"Difficult", false, "LevelManager"},
      {"Leaderboard", true, "MainMenu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + (c.pad ? " pad A" : " Enter"));
    Open(c.scene);
    // Five idle frames give a focus that appears by itself the chance to do so before the check.
    world().RunFrames(5);
    EXPECT_EQ(Selected(), "") << "no focus is shown before a key is used";
    if (c.pad) {
      Cmd({{"cmd", "button"}, {"name", "Submit"}, {"state", "tap"}});
      world().RunFrames(2);
    } else {
      Key("return");
    }
    // The scene reached identifies the button pressed, as the selection was still empty just
    // before the submit.
    EXPECT_TRUE(RunUntilScene(c.leadsTo)) << "ended in " << SceneName();
  }
}

}  // namespace
