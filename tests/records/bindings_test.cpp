// The player's own bindings on the options screen, on the virtual clock: a key or gamepad button
// pressed for a row drives that action at once and after a restart, one already used is refused
// with a message, and the defaults come back; input.json itself is never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_bindings.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game/records/records_ui.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class BindingsTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    assetMap_ = ReadText(engine::Assets::Path("input.json"));
    OpenOptions();
  }
  void TearDown() override {
    EXPECT_EQ(ReadText(engine::Assets::Path("input.json")), assetMap_) << "input.json was written";
    WorldFixture::TearDown();
  }
  void OpenOptions() {
    ASSERT_TRUE(world().LoadSceneNow("Options"));
    world().RunFrames(2);
    panel_ = world().FindObjectOfType<BindingsPanel>();
    ASSERT_NE(panel_, nullptr);
  }
  std::string Row(int i) { return world().Find("Canvas/Bindings/Rows/Row" + std::to_string(i) + "/Label")->GetComponent<engine::ui::Text>()->text; }
  std::string Message() { return world().Find("Canvas/Bindings/Message")->GetComponent<engine::ui::Text>()->text; }
  // The row's button, then a key tapped as a player would.
  void PressKeyFor(int action, engine::KeyCode key) {
    panel_->Listen(action);
    world().Frame();
    engine::Input::QueueKey(key, true);
    world().Frame();
    engine::Input::QueueKey(key, false);
    world().Frame();
  }
  bool Drives(engine::KeyCode key, const char* input) {
    engine::Input::QueueKey(key, true);
    world().Frame();
    const bool held = engine::Input::GetButton(input);
    engine::Input::QueueKey(key, false);
    world().Frame();
    return held;
  }

  BindingsPanel* panel_ = nullptr;
  std::string assetMap_;
};

constexpr int kThrottle = 0, kBrake = 1, kHandbrake = 4;

TEST_F(BindingsTest, AKeyPressedForARowDrivesThatActionAtOnceAndAfterARestart) {
  EXPECT_EQ(engine::InputBindings::Keys(kThrottle), (Names{"up", "w"}));
  PressKeyFor(kThrottle, engine::KeyCode::I);
  EXPECT_EQ(engine::InputBindings::Keys(kThrottle), (Names{"i"}));
  EXPECT_EQ(Message(), "Throttle: i");
  EXPECT_NE(Row(kThrottle).find("Throttle:  i  /  gamepad dpup"), std::string::npos) << Row(kThrottle);
  EXPECT_TRUE(Drives(engine::KeyCode::I, "Throttle"));
  EXPECT_FALSE(Drives(engine::KeyCode::W, "Throttle"));
  EXPECT_TRUE(Drives(engine::KeyCode::W, "Vertical")) << "menus keep their own keys";
  EXPECT_TRUE(fs::exists(fs::path(dataDir()) / engine::InputBindings::kFile));

  RestartWorld();
  OpenOptions();
  EXPECT_EQ(engine::InputBindings::Keys(kThrottle), (Names{"i"}));
  EXPECT_TRUE(Drives(engine::KeyCode::I, "Throttle"));
}

TEST_F(BindingsTest, AKeyOrButtonAlreadyUsedIsRefusedWithAMessage) {
  engine::Input::QueueGamepadAdded(0, "pad");
  world().Frame();
  struct Case {
    int action;
    engine::Control control;
    const char* message;
  };
  const Case cases[] = {
      {kBrake, {engine::Control::Kind::Key, static_cast<uint16_t>(engine::KeyCode::W)}, "w is already used for Throttle"},
      {kBrake, {engine::Control::Kind::GamepadButton, static_cast<uint16_t>(engine::GamepadButton::A)},
       "gamepad a is already used for Handbrake"},
      {kHandbrake, {engine::Control::Kind::Key, static_cast<uint16_t>(engine::KeyCode::Escape)}, "escape pauses the game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Names keys = engine::InputBindings::Keys(static_cast<size_t>(c.action));
    const Names buttons = engine::InputBindings::Buttons(static_cast<size_t>(c.action));
    panel_->Listen(c.action);
    world().Frame();
    EXPECT_FALSE(panel_->Press(c.control));
    EXPECT_EQ(Message(), c.message);
    EXPECT_EQ(engine::InputBindings::Keys(static_cast<size_t>(c.action)), keys);
    EXPECT_EQ(engine::InputBindings::Buttons(static_cast<size_t>(c.action)), buttons);
  }
  EXPECT_FALSE(fs::exists(fs::path(dataDir()) / engine::InputBindings::kFile));
}

TEST_F(BindingsTest, AGamepadButtonBindsTooAndTheDefaultsComeBack) {
  engine::Input::QueueGamepadAdded(0, "pad");
  world().Frame();
  panel_->Listen(kBrake);
  world().Frame();
  engine::Input::QueueGamepadButton(0, engine::GamepadButton::X, true);
  world().RunFrames(2);
  engine::Input::QueueGamepadButton(0, engine::GamepadButton::X, false);
  world().Frame();
  EXPECT_EQ(engine::InputBindings::Buttons(kBrake), (Names{"gamepad x"}));
  EXPECT_EQ(engine::InputBindings::Keys(kBrake), (Names{"down", "s"}));
  PressKeyFor(kThrottle, engine::KeyCode::I);

  panel_->RestoreDefaults();
  EXPECT_EQ(engine::InputBindings::Keys(kThrottle), (Names{"up", "w"}));
  EXPECT_EQ(engine::InputBindings::Buttons(kBrake), (Names{"gamepad dpdown"}));
  EXPECT_TRUE(Drives(engine::KeyCode::W, "Throttle"));
  EXPECT_FALSE(fs::exists(fs::path(dataDir()) / engine::InputBindings::kFile));
  RestartWorld();
  OpenOptions();
  EXPECT_EQ(engine::InputBindings::Keys(kThrottle), (Names{"up", "w"}));
}

}  // namespace
