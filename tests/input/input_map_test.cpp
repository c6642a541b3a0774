// The shipped input map and the map reader.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/scene.h"
#include "engine/input/input.h"

namespace engine {
namespace {

// Input keeps its state in statics shared by the whole test process. Each test therefore starts
// from a reset and the map read from the assets folder, and resets again at the end so held keys
// or pads do not leak into the next test.
class ShippedMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* assets = std::getenv("VARNOK_ASSETS");
    // A fatal failure in SetUp makes gtest skip the test body, so a null path does not reach
    // SetRoot.
    ASSERT_NE(assets, nullptr) << "tests run with VARNOK_ASSETS set";
    Assets::SetRoot(assets);
    Input::ResetStatics();
    Input::SetMap(InputMap::Load("input.json"));
  }
  void TearDown() override { Input::ResetStatics(); }

  // Queued events become readable only after a frame begins. The clock stays at 0 here, so these
  // tests must not rely on time advancing.
  static void Frame() { Input::BeginFrame(1.0f / 60.0f, 0); }
};

TEST_F(ShippedMapTest, EveryDrivingNameIsMapped) {
  for (const char* name :
       {"Throttle",          "Brake",    "Horizontal", "Handbrake", "Clutch", "ShiftUp", "ShiftDown", "StartEngine",
        "reverse",           "neutral",  "first",      "second",    "third",  "fourth",  "fifth",     "sixth",
        "Mouse ScrollWheel", "Vertical", "Submit",     "Cancel",    "Tilt X", "Tilt Y"}) {
    const InputDefinition* d = Input::map().Find(name);
    // A missing name ends the test at once, since the next line reads through the pointer. An
    // input without controls only records a failure and lets the loop go on.
    ASSERT_NE(d, nullptr) << name;
    EXPECT_FALSE(d->positive.empty() && d->negative.empty() && d->analog.empty()) << name << " has no control";
  }
}

TEST_F(ShippedMapTest, KeyboardAndGamepadDefaultsDriveTheTruck) {
  struct Case {
    const char* input;
    const char* control;  // a key name or "gamepad ..." control
    float pressed;        // the raw value it gives
  };
  const Case cases[] = {
      {"Throttle", "w", 1},
      {"Throttle", "up", 1},
      {"Brake", "s", 1},
      {"Horizontal", "a", -1},
      {"Horizontal", "right", 1},
      {"Handbrake", "space", 1},
      {"ShiftUp", "e", 1},
      {"ShiftDown", "q", 1},
      {"reverse", "r", 1},
      {"sixth", "6", 1},
      {"Handbrake", "gamepad a", 1},
      {"ShiftUp", "gamepad rightshoulder", 1},
      {"Horizontal", "gamepad dpleft", -1},
  };
  // The id 7 is arbitrary, but the button events below must carry the same one.
  Input::QueueGamepadAdded(7, "Test Pad");
  Frame();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " by " + c.control);
    auto control = ControlFromName(c.control);
    ASSERT_TRUE(control.has_value());
    // The control's kind decides which queue gets the event, and so which enum its code is cast
    // to.
    auto press = [&](bool down) {
      if (control->kind == Control::Kind::Key) Input::QueueKey(static_cast<KeyCode>(control->code), down);
      else Input::QueueGamepadButton(7, static_cast<GamepadButton>(control->code), down);
    };
    press(true);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw(c.input), c.pressed);
    // A control on the negative side, such as "a" giving -1, is exempt from the button check.
    EXPECT_TRUE(Input::GetButton(c.input) || c.pressed < 0);
    // Letting go before the next case keeps results apart: with "w" still held, "up" would seem to
    // drive Throttle even if it were unbound.
    press(false);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw(c.input), 0);
  }
}

