// The player's own bindings on the options screen, on the virtual clock: a key or gamepad button
// pressed for a row drives that action at once and after a restart, one already used is refused
// with a message, and the defaults come back; input.json itself is never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_bindings.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/records/records_ui.h"
#include "game/session/save_data.h"
#include "game/settings/key_names.h"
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
  // The options screen, and its bindings page opened with the KEYS button as a player would.
  void OpenOptions() {
    ASSERT_TRUE(world().LoadSceneNow("Options"));
    world().RunFrames(2);
    engine::Object* keys = world().Find("Canvas/Keys");
    ASSERT_NE(keys, nullptr);
    keys->GetComponent<engine::ui::Button>()->Click();
    world().Frame();
    panel_ = world().FindObjectOfType<BindingsPanel>();
    ASSERT_NE(panel_, nullptr);
  }
  // A row's column: "Label" (the action), "Keys", "Buttons" or "Prompt".
  std::string Row(int i, const char* column = "Label") {
    return world()
        .Find("Canvas/Bindings/Rows/Row" + std::to_string(i) + "/" + column)
        ->GetComponent<engine::ui::Text>()
        ->text;
  }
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
  EXPECT_EQ(Message(), "Throttle: I");
  EXPECT_EQ(Row(kThrottle), "Throttle");
  EXPECT_EQ(Row(kThrottle, "Keys"), "I");
  EXPECT_EQ(Row(kThrottle, "Buttons"), "D-pad Up");
  EXPECT_EQ(Row(kThrottle, "Prompt"), "");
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
      {kBrake,
       {engine::Control::Kind::Key, static_cast<uint16_t>(engine::KeyCode::W)},
       "W is already used for Throttle"},
      {kBrake,
       {engine::Control::Kind::GamepadButton, static_cast<uint16_t>(engine::GamepadButton::A)},
       "A is already used for Handbrake"},
      {kHandbrake, {engine::Control::Kind::Key, static_cast<uint16_t>(engine::KeyCode::Escape)}, "Esc pauses the game"},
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

// The page names keys and buttons the way they are printed or spoken, never by the input map's
// code names, and follows the language.
TEST_F(BindingsTest, KeysAndButtonsReadAsPlayersKnowThem) {
  using engine::Control;
  auto key = [](engine::KeyCode k) { return Control{Control::Kind::Key, static_cast<uint16_t>(k)}; };
  auto pad = [](engine::GamepadButton b) { return Control{Control::Kind::GamepadButton, static_cast<uint16_t>(b)}; };
  struct Case {
    Control control;
    const char* en;
    const char* ru;
  };
  const Case cases[] = {
      {key(engine::KeyCode::W), "W", "W"},
      {key(engine::KeyCode::Alpha7), "7", "7"},
      {key(engine::KeyCode::F11), "F11", "F11"},
      {key(engine::KeyCode::Space), "Space", "Пробел"},
      {key(engine::KeyCode::LeftShift), "Left Shift", "Левый Shift"},
      {key(engine::KeyCode::RightArrow), "Right Arrow", "Стрелка вправо"},
      {key(engine::KeyCode::Keypad5), "Num 5", "Num 5"},
      {key(engine::KeyCode::KeypadEnter), "Num Enter", "Num Enter"},
      {key(engine::KeyCode::Comma), ",", ","},
      {pad(engine::GamepadButton::A), "A", "A"},
      {pad(engine::GamepadButton::LeftShoulder), "LB", "LB"},
      {pad(engine::GamepadButton::RightStick), "Right Stick", "Правый стик"},
      {pad(engine::GamepadButton::DpadLeft), "D-pad Left", "Крестовина влево"},
  };
  for (const char* code : {"en", "ru"}) {
    engine::Prefs::SetString(SaveKeys::kLanguageName, code);
    for (const Case& c : cases)
      EXPECT_EQ(keynames::KeyOrButtonName(c.control), code == std::string("en") ? c.en : c.ru) << code;
  }
  EXPECT_EQ(keynames::ActionName(kHandbrake), "Ручной тормоз");
  engine::Prefs::SetString(SaveKeys::kLanguageName, "zh");
  EXPECT_EQ(keynames::KeyOrButtonName(key(engine::KeyCode::Keypad5)), "小键盘 5");
  // The refusals of the page, in the player's language.
  EXPECT_EQ(keynames::BindMessage(kBrake, key(engine::KeyCode::W), {engine::BindOutcome::Kind::TakenByAction, 0}),
            "W 已被「油门」占用");
  EXPECT_EQ(keynames::BindMessage(kBrake, key(engine::KeyCode::Escape), {engine::BindOutcome::Kind::Reserved}),
            "Esc 用于暂停游戏");
  EXPECT_EQ(keynames::BindMessage(kBrake, key(engine::KeyCode::I), {engine::BindOutcome::Kind::Bound}),
            "刹车 / 倒车: I");
}

