// A whole round through the game with nothing but taps on the screen, as a player would: from the
// entry scene through the menus into a level, and back to the main menu from its pause menu.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/game_process.h"

using Json = nlohmann::json;

namespace {

class WholeRoundTest : public testsupport::ExecutableTest {
 protected:
  WholeRoundTest() : ExecutableTest("varnok-round") {}

  // Each step: the taps, then frames until the scene is the one named (at most `frames`).
  struct Step {
    std::vector<std::string> taps;
    const char* scene;
  };

  std::vector<Json> Run(const std::vector<std::string>& commands) {
    testsupport::AutomationRun run = testsupport::RunAutomation(dir_, commands);
    EXPECT_EQ(run.exitCode, 0);
    return std::move(run.answers);
  }
};

std::string Tap(const std::string& path) { return R"({"cmd":"click","path":")" + path + R"("})"; }
// Enough frames for a tap to land and for the loading screen to bring the next scene in.
const std::string kWait = R"({"cmd":"frames","n":120})";
const std::string kScene = R"({"cmd":"scene"})";

TEST_F(WholeRoundTest, FromTheEntryThroughTheMenusIntoALevelAndBackByTapsAlone) {
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"", "MainMenu"},                      // the entry scene goes on by itself
      {"Canvas/Buttons/Play", "Difficult"},  // first time: the difficulty choice
      {"Canvas/Panel/Prev", "Difficult"},    // easy
      {"Canvas/Panel/SelectLevel", "LevelManager"},
      {"Canvas/Viewport/Pages/Page1/Level1", "Level_1"},  // through the loading screen
      {"LevelCommon/Canvas/PauseButton", "Level_1"},
      {"LevelCommon/Canvas/PauseMenu/Panel/MainMenu", "MainMenu"},
      {"Canvas/Buttons/Play", "LevelManager"},  // the difficulty is chosen now
      {"Canvas/Back", "MainMenu"},
  };
  std::vector<std::string> commands = {kWait, kScene};
  for (size_t i = 1; i < steps.size(); ++i) {
    commands.push_back(Tap(steps[i].first));
    commands.push_back(kWait);
    commands.push_back(kScene);
  }
  commands.push_back(R"({"cmd":"pref.get","key":"Difficult"})");
  commands.push_back(R"({"cmd":"static","class":"LevelManager_GS","field":"LevelManager_LevelNum"})");
  const auto answers = Run(commands);
  ASSERT_EQ(answers.size(), 2 + 3 * (steps.size() - 1) + 2);
  EXPECT_EQ(answers[1]["scene"], steps[0].second);
  for (size_t i = 1; i < steps.size(); ++i) {
    const Json& tap = answers[2 + 3 * (i - 1)];
    const Json& scene = answers[2 + 3 * (i - 1) + 2];
    EXPECT_TRUE(tap["ok"].get<bool>()) << steps[i].first << ": " << tap.dump();
    EXPECT_EQ(scene["scene"], steps[i].second) << "after tapping " << steps[i].first;
    if (scene["scene"] != steps[i].second) break;  // the steps after it cannot be reached
  }
  EXPECT_EQ(answers[answers.size() - 2]["value"], 1);
  EXPECT_EQ(answers.back()["value"], 1);
}

}  // namespace
