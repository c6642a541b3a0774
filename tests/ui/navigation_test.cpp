// Keyboard and gamepad navigation: the selection focus moves between elements with select and
// deselect events, and Submit clicks the selected one.
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "ui_scene.h"

namespace uitest {
namespace {

using engine::KeyCode;

class NavigationTest : public UiSceneTest {
 protected:
  // A B C in a row, D under B.
  void LoadRow(bool withEventSystem) {
    const std::string es =
        R"({"name": "EventSystem", "components": [{"type": "EventSystem", "firstSelected": "Canvas/A"}]})";
    LoadScene("nav", CanvasScene(ButtonJson("A", -300, 100) + "," + ButtonJson("B", 0, 100) + "," +
                                     ButtonJson("C", 300, 100) + "," + ButtonJson("D", 20, -150),
                                 withEventSystem ? es : ""));
    Frame();
    UiProbe::events.clear();
  }
  void Tap(KeyCode key) {
    engine::Input::QueueKey(key, true);
    Frame();
    engine::Input::QueueKey(key, false);
    Frame();
  }
  std::string Selected() {
    engine::Object* o = ui().selected();
    return o ? o->name() : "";
  }
};

TEST_F(NavigationTest, ArrowKeysMoveTheSelectionWithSelectAndDeselectEvents) {
  LoadRow(true);
  struct Step {
    KeyCode key;
    const char* selected;
  };
  const Step steps[] = {
      {KeyCode::RightArrow, "A"},  // nothing had the focus: the first move picks the start element
      {KeyCode::RightArrow, "B"}, {KeyCode::RightArrow, "C"}, {KeyCode::RightArrow, "C"},  // nothing further right
      {KeyCode::DownArrow, "D"},  {KeyCode::UpArrow, "B"},    {KeyCode::A, "A"},           // "a" is left too
  };
  for (const Step& s : steps) {
    Tap(s.key);
    EXPECT_EQ(Selected(), s.selected) << "after " << engine::KeyName(s.key);
  }
  EXPECT_EQ(UiProbe::events,
            (std::vector<std::string>{"select A", "deselect A", "select B", "deselect B", "select C", "deselect C",
                                      "select D", "deselect D", "select B", "deselect B", "select A"}));
  EXPECT_TRUE(Get<engine::ui::Button>("Canvas/A").isSelected());
  EXPECT_FALSE(Get<engine::ui::Button>("Canvas/B").isSelected());
}

TEST_F(NavigationTest, GamepadPadAndStickNavigateAndAPresses) {
  LoadRow(true);
  using engine::GamepadAxis;
  using engine::GamepadButton;
  engine::Input::QueueGamepadAdded(5, "Pad");
  engine::Input::QueueGamepadButton(5, GamepadButton::DpadRight, true);
  Frame();
  engine::Input::QueueGamepadButton(5, GamepadButton::DpadRight, false);
  Frame();
  EXPECT_EQ(Selected(), "A");
  engine::Input::QueueGamepadAxis(5, GamepadAxis::LeftX, 0.9f);
  Frame();
  engine::Input::QueueGamepadAxis(5, GamepadAxis::LeftX, 0.05f);  // back to rest
  Frame();
  EXPECT_EQ(Selected(), "B");
  engine::Input::QueueGamepadAxis(5, GamepadAxis::LeftY, 1.0f);  // pads report down as positive
  Frame();
  engine::Input::QueueGamepadAxis(5, GamepadAxis::LeftY, 0.0f);
  Frame();
  EXPECT_EQ(Selected(), "D");
  UiProbe::events.clear();
  engine::Input::QueueGamepadButton(5, GamepadButton::A, true);
  Frame();
  engine::Input::QueueGamepadButton(5, GamepadButton::A, false);
  Frame();
  EXPECT_EQ(UiProbe::events, (std::vector<std::string>{"click D"}));
}

TEST_F(NavigationTest, SubmitClicksTheSelectedButton) {
  LoadRow(true);
  Tap(KeyCode::RightArrow);
  Tap(KeyCode::RightArrow);
  UiProbe::events.clear();
  Tap(KeyCode::Return);
  EXPECT_EQ(UiProbe::events, (std::vector<std::string>{"click B"}));
}

// Submit with nothing focused: a screen that names its first selection presses it (and shows
// the focus there); one that names none, like a level whose pad A is also the handbrake, does not.
TEST_F(NavigationTest, SubmitBeforeAnyMovePressesTheNamedFirstSelectionOnly) {
  const struct {
    const char* eventSystem;
    std::vector<std::string> events;
    const char* selected;
  } cases[] = {
      {R"({"name": "ES", "components": [{"type": "EventSystem", "firstSelected": "Canvas/B"}]})",
       {"select B", "click B"},
       "B"},
      {R"({"name": "ES", "components": [{"type": "EventSystem"}]})", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.eventSystem);
    LoadScene("submit", CanvasScene(ButtonJson("A", -300, 100) + "," + ButtonJson("B", 0, 100), c.eventSystem));
    Frame();
    UiProbe::events.clear();
    Tap(KeyCode::Return);
    EXPECT_EQ(UiProbe::events, c.events);
    EXPECT_EQ(Selected(), c.selected);
  }
}

// A screen with a submit delay (a level, where the pad's A is also the handbrake) lets a menu that
// has just come up take no press for that long; after it, Submit presses as anywhere else.
TEST_F(NavigationTest, ASubmitDelayHoldsOffPressesOnAMenuThatHasJustAppeared) {
  LoadScene("delay", CanvasScene(ButtonJson("A", -300, 100) + "," + ButtonJson("B", 0, 100),
                                 R"({"name": "ES", "components": [{"type": "EventSystem", "submitDelay": 0.5}]})"));
  Frame(60);
  Find("Canvas/B").SetActive(false);
  Frame();
  UiProbe::events.clear();
  Find("Canvas/B").SetActive(true);  // the menu's second button comes up
  Tap(KeyCode::RightArrow);          // the player still steering: the focus lands on A
  ASSERT_EQ(Selected(), "A");
  Tap(KeyCode::Return);
  Frame(12);  // a quarter of a second after the button came up
  Tap(KeyCode::Return);
  EXPECT_EQ(UiProbe::events, (std::vector<std::string>{"select A"})) << "too soon: nothing pressed";
  Frame(30);
  Tap(KeyCode::Return);
  EXPECT_EQ(UiProbe::events, (std::vector<std::string>{"select A", "click A"}));
}

TEST_F(NavigationTest, HeldKeyRepeatsAfterADelay) {
  LoadScene("repeat", CanvasScene(ButtonJson("A", -450, 0, 80, 80) + "," + ButtonJson("B", -300, 0, 80, 80) + "," +
                                      ButtonJson("C", -150, 0, 80, 80) + "," + ButtonJson("D", 0, 0, 80, 80) + "," +
                                      ButtonJson("E", 150, 0, 80, 80),
                                  R"({"name": "ES", "components": [{"type": "EventSystem", "firstSelected": "Canvas/A",
                                      "repeatDelay": 0.5, "inputActionsPerSecond": 10}]})"));
  Frame();
  engine::Input::QueueKey(KeyCode::RightArrow, true);
  Frame();    // picks A
  Frame(20);  // a third of a second: no repeat yet
  EXPECT_EQ(Selected(), "A");
  Frame(12);  // past half a second: B
  EXPECT_EQ(Selected(), "B");
  Frame(6);  // a tenth of a second more: C
  EXPECT_EQ(Selected(), "C");
}

