// How queued device events turn into what the game reads each frame.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/log.h"
#include "engine/input/input.h"

namespace engine {
namespace {

// A tenth of a second keeps the easing sums round: sensitivity 5 moves an axis 0.5 per frame, and
// gravity 2 lets it fall 0.2.
constexpr float kDt = 0.1f;

class InputStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::ResetStatics();
    std::vector<std::string> warnings;
    // The small inline map fixes the numbers the tests compute with, so changes to the shipped map
    // cannot break them. Expected values below follow from these gravity, sensitivity and dead
    // settings.
    Input::SetMap(InputMap::FromJson(Json::parse(R"({"inputs": [
        {"name": "Horizontal", "negative": ["left"], "positive": ["right"], "analog": ["gamepad leftx"],
         "gravity": 2, "sensitivity": 5, "dead": 0.2, "snap": true},
        {"name": "Throttle", "positive": ["w"], "analog": ["gamepad righttrigger"], "gravity": 2, "sensitivity": 5, "dead": 0},
        {"name": "ShiftUp", "positive": ["e", "gamepad rightshoulder"]},
        {"name": "Tilt X", "negative": ["j"], "positive": ["l"], "sensitivity": 0, "gravity": 0}
    ]})"),
                                     warnings));
    // A mistake in the map text stops the test here instead of showing up later as a puzzling
    // wrong axis value.
    ASSERT_TRUE(warnings.empty());
  }
  void TearDown() override { Input::ResetStatics(); }

  // Clock and frame length advance together, so anything measured by either one sees the same
  // passage of time.
  void Frame() {
    now_ += kDt;
    Input::BeginFrame(kDt, now_);
  }
  double now_ = 0;
};

// A full-screen overlay reads the frame's presses, then claims them: everyone after it sees the
// keys and pads at rest for that frame only, and a release during the claim still arrives.
TEST_F(InputStateTest, AClaimedFrameReadsAtRestUntilTheNextFrame) {
  Input::QueueGamepadAdded(1, "Pad");
  Input::QueueKey(KeyCode::E, true);
  Input::QueueKey(KeyCode::W, true);
  Input::QueueGamepadAxis(1, GamepadAxis::LeftX, 1.0f);
  Input::QueueGamepadButton(1, GamepadButton::RightShoulder, true);
  Frame();
  // The press is read before the claim, as the overlay itself would do; after ClaimFrame the same
  // question must answer false.
  ASSERT_TRUE(Input::GetButtonDown("ShiftUp"));
  Input::ClaimFrame();
  EXPECT_TRUE(Input::frameClaimed());
  EXPECT_FALSE(Input::GetButtonDown("ShiftUp"));
  EXPECT_FALSE(Input::GetButton("ShiftUp"));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::E));
  EXPECT_FALSE(Input::GetKey(KeyCode::W));
  EXPECT_FALSE(Input::anyKey());
  EXPECT_FALSE(Input::anyKeyDown());
  // The stick is fully over at this point, so the zero comes from the claim and not from a centred
  // stick.
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0);
  EXPECT_EQ(Input::GetAxis("Throttle"), 0);
  EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::RightShoulder));
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), 0);
  Frame();  // the claim is over; what is still held reads held again
  EXPECT_FALSE(Input::frameClaimed());
  EXPECT_TRUE(Input::GetKey(KeyCode::W));
  EXPECT_TRUE(Input::GetButton("ShiftUp"));
  // Full deflection still reads 1 after the dead zone: (1 - 0.2) / 0.8.
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
  // ShiftUp is bound to both the key and the shoulder button. Both must go up, or the input would
  // stay held and give no release edge.
  Input::QueueKey(KeyCode::E, false);
  Input::QueueGamepadButton(1, GamepadButton::RightShoulder, false);
  Frame();
  Input::ClaimFrame();
  EXPECT_TRUE(Input::GetButtonUp("ShiftUp")) << "a press that began before the overlay still ends";
}

TEST_F(InputStateTest, KeysEaseTheAxisInAndGravityEasesItOut) {
  Input::QueueKey(KeyCode::RightArrow, true);
  // Half a unit per frame reaches 1 in two frames, and the third shows that it stops there. The
  // raw value jumps to 1 at once.
  const float expectedIn[] = {0.5f, 1.0f, 1.0f};
  for (float e : expectedIn) {
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), e, 1e-5);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
  }
  Input::QueueKey(KeyCode::RightArrow, false);
  // With no key held, gravity takes over and the axis loses 0.2 per frame, while the raw value is
  // already 0.
  const float expectedOut[] = {0.8f, 0.6f, 0.4f};
  for (float e : expectedOut) {
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), e, 1e-5);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0);
  }
}

