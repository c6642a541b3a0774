// The automation driver's object listing and screenshots, through the real executable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/display.h"
#include "support/game_process.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Runs the commands in one process and returns its answers in command order, so a[i] in the tests
// below answers the i-th command, counted from 0. A nonzero exit code is recorded without
// stopping, so callers must assert the number of answers before they index them.
std::vector<Json> Drive(const std::string& dir, const std::vector<std::string>& commands, bool headless) {
  testsupport::AutomationRun run = testsupport::RunAutomation(dir, commands, headless);
  EXPECT_EQ(run.exitCode, 0) << run.command;
  // `answers` is a member of a local, which a plain return would copy; the move avoids that.
  return std::move(run.answers);
}

class AutomationObjectsTest : public testsupport::ExecutableTest {
 protected:
  AutomationObjectsTest() : ExecutableTest("varnok-objects") {}
};

TEST_F(AutomationObjectsTest, ObjectsAreListedByComponentTypeOrNamePatternInLoadOrder) {
  auto a = Drive(dir_,
                 {
                     R"({"cmd":"load","scene":"LevelManager"})",
                     R"({"cmd":"frames","n":2})",
                     R"({"cmd":"objects","component":"LevelManager_LevelsGroupsButtons"})",
                     R"({"cmd":"objects","name":"Level1?"})",
                     R"({"cmd":"objects","name":"Star*","component":"Image"})",
                     R"({"cmd":"objects","name":"Lock","active":true})",
                     R"({"cmd":"objects","component":"Selectable","name":"*Page"})",
                     R"({"cmd":"objects","component":"Selectable","name":"*Page","active":true})",
                     R"({"cmd":"objects","name":"NoSuchThing"})",
                     R"({"cmd":"objects","component":"NoSuchType"})",
                     R"({"cmd":"objects"})",
                     R"({"cmd":"objects","name":7})",
                 },
                 true);
  ASSERT_EQ(a.size(), 12u);
  const auto& buttons = a[2]["paths"];
  // Fatal on purpose: the loop indexes a const JSON array, where an index past the end is
  // undefined behaviour.
  ASSERT_EQ(buttons.size(), 20u);
  // Ten levels to a page by integer division: n = 10 gives 9 / 10 + 1 = page 1, n = 11 gives 10 /
  // 10 + 1 = page 2.
  for (int n = 1; n <= 20; ++n)
    EXPECT_EQ(buttons[n - 1],
              "Canvas/Viewport/Pages/Page" + std::to_string((n - 1) / 10 + 1) + "/Level" + std::to_string(n));
  // Level10 to Level19: Level1 itself and Level20 do not match.
  ASSERT_EQ(a[3]["paths"].size(), 10u);
  EXPECT_EQ(a[3]["paths"][0], "Canvas/Viewport/Pages/Page1/Level10");
  EXPECT_EQ(a[3]["paths"][9], "Canvas/Viewport/Pages/Page2/Level19");
  EXPECT_EQ(a[4]["paths"].size(), 60u);
  // Level 1 is open: its lock is the one hidden.
  EXPECT_EQ(a[5]["paths"].size(), 19u);
  // Both page buttons carry a Button (a Selectable); on page 1 only the next-page one is shown.
  EXPECT_EQ(a[6]["paths"], Json::array({"Canvas/PrevPage", "Canvas/NextPage"})) << a[6].dump();
  EXPECT_EQ(a[7]["paths"], Json::array({"Canvas/NextPage"})) << a[7].dump();
  // A name pattern that matches nothing is still a successful query with an empty list, unlike the
  // unknown component type checked next.
  EXPECT_EQ(a[8]["paths"], Json::array());
  // In order: an unknown component type, a query with neither name nor component, and a name that
  // is a number. Each is refused in its own answer, while the process still exits with 0.
  for (int i : {9, 10, 11}) {
    EXPECT_FALSE(a[i]["ok"].get<bool>()) << i;
    EXPECT_TRUE(a[i].contains("error")) << i;
  }
}

TEST_F(AutomationObjectsTest, AScreenshotNeedsTheWindow) {
  // dir_ is spliced into the JSON unescaped, so a quote or backslash in the path would break the
  // command.
  auto a = Drive(dir_,
                 {R"({"cmd":"load","scene":"MainMenu"})", R"({"cmd":"frames","n":1})",
                  R"({"cmd":"screenshot","file":")" + dir_ + R"(/x.png"})"},
                 true);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_FALSE(a[2]["ok"].get<bool>());
  // Checking the reason keeps a refusal for some other cause, such as a bad path, from passing.
  EXPECT_NE(a[2]["error"].get<std::string>().find("window"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ + "/x.png"));
}

TEST_F(AutomationObjectsTest, InTheWindowAScreenshotSavesTheFrameDrawnLast) {
  VARNOK_NEED_DISPLAY(std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"));
  const std::string file = dir_ + "/menu.png";
  // The order matters: the first screenshot comes before any scene or frame, the second after
  // three frames, and the last names a folder that does not exist.
  auto a = Drive(dir_,
                 {R"({"cmd":"screenshot","file":")" + file + R"("})", R"({"cmd":"load","scene":"MainMenu"})",
                  R"({"cmd":"frames","n":3})", R"({"cmd":"screenshot","file":")" + file + R"("})",
                  R"({"cmd":"screenshot","file":")" + dir_ + R"(/no/such/folder/x.png"})"},
                 false);
  ASSERT_EQ(a.size(), 5u);
  EXPECT_FALSE(a[0]["ok"].get<bool>()) << "nothing drawn yet";
  ASSERT_TRUE(a[3]["ok"].get<bool>()) << a[3].dump();
  EXPECT_EQ(a[3]["width"], 1280);
  EXPECT_EQ(a[3]["height"], 720);
  ASSERT_TRUE(fs::exists(file));
  // A PNG: its signature, and more than a blank frame's worth of data.
  std::ifstream f(file, std::ios::binary);
  // Zeroed so that a file shorter than the signature fails the comparison instead of reading
  // indeterminate bytes. The letters "PNG" sit at bytes 1 to 3, after a non-text byte.
  char sig[8] = {};
  f.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  EXPECT_GT(fs::file_size(file), 20000u);
  EXPECT_FALSE(a[4]["ok"].get<bool>());
}

}  // namespace