TEST_F(NavigationTest, WithoutAnEventSystemKeysLeaveTheFocusAlone) {
  LoadRow(false);
  Tap(KeyCode::RightArrow);
  Tap(KeyCode::Return);
  EXPECT_EQ(Selected(), "");
  EXPECT_TRUE(UiProbe::events.empty());
}

TEST_F(NavigationTest, ExplicitLinksAndSliderKeys) {
  LoadScene(
      "explicit",
      CanvasScene(ButtonJson("A", -300, 0, 200, 100, R"("navigation": 4, "selectOnRight": "Canvas/Volume")") + R"(,
      {"name": "Volume", "components": [{"type": "RectTransform", "sizeDelta": [300, 40], "anchoredPosition": [300, 0]},
          {"type": "Image"}, {"type": "Slider", "value": 0.5}]})",
                  R"({"name": "ES", "components": [{"type": "EventSystem", "firstSelected": "Canvas/A"}]})"));
  Frame();
  Tap(KeyCode::RightArrow);  // A
  Tap(KeyCode::RightArrow);  // the slider, by the explicit link
  EXPECT_EQ(Selected(), "Volume");
  auto& slider = Get<engine::ui::Slider>("Canvas/Volume");
  Tap(KeyCode::RightArrow);  // a horizontal slider takes left and right as value steps
  EXPECT_FLOAT_EQ(slider.value, 0.6f);
  Tap(KeyCode::LeftArrow);
  Tap(KeyCode::LeftArrow);
  EXPECT_FLOAT_EQ(slider.value, 0.4f);
  EXPECT_EQ(Selected(), "Volume");
}

}  // namespace
}  // namespace uitest