TEST_F(InputStateTest, OppositeKeySnapsThroughZero) {
  Input::QueueKey(KeyCode::RightArrow, true);
  // Two frames bring the axis to its full 1, so the snap has something to clear.
  Frame();
  Frame();
  // Release and opposite press land in the same frame, leaving no frame in between for gravity to
  // act. Without the snap, one step of 0.5 from 1 would leave the axis at +0.5.
  Input::QueueKey(KeyCode::RightArrow, false);
  Input::QueueKey(KeyCode::LeftArrow, true);
  Frame();
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.5f, 1e-5);  // from 0, not from 1
}

TEST_F(InputStateTest, StickBeatsKeysWhenLargerAndRespectsDeadZone) {
  Input::QueueGamepadAdded(3, "Pad");
  // 0.15 lies below the map's dead value of 0.2, so it has to read as exactly zero.
  Input::QueueGamepadAxis(3, GamepadAxis::LeftX, 0.15f);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0);  // inside the dead zone
  Input::QueueGamepadAxis(3, GamepadAxis::LeftX, -0.6f);
  Frame();
  EXPECT_NEAR(Input::GetAxisRaw("Horizontal"), -0.5f, 1e-5);  // (0.6 - 0.2) / 0.8
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.5f, 1e-5);
}

TEST_F(InputStateTest, ButtonEdgesLastOneFrame) {
  // One row is one frame: the key events queued before it and the three answers expected after it.
  struct Step {
    std::vector<bool> events;  // key e down/up, in order, before the frame
    bool held, down, up;
  };
  // Held is the state after the last event, while down and up record that an edge happened at all.
  // The last row, down then up, therefore gives held false with both edges true.
  const Step steps[] = {
      {{true}, true, true, false}, {{}, true, false, false},           {{false}, false, false, true},
      {{}, false, false, false},   {{true, false}, false, true, true},  // pressed and let go between two frames
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    for (bool d : steps[i].events) Input::QueueKey(KeyCode::E, d);
    Frame();
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_EQ(Input::GetButton("ShiftUp"), steps[i].held);
    EXPECT_EQ(Input::GetButtonDown("ShiftUp"), steps[i].down);
    EXPECT_EQ(Input::GetButtonUp("ShiftUp"), steps[i].up);
    EXPECT_EQ(Input::GetKeyDown(KeyCode::E), steps[i].down);
    // The lookup by key name must agree with the one by key code.
    EXPECT_EQ(Input::GetKeyDown("e"), steps[i].down);
  }
}

TEST_F(InputStateTest, ATapSpreadsOverTwoFramesWithoutDelayingOtherInput) {
  Input::QueueKey(KeyCode::C, true);
  // Both events in one frame would leave the key reading as not held. Putting the release into the
  // callback moves it to the following frame, so the key is held for one whole frame.
  Input::NextFrame([] { Input::QueueKey(KeyCode::C, false); });
  Input::QueueKey(KeyCode::E, true);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::C));
  EXPECT_TRUE(Input::GetKey(KeyCode::C));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::E)) << "queued after the tap, still this frame";
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::C));
  EXPECT_FALSE(Input::GetKey(KeyCode::C));
}

TEST_F(InputStateTest, NamedVirtualControlsActLikeDevices) {
  // The queue calls return whether the map knows the name, which is why "Warp" at the end gives
  // false.
  ASSERT_TRUE(Input::QueueNamedButton("ShiftUp", true));
  ASSERT_TRUE(Input::QueueNamedAxis("Throttle", 0.7f));
  Frame();
  EXPECT_TRUE(Input::GetButtonDown("ShiftUp"));
  // A named axis skips the easing: keys could raise Throttle by only 0.5 in this first frame.
  EXPECT_NEAR(Input::GetAxis("Throttle"), 0.7f, 1e-6);
  EXPECT_NEAR(Input::GetAxisRaw("Throttle"), 0.7f, 1e-6);
  Frame();
  EXPECT_FALSE(Input::GetButtonDown("ShiftUp"));
  EXPECT_TRUE(Input::GetButton("ShiftUp"));
  EXPECT_NEAR(Input::GetAxis("Throttle"), 0.7f, 1e-6);  // stays until changed
  // An empty value withdraws the virtual axis. It reads 0 in the next frame, whereas gravity would
  // have left 0.5.
  Input::QueueNamedAxis("Throttle", std::nullopt);
  Input::QueueNamedButton("ShiftUp", false);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Throttle"), 0);
  EXPECT_TRUE(Input::GetButtonUp("ShiftUp"));
  EXPECT_FALSE(Input::QueueNamedAxis("Warp", 1.0f));
}