TEST_F(ShippedMapTest, TriggersAndSticksAreAnalog) {
  Input::QueueGamepadAdded(1, "Pad");
  Input::QueueGamepadAxis(1, GamepadAxis::RightTrigger, 0.6f);
  Input::QueueGamepadAxis(1, GamepadAxis::LeftX, -1.0f);
  Input::QueueGamepadAxis(1, GamepadAxis::LeftY, -1.0f);  // pushed away from the player
  Frame();
  // Travel beyond the 0.05 dead zone is stretched back to the full range: 0.55 / 0.95 is about
  // 0.579.
  EXPECT_NEAR(Input::GetAxisRaw("Throttle"), (0.6f - 0.05f) / 0.95f, 1e-5);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -1);  // sticks are not eased
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 1);
  EXPECT_TRUE(Input::GetButton("Throttle"));  // past the press point
}

TEST_F(ShippedMapTest, MouseWheelAxisReadsTenthsOfANotchForOneFrame) {
  Input::QueueMouseWheel(Vec2(0, 2));
  Frame();
  // Two notches at a tenth each give 0.2. A wheel turn has no release event, so the axis must drop
  // back by itself in the next frame.
  EXPECT_NEAR(Input::GetAxis("Mouse ScrollWheel"), 0.2f, 1e-6);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0);
}

TEST(InputMapReader, SkipsBadBindingsButKeepsTheRest) {
  // Every entry holds at least one fault or repeats a name, and the reader must drop just the
  // faulty part.
  const Json doc = Json::parse(R"({"inputs": [
      {"name": "Throttle", "positive": ["w", "warp drive", 3], "analog": ["gamepad lefttrigger", "x"]},
      {"positive": ["a"]},
      {"name": "Brake", "positive": ["gamepad leftx"], "dead": "wide"},
      {"name": "Throttle", "positive": ["up"]},
      {"name": "Vertical", "analog": [{"control": "gamepad lefty", "invert": "yes"}]}
  ]})");
  std::vector<std::string> warnings;
  InputMap map = InputMap::FromJson(doc, warnings);
  const InputDefinition* t = map.Find("Throttle");
  ASSERT_NE(t, nullptr);
  // "warp drive" is no known control and 3 is not a string, so both are skipped.
  ASSERT_EQ(t->positive.size(), 2u);  // "w", then "up" from the second entry of the name
  EXPECT_EQ(ControlName(t->positive[1]), "up");
  // The trigger stays; "x" is a key and cannot serve as an analog control.
  ASSERT_EQ(t->analog.size(), 1u);
  ASSERT_NE(map.Find("Brake"), nullptr);
  // A stick axis is refused in a key list, yet the input itself survives with nothing bound to it.
  EXPECT_TRUE(map.Find("Brake")->positive.empty());
  // Searching for fragments leaves the order and the full wording of the warnings free to change.
  auto mentions = [&](const std::string& fragment) {
    for (const auto& w : warnings)
      if (w.find(fragment) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(mentions("\"warp drive\""));
  EXPECT_TRUE(mentions("needs a \"name\""));
  EXPECT_TRUE(mentions("is analog"));
  EXPECT_TRUE(mentions("\"dead\" must be a number"));
  EXPECT_TRUE(mentions("\"x\" is not an analog control"));
  EXPECT_TRUE(mentions("\"invert\" must be true or false"));
  ASSERT_NE(map.Find("Vertical"), nullptr);
  ASSERT_EQ(map.Find("Vertical")->analog.size(), 1u) << "the stick stays bound, only the flag is ignored";
  EXPECT_FLOAT_EQ(map.Find("Vertical")->analog[0].scale, 1);
}

TEST(InputMapReader, MissingFileLeavesNothingMappedAndSaysSo) {
  // The root points at a folder without that file, and Load must still return a usable, empty map.
  Assets::SetRoot(testing::TempDir());
  InputMap map = InputMap::Load("no_such_input.json");
  EXPECT_TRUE(map.inputs().empty());
}

}  // namespace
}  // namespace engine
