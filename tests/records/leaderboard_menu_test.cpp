// The way to the leaderboard and back, as a player goes: from the main menu by keyboard or a tap,
// from the level select by a tap, and back to where it was opened from by Back or Escape.
#include <gtest/gtest.h>

#include "engine/ui/ui_system.h"
#include "levels/menu_fixture.h"

namespace {

class LeaderboardMenuTest : public MenuSceneTest {
 protected:
  std::string Selected() {
    engine::Object* o = engine::ui::UiSystem::Current()->selected();
    return o ? o->Path() : "";
  }
};

TEST_F(LeaderboardMenuTest, TheKeyboardReachesItFromTheMainMenusLastButtonAndEscapeComesBack) {
  Open("MainMenu");
  for (int i = 0; i < 5; ++i) Key("down");
  ASSERT_EQ(Selected(), "Canvas/Buttons/Exit");
  // Below EXIT sits MORE GAMES; the leaderboards button stands to its right.
  Key("down");
  EXPECT_EQ(Selected(), "Canvas/MoreGames");
  Key("right");
  EXPECT_EQ(Selected(), "Canvas/Leaderboards");
  Key("return");
  ASSERT_TRUE(RunUntilScene("Leaderboard")) << SceneName();
  world().RunFrames(2);
  Key("escape");
  EXPECT_TRUE(RunUntilScene("MainMenu")) << SceneName();
}

TEST_F(LeaderboardMenuTest, BackReturnsToTheMenuItWasOpenedFrom) {
  struct Case {
    const char* menu;
  };
  for (const Case& c : {Case{"MainMenu"}, Case{"LevelManager"}}) {
    SCOPED_TRACE(c.menu);
    Open(c.menu);
    world().RunFrames(5);
    Click("Canvas/Leaderboards");
    ASSERT_TRUE(RunUntilScene("Leaderboard")) << SceneName();
    world().RunFrames(2);
    Click("Canvas/Back");
    EXPECT_TRUE(RunUntilScene(c.menu)) << SceneName();
  }
}

}  // namespace