// Names are remembered by where their text lies; text rewritten in place, or a map loaded again
// with its inputs in another order, still reads the input the text spells now.
TEST_F(InputStateTest, ANameReadsTheInputItSpellsNowWhereverItsTextLies) {
  Input::QueueKey(KeyCode::W, true);
  Frame();
  // One buffer is reused for every name, so its address stays the same while the spelling changes.
  char text[16] = "Throttle";
  EXPECT_FLOAT_EQ(Input::GetAxisRaw(text), 1);
  std::snprintf(text, sizeof text, "ShiftUp");
  // Only w is held, which belongs to Throttle; a stale lookup by address would still answer 1
  // here.
  EXPECT_FLOAT_EQ(Input::GetAxisRaw(text), 0);
  EXPECT_FALSE(Input::GetButton(text));
  std::snprintf(text, sizeof text, "Thrott");
  // Six letters of the same buffer form a prefix of a real name, and a prefix must not match.
  EXPECT_FLOAT_EQ(Input::GetAxisRaw(std::string_view(text, 6)), 0) << "no input is called that";
  std::snprintf(text, sizeof text, "Throttle");
  EXPECT_FLOAT_EQ(Input::GetAxisRaw(text), 1);

  std::vector<std::string> warnings;
  // Throttle was second in the old map and ShiftUp is second in this one. A remembered position
  // would read ShiftUp, which is on w, and wrongly give 1.
  Input::SetMap(InputMap::FromJson(Json::parse(R"({"inputs": [
      {"name": "ShiftDn", "positive": ["e"]}, {"name": "ShiftUp", "positive": ["w"]},
      {"name": "Throttle", "positive": ["e"]}]})"),
                                   warnings));
  // The key goes up and down again within one frame, so it ends held while the new map is in use.
  Input::QueueKey(KeyCode::W, false);
  Input::QueueKey(KeyCode::W, true);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxisRaw(text), 0) << "Throttle is on e now";
  std::snprintf(text, sizeof text, "ShiftUp");
  EXPECT_TRUE(Input::GetButton(text));
  std::snprintf(text, sizeof text, "ShiftDn");
  // ShiftDn and ShiftUp are both seven letters long, so neither address nor length can tell them
  // apart; the text itself has to be compared.
  EXPECT_FALSE(Input::GetButton(text)) << "a name of the same length in the same place";
}

TEST_F(InputStateTest, UnknownNamesReadZeroAndAreLoggedOnce) {
  // Dropping earlier log lines first makes the count below cover this test alone.
  Log::ClearCaptured();
  Frame();
  // Six reads through two different calls must share a single log line, or a misspelt name would
  // flood the log every frame.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(Input::GetAxis("Jump"), 0);
    EXPECT_FALSE(Input::GetButton("Jump"));
  }
  int lines = 0;
  for (const auto& l : Log::Captured())
    if (l.find("\"Jump\"") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
}

TEST_F(InputStateTest, AnEmptyNameIsAnUnboundControlAndNotLogged) {
  Log::ClearCaptured();
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxisRaw(""), 0);
  EXPECT_FALSE(Input::GetButtonDown(""));
  // Other log lines are allowed; just the complaint about an unknown input must be absent.
  for (const auto& l : Log::Captured()) EXPECT_EQ(l.find("no input named"), std::string::npos) << l;
}

TEST_F(InputStateTest, GamepadsComeAndGoWhileRunning) {
  Input::QueueGamepadAdded(11, "Left Pad");
  Input::QueueGamepadAdded(12, "Right Pad");
  Frame();
  // Additions are queued like other events and count once a frame has begun.
  EXPECT_EQ(Input::gamepadCount(), 2);
  Input::QueueGamepadButton(12, GamepadButton::RightShoulder, true);
  Frame();
  EXPECT_TRUE(Input::GetButton("ShiftUp"));
  // Unplugged with the button held: it reads as let go, with its release edge.
  Input::QueueGamepadRemoved(12);
  Frame();
  EXPECT_EQ(Input::GetJoystickNames(), std::vector<std::string>{"Left Pad"});
  EXPECT_FALSE(Input::GetButton("ShiftUp"));
  EXPECT_TRUE(Input::GetButtonUp("ShiftUp"));
  // Pad 12 is no longer known, so its event must be dropped without bringing the pad back.
  Input::QueueGamepadButton(12, GamepadButton::A, true);  // a late event of the gone pad
  Frame();
  EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::A));
}