// The page stands alone: the screen's panels are away while it is open, Escape, the gamepad's B or
// its back button close it without leaving the options screen, and the selection moves on its rows.
TEST_F(BindingsTest, TheKeysPageOpensAloneAndClosesBackToTheOptionsScreen) {
  engine::Input::QueueGamepadAdded(0, "pad");
  world().Frame();
  auto active = [&](const char* path) { return world().Find(path)->activeInHierarchy(); };
  auto selected = [&]() {
    engine::Object* o = world().GetSystem<engine::ui::UiSystem>()->selected();
    return o ? o->Path() : std::string();
  };
  auto key = [&](engine::KeyCode k) {
    engine::Input::QueueKey(k, true);
    world().Frame();
    engine::Input::QueueKey(k, false);
    world().Frame();
  };
  auto pad = [&](engine::GamepadButton b) {
    engine::Input::QueueGamepadButton(0, b, true);
    world().Frame();
    engine::Input::QueueGamepadButton(0, b, false);
    world().Frame();
  };
  auto reopen = [&]() {
    world().Find("Canvas/Keys")->GetComponent<engine::ui::Button>()->Click();
    world().Frame();
  };
  struct Case {
    const char* how;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"escape", [&] { key(engine::KeyCode::Escape); }},
      {"gamepad b", [&] { pad(engine::GamepadButton::B); }},
      {"back button",
       [&] {
         world().Find("Canvas/Bindings/Back")->GetComponent<engine::ui::Button>()->Click();
         world().Frame();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    EXPECT_TRUE(active("Canvas/Bindings"));
    for (const char* hidden : {"Canvas/Control", "Canvas/Graphics", "Canvas/Audio", "Canvas/Back", "Canvas/Ghost"})
      EXPECT_FALSE(active(hidden)) << hidden;
    EXPECT_EQ(selected(), "Canvas/Bindings/Rows/Row0");
    key(engine::KeyCode::DownArrow);
    EXPECT_EQ(selected(), "Canvas/Bindings/Rows/Row1");
    c.close();
    world().RunFrames(30);
    EXPECT_EQ(world().activeScene()->name(), "Options") << "closing the page stays on the screen";
    EXPECT_FALSE(active("Canvas/Bindings"));
    for (const char* shown : {"Canvas/Control", "Canvas/Graphics", "Canvas/Audio", "Canvas/Back", "Canvas/Ghost"})
      EXPECT_TRUE(active(shown)) << shown;
    EXPECT_EQ(selected(), "Canvas/Keys");
    reopen();
  }
  // A row waiting for its key gives up on Escape and the page stays open.
  panel_->Listen(kThrottle);
  world().Frame();
  key(engine::KeyCode::Escape);
  EXPECT_EQ(panel_->waiting, -1);
  EXPECT_TRUE(active("Canvas/Bindings"));
  EXPECT_EQ(engine::InputBindings::Keys(kThrottle), (Names{"up", "w"}));
  // With the page closed, Escape leaves the options screen as before.
  key(engine::KeyCode::Escape);
  world().RunFrames(2);
  key(engine::KeyCode::Escape);
  for (int i = 0; i < 300 && world().activeScene()->name() == "Options"; ++i) world().Frame();
  EXPECT_NE(world().activeScene()->name(), "Options");
}

// The Ghost row and KEYS sit in the Control panel under the scheme switch, and the keys reach them
// and open the page as they reach every other row, whichever rows the scheme shows between them.
TEST_F(BindingsTest, TheKeysReachTheGhostRowAndKeysInTheControlPanel) {
  auto* ui = world().GetSystem<engine::ui::UiSystem>();
  auto key = [&](engine::KeyCode k) {
    engine::Input::QueueKey(k, true);
    world().Frame();
    engine::Input::QueueKey(k, false);
    world().Frame();
  };
  auto selected = [&]() { return ui->selected() ? ui->selected()->Path() : std::string(); };
  struct Case {
    int scheme;
    Names down;  // the selection after each press of the down arrow from the scheme switch
  };
  const Case cases[] = {
      {1, {"Canvas/Ghost", "Canvas/Keys"}},
      {2,
       {"Canvas/Ghost", "Canvas/Control/TiltOptions/Gearbox/On", "Canvas/Control/TiltOptions/Reverse/On",
        "Canvas/Control/Sensitivity/Slider", "Canvas/Keys"}},
      {3, {"Canvas/Ghost", "Canvas/Control/Sensitivity/Slider", "Canvas/Keys"}},
  };
  panel_->Close();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    engine::Prefs::SetInt(SaveKeys::kControlType, c.scheme);
    world().Frame();
    ui->SetSelected(world().Find("Canvas/Control/Scheme/Next"));
    for (const std::string& want : c.down) {
      key(engine::KeyCode::DownArrow);
      EXPECT_EQ(selected(), want);
    }
  }
  key(engine::KeyCode::Return);
  EXPECT_TRUE(world().Find("Canvas/Bindings")->activeInHierarchy());
  EXPECT_EQ(selected(), "Canvas/Bindings/Rows/Row0");
}

}  // namespace
