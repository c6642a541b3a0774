// The automation driver's input and element commands act like a player: a bot's press goes
// through the same queue and handlers as a finger.
#include "engine/core/automation.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "ui_scene.h"

namespace uitest {
namespace {

using engine::Json;

// Run looks a command up by its "cmd" name and calls the handler directly on the test's world, so
// the JSON answer is back at once, while the effect on buttons and on Input shows only after the
// next Frame(). A test therefore checks the answer first, runs a frame, then checks the state.
class AutomationInputTest : public UiSceneTest {
 protected:
  // An unregistered command fails the test through ADD_FAILURE, even where the caller expects an
  // error, so a misspelt command name cannot pass as a refusal. The request must hold a string
  // "cmd", since at() throws without it.
  Json Run(const Json& request) {
    const auto* handler = engine::AutomationCommands::Find(request.at("cmd").get<std::string>());
    if (!handler) {
      ADD_FAILURE() << "no command " << request.dump();
      return Json{{"error", "missing"}};
    }
    return (*handler)(world(), request);
  }
  static bool Failed(const Json& answer) { return answer.contains("error"); }
};

TEST_F(AutomationInputTest, PressHoldsAButtonUntilReleaseAndClickTakesTwoFrames) {
  LoadScene("bots", CanvasScene(ButtonJson("Gas", 300, -200) + "," + ButtonJson("Menu", -300, 200)));
  Frame();
  // Drops what the load and first frame reported, because the whole list is compared at the end.
  UiProbe::events.clear();
  const Json pressed = Run({{"cmd", "press"}, {"path", "Canvas/Gas"}});
  ASSERT_FALSE(Failed(pressed)) << pressed.dump();
  EXPECT_EQ(pressed["interactable"], true);
  EXPECT_FALSE(Get<engine::ui::Button>("Canvas/Gas").isPressed()) << "nothing happens between frames";
  Frame();
  EXPECT_TRUE(Get<engine::ui::Button>("Canvas/Gas").isPressed());
  EXPECT_EQ(engine::Input::touchCount(), 1) << "game code sees the finger too";
  Frame(30);
  EXPECT_TRUE(Get<engine::ui::Button>("Canvas/Gas").isPressed());

  // Gas is still held here, so the click has to use a second finger. No release command follows:
  // the press lands in the first frame and the lift in the second.
  ASSERT_FALSE(Failed(Run({{"cmd", "click"}, {"path", "Canvas/Menu"}})));
  Frame();
  EXPECT_TRUE(Get<engine::ui::Button>("Canvas/Menu").isPressed());
  Frame();
  EXPECT_FALSE(Get<engine::ui::Button>("Canvas/Menu").isPressed());
  EXPECT_TRUE(Get<engine::ui::Button>("Canvas/Gas").isPressed()) << "the bot's other finger still holds the pedal";

  ASSERT_FALSE(Failed(Run({{"cmd", "release"}, {"path", "Canvas/Gas"}})));
  Frame();
  EXPECT_FALSE(Get<engine::ui::Button>("Canvas/Gas").isPressed());
  std::vector<std::string> got;
  // Selection events are filtered out so that the comparison covers just the order of press,
  // release and click, with release ahead of click for each button.
  for (const auto& e : UiProbe::events)
    if (e.find("select") == std::string::npos) got.push_back(e);
  EXPECT_EQ(got, (std::vector<std::string>{"press Gas", "press Menu", "release Menu", "click Menu", "release Gas",
                                           "click Gas"}));
}

TEST_F(AutomationInputTest, LocateTellsWhereAPressWouldLandAndTouchesNothing) {
  LoadScene("bots", CanvasScene(ButtonJson("Gas", 300, -200) + "," + ButtonJson("Menu", -300, 200)));
  Frame();
  UiProbe::events.clear();
  const Json gas = Run({{"cmd", "locate"}, {"path", "Canvas/Gas"}});
  const Json menu = Run({{"cmd", "locate"}, {"path", "Canvas/Menu"}});
  ASSERT_FALSE(Failed(gas)) << gas.dump();
  EXPECT_FALSE(gas.contains("pointer"));
  EXPECT_EQ(gas["interactable"], true);
  // Screen pixels from the top left: the pedal sits right of and below the menu button.
  EXPECT_GT(gas["x"].get<float>(), menu["x"].get<float>());
  // Canvas y points up but screen y points down: on the 1280 x 720 screen Gas at -200 lands at y
  // 360 + 200 = 560, and Menu at 200 lands at y 160.
  EXPECT_GT(gas["y"].get<float>(), menu["y"].get<float>());
  // Two frames are as long as a whole click takes, so a finger queued by locate would have shown
  // up by now.
  Frame(2);
  EXPECT_EQ(engine::Input::touchCount(), 0);
  EXPECT_TRUE(UiProbe::events.empty());
  const Json pressed = Run({{"cmd", "press"}, {"path", "Canvas/Gas"}});
  EXPECT_EQ(pressed["x"], gas["x"]);
  EXPECT_EQ(pressed["y"], gas["y"]);
  EXPECT_TRUE(Failed(Run({{"cmd", "locate"}, {"path", "Canvas/Nope"}})));
}

TEST_F(AutomationInputTest, ElementCommandsReportWhatTheyCannotDo) {
  // Each object is there to be refused: Hidden is under the canvas but inactive, and World is a
  // root object outside it.
  LoadScene("bad",
            CanvasScene(ButtonJson("A", 0, 0) +
                            R"(, {"name": "Hidden", "active": false, "components": [{"type": "RectTransform"}]})",
                        R"({"name": "World"})"));
  struct Case {
    Json request;
    const char* errorPart;
  };
  const Case cases[] = {
      {{{"cmd", "press"}, {"path", "Canvas/Nope"}}, "no object"},
      {{{"cmd", "press"}}, "path"},
      {{{"cmd", "click"}, {"path", "Canvas/Hidden"}}, "not active"},
      {{{"cmd", "press"}, {"path", "World"}}, "not on a canvas"},
      {{{"cmd", "release"}, {"path", "Canvas/A"}}, "not pressed"},
      {{{"cmd", "key"}, {"key", "warp"}}, "unknown key"},
      {{{"cmd", "key"}, {"key", "c"}, {"state", "sideways"}}, "state"},
      {{{"cmd", "axis"}, {"name", "Warp"}, {"value", 1}}, "no input"},
      {{{"cmd", "button"}, {"name", "ShiftUp"}, {"state", "maybe"}}, "state"},
      {{{"cmd", "pointer"}, {"id", 0}, {"phase", "down"}}, "x"},
      {{{"cmd", "pointer"}, {"phase", "down"}, {"x", 1}, {"y", 1}}, "id"},
      {{{"cmd", "accel"}, {"x", 0}}, "accel"},
  };
  for (const Case& c : cases) {
    const Json a = Run(c.request);
    ASSERT_TRUE(Failed(a)) << c.request.dump();
    // The expected part is matched anywhere in the message, so wording may change as long as the
    // field or reason is still named.
    EXPECT_NE(a["error"].get<std::string>().find(c.errorPart), std::string::npos) << a.dump();
  }
  ASSERT_FALSE(Failed(Run({{"cmd", "press"}, {"path", "Canvas/A"}})));
  // No frame runs between the two presses, so the refusal cannot depend on the button already
  // showing as pressed.
  const Json twice = Run({{"cmd", "press"}, {"path", "Canvas/A"}});
  EXPECT_TRUE(Failed(twice));
}

TEST_F(AutomationInputTest, KeyButtonAxisAndAccelCommandsFeedInput) {
  LoadScene("keys", CanvasScene(""));
  // With no "state" the key is tapped: down in the next frame, up in the one after.
  ASSERT_FALSE(Failed(Run({{"cmd", "key"}, {"key", "c"}})));
  ASSERT_FALSE(Failed(Run({{"cmd", "button"}, {"name", "ShiftUp"}, {"state", "down"}})));
  ASSERT_FALSE(Failed(Run({{"cmd", "axis"}, {"name", "Throttle"}, {"value", 0.4}})));
  ASSERT_FALSE(Failed(Run({{"cmd", "accel"}, {"x", 0.3}, {"y", -0.7}, {"z", -0.6}})));
  Frame();
  EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::C));
  EXPECT_TRUE(engine::Input::GetButtonDown("ShiftUp"));
  EXPECT_NEAR(engine::Input::GetAxisRaw("Throttle"), 0.4f, 1e-6);
  EXPECT_TRUE(engine::Input::accelerationFromSensor());
  EXPECT_NEAR(engine::Input::acceleration().x, 0.3f, 1e-6);
  Frame();
  EXPECT_TRUE(engine::Input::GetKeyUp(engine::KeyCode::C));  // the tap's second half
  EXPECT_TRUE(engine::Input::GetButton("ShiftUp"));          // held until "up"
  // A null value lets go of the axis, which then reads 0 again, as "clear" does for the
  // accelerometer below.
  ASSERT_FALSE(Failed(Run({{"cmd", "axis"}, {"name", "Throttle"}, {"value", nullptr}})));
  ASSERT_FALSE(Failed(Run({{"cmd", "accel"}, {"clear", true}})));
  Frame();
  EXPECT_FLOAT_EQ(engine::Input::GetAxisRaw("Throttle"), 0);
  EXPECT_FALSE(engine::Input::accelerationFromSensor());
}

TEST_F(AutomationInputTest, PointerCommandDragsASlider) {
  LoadScene("drag", CanvasScene(R"({"name": "S", "components": [
      {"type": "RectTransform", "sizeDelta": [400, 40]}, {"type": "Image"}, {"type": "Slider"}]})"));
  Frame();
  // The slider is 400 wide and centred on x 640, so it spans 440 to 840. Pressing at 440 starts at
  // the left end, and dragging to 740 gives (740 - 440) / 400 = 0.75. The "up" step carries no
  // position and must leave that value alone.
  for (const Json& step : {Json{{"phase", "down"}, {"x", 440}, {"y", 360}},
                           Json{{"phase", "drag"}, {"x", 740}, {"y", 370}}, Json{{"phase", "up"}}}) {
    Json req = step;
    req["cmd"] = "pointer";
    // The same id in all three steps makes them one finger.
    req["id"] = 4;
    ASSERT_FALSE(Failed(Run(req))) << req.dump();
    Frame();
  }
  EXPECT_NEAR(Get<engine::ui::Slider>("Canvas/S").value, 0.75f, 1e-5);
  Frame();
  EXPECT_EQ(engine::Input::touchCount(), 0);
}

}  // namespace
}  // namespace uitest