TEST_F(InputStateTest, RumbleReachesEveryPadAndRunsOut) {
  std::vector<std::pair<int, float>> sent;
  // The backend records pad id and strength instead of shaking a device. It captures the local
  // list by reference, which is why it is removed before the test returns.
  Input::SetRumbleBackend([&](int id, float s, float) { sent.emplace_back(id, s); });
  EXPECT_EQ(Input::RumbleGamepads(0.5f, 1.0f), 0);  // no pad: nothing to do, nothing fails
  Input::QueueGamepadAdded(1, "A");
  Input::QueueGamepadAdded(2, "B");
  Frame();
  // The return value is the number of pads reached. A strength of 1.7 goes out as 1.
  EXPECT_EQ(Input::RumbleGamepads(1.7f, 0.25f), 2);
  EXPECT_EQ(sent, (std::vector<std::pair<int, float>>{{1, 1.0f}, {2, 1.0f}}));  // strength clamped
  EXPECT_FLOAT_EQ(Input::lastRumble().seconds, 0.25f);
  EXPECT_FLOAT_EQ(Input::gamepadRumble(2), 1.0f);
  // Three frames of 0.1 s pass the 0.25 s the rumble was asked to last; after two it would still
  // have 0.05 s to run.
  Frame();
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(Input::gamepadRumble(2), 0.0f);
  Input::SetRumbleBackend({});
}

TEST_F(InputStateTest, TouchFingersAndMouseArePointers) {
  // Ids from 0 up are fingers and -1 is the mouse.
  Input::QueuePointer(0, PointerEvent::Kind::Down, Vec2(100, 200));
  Input::QueuePointer(-1, PointerEvent::Kind::Down, Vec2(5, 6));
  Input::QueuePointer(1, PointerEvent::Kind::Down, Vec2(300, 400));
  Frame();
  // The mouse is not counted as a touch, though it does appear among the pointer events, which
  // keep the order they were queued in.
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(5, 6));
  ASSERT_EQ(Input::pointerEvents().size(), 3u);
  EXPECT_EQ(Input::pointerEvents()[1].id, -1);

  Input::QueuePointer(0, PointerEvent::Kind::Move, Vec2(110, 190));
  Input::QueuePointer(0, PointerEvent::Kind::Move, Vec2(120, 180));
  Input::QueuePointer(1, PointerEvent::Kind::Up, Vec2(300, 400));
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // Two moves in one frame add up to a single delta, from (100, 200) to (120, 180).
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(20, -20));
  // A lifted finger stays listed for the frame in which it ends and is gone in the next, so game
  // code gets to see the Ended phase.
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
  // The lifted finger must not release the mouse button, which is still down.
  EXPECT_TRUE(Input::GetMouseButton(0));
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_TRUE(Input::pointerEvents().empty());
}

TEST_F(InputStateTest, AccelerationFromSensorElseFromTiltInputs) {
  Frame();
  EXPECT_FALSE(Input::accelerationFromSensor());
  const Vec3 rest = Input::acceleration();
  // Without a sensor the value is made up as a pull of length 1 pointing down the screen.
  EXPECT_NEAR(glm::length(rest), 1.0f, 1e-5);
  EXPECT_FLOAT_EQ(rest.x, 0);
  EXPECT_LT(rest.y, 0);
  Input::QueueKey(KeyCode::L, true);  // turn the emulated device clockwise
  Frame();
  EXPECT_GT(Input::acceleration().x, 0.3f);
  EXPECT_LT(Input::acceleration().y, 0);

  // The sample is passed through as it is, with a length of about 0.98 and not scaled to 1. It
  // also wins over the tilt key, which stays held.
  Input::QueueAcceleration(Vec3(0.25f, -0.5f, -0.8f));
  Frame();
  EXPECT_TRUE(Input::accelerationFromSensor());
  EXPECT_EQ(Input::acceleration(), Vec3(0.25f, -0.5f, -0.8f));
  // An empty sample means the sensor is gone, and the tilt inputs take over again.
  Input::QueueAcceleration(std::nullopt);
  Frame();
  EXPECT_FALSE(Input::accelerationFromSensor());
  EXPECT_GT(Input::acceleration().x, 0.3f);  // key still held
}

}  // namespace
}  // namespace engine
