// The way home from the end of a level: the finish menu and the fail screen each have a MAIN MENU
// button, and Escape or a pad's B there does what that button does.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "outcome_level.h"

namespace outcome_test {
namespace {

enum class Press { Button, Escape, PadB };

struct HomeCase {
  const char* name;
  bool finished;  // from the finish menu, else from the fail screen
  Press press;
};

class Home : public OutcomeLevel, public ::testing::WithParamInterface<HomeCase> {
 protected:
  void Do(Press press, const std::string& screen) {
    switch (press) {
      case Press::Button: {
        auto* button = Canvas(screen + "/Panel/MainMenu")->GetComponent<engine::ui::Button>();
        ASSERT_NE(button, nullptr);
        button->Click();
        break;
      }
      case Press::Escape: engine::Input::QueueKey(engine::KeyCode::Escape, true); break;
      case Press::PadB:
        engine::Input::QueueGamepadAdded(0, "pad");
        world().Frame();
        engine::Input::QueueGamepadButton(0, engine::GamepadButton::B, true);
        break;
    }
    world().Frame();
  }
};

TEST_P(Home, TheResultScreenLeadsToTheMainMenu) {
  const HomeCase& c = GetParam();
  if (c.finished) ASSERT_NO_FATAL_FAILURE(LoadAndFinish());
  else ASSERT_NO_FATAL_FAILURE(LoadAndFail(false));
  const std::string screen = c.finished ? "FinishMenu" : "FailScreen";
  ASSERT_TRUE(Shown(screen + "/Panel/MainMenu"));
  ASSERT_NO_FATAL_FAILURE(Do(c.press, screen));
  EXPECT_EQ(LevelManager_GS::LevelManager_LevelNameToLoad, "MainMenu");
  ASSERT_NE(world().activeScene(), nullptr);
  EXPECT_EQ(world().activeScene()->name(), "Loading");
  // A won run keeps what it earned, once; a failed one earned nothing.
  EXPECT_EQ(SaveData::Coins(), c.finished ? 100 : 0);
  world().Frame();
  EXPECT_EQ(SaveData::Coins(), c.finished ? 100 : 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, Home,
                         ::testing::Values(HomeCase{"FinishButton", true, Press::Button},
                                           HomeCase{"FinishEscape", true, Press::Escape},
                                           HomeCase{"FinishPadB", true, Press::PadB},
                                           HomeCase{"FailButton", false, Press::Button},
                                           HomeCase{"FailEscape", false, Press::Escape},
                                           HomeCase{"FailPadB", false, Press::PadB}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutcomeLevel, EscapeWhileDrivingStillPausesAndDoesNotLeave) {
  Load();
  Run(2.5);
  engine::Input::QueueKey(engine::KeyCode::Escape, true);
  world().Frame();
  EXPECT_TRUE(Shown("PauseMenu"));
  EXPECT_EQ(world().activeScene()->name(), kScene);
}

}  // namespace
}  // namespace outcome_test
