// Pointer events on elements: several fingers at once, press and release actions, tint,
// dragging, and the drag that takes a press away from a button.
#include <algorithm>

#include "engine/ui/pointer_dispatcher.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "ui_scene.h"

namespace uitest {
namespace {

using engine::Vec2;
using engine::ui::Button;
using engine::ui::Graphic;

class PointerTest : public UiSceneTest {};

// Each finger must own its press: lifting one may end only the press it began, whichever goes
// first.
TEST_F(PointerTest, TwoFingersHoldTwoButtonsAndReleaseInEitherOrder) {
  struct Case {
    const char* firstUp;
    const char* secondUp;
  };
  for (const Case c : {Case{"A", "B"}, Case{"B", "A"}}) {
    SCOPED_TRACE(std::string("first up: ") + c.firstUp);
    LoadScene("two", CanvasScene(ButtonJson("A", -300, 0) + "," + ButtonJson("B", 300, 0)));
    // The event list is static, so without this the second case would also see the events of the
    // first.
    UiProbe::events.clear();
    const Vec2 a = Centre("Canvas/A"), b = Centre("Canvas/B");
    const int fingerOf[2] = {3, 7};  // whatever numbers the platform gives
    // The names are compared as std::string because comparing two const char* would compare
    // addresses.
    auto finger = [&](const char* n) { return std::string(n) == "A" ? fingerOf[0] : fingerOf[1]; };
    auto where = [&](const char* n) { return std::string(n) == "A" ? a : b; };

    // Each finger goes down in a frame of its own, which fixes the order as press A, then press B.
    Down(fingerOf[0], a);
    Frame();
    Down(fingerOf[1], b);
    Frame();
    EXPECT_TRUE(Get<Button>("Canvas/A").isPressed());
    EXPECT_TRUE(Get<Button>("Canvas/B").isPressed());

    Up(finger(c.firstUp), where(c.firstUp));
    Frame();
    EXPECT_FALSE(Get<Button>(std::string("Canvas/") + c.firstUp).isPressed());
    EXPECT_TRUE(Get<Button>(std::string("Canvas/") + c.secondUp).isPressed()) << "the other finger still holds it";
    Up(finger(c.secondUp), where(c.secondUp));
    Frame();

    // The presses come in the same order in both cases; only the release and click pairs follow
    // the case. With B first the tail is release B, click B, release A, click A.
    const std::vector<std::string> want = {"press A",
                                           "press B",
                                           std::string("release ") + c.firstUp,
                                           std::string("click ") + c.firstUp,
                                           std::string("release ") + c.secondUp,
                                           std::string("click ") + c.secondUp};
    // Presses also move the selection focus, which this test does not judge, so those events are
    // dropped. A rfind from position 0 is a prefix test, and "deselect" needs its own because it
    // does not begin with "select".
    std::vector<std::string> got;
    for (const auto& e : UiProbe::events)
      if (e.rfind("select", 0) != 0 && e.rfind("deselect", 0) != 0) got.push_back(e);
    EXPECT_EQ(got, want);
  }
}

TEST_F(PointerTest, PressedButtonIsTintedAndReleaseElsewhereStillReleasesWithoutClick) {
  // The press leaves the button selected, so selectedColor is set to white here; otherwise the
  // tint after the release could be the selection colour and not the plain white that the test
  // expects.
  LoadScene("tint", CanvasScene(ButtonJson("A", 0, 0, 200, 100,
                                           R"("pressedColor": [1, 0.5, 0, 1], "selectedColor": [1, 1, 1, 1])")));
  Frame();
  Graphic& image = Get<engine::ui::Image>("Canvas/A");
  EXPECT_EQ(image.tint, engine::Color::White());
  Down(0, Centre("Canvas/A"));
  Frame();
  EXPECT_EQ(image.tint, (engine::Color{1, 0.5f, 0, 1}));
  Move(0, Vec2(5, 5));  // slides off the button
  Up(0, Vec2(5, 5));
  Frame();
  EXPECT_EQ(image.tint, engine::Color::White());
  // The release goes to the button that took the press, wherever the finger is by then; a click
  // also needs the finger to come up over that button.
  EXPECT_NE(std::find(UiProbe::events.begin(), UiProbe::events.end(), "release A"), UiProbe::events.end());
  EXPECT_EQ(std::find(UiProbe::events.begin(), UiProbe::events.end(), "click A"), UiProbe::events.end());
}

TEST_F(PointerTest, NonInteractableButtonIgnoresPressesAndShowsDisabledTint) {
  LoadScene("off", CanvasScene(ButtonJson("A", 0, 0, 200, 100, R"("interactable": false)")));
  Down(0, Centre("Canvas/A"));
  Frame();
  Up(0, Centre("Canvas/A"));
  Frame();
  // Empty means no select event either: a press on a disabled button does not even move the focus.
  EXPECT_TRUE(UiProbe::events.empty());
  const auto& b = Get<Button>("Canvas/A");
  // Compared with the button's own field, so the test holds whatever the default disabled colour
  // is.
  EXPECT_EQ(Get<engine::ui::Image>("Canvas/A").tint, b.disabledColor);
}

TEST_F(PointerTest, HiddenOrGroupLockedButtonsAreNotPressed) {
  LoadScene("locked", CanvasScene(R"({"name": "Group", "components": [{"type": "CanvasGroup", "interactable": false}],
                                      "children": [)" +
                                  ButtonJson("A", -300, 0) + R"(]},
                                  {"name": "Through", "components": [{"type": "CanvasGroup", "blocksRaycasts": false}],
                                      "children": [{"name": "Cover", "components": [
                                          {"type": "RectTransform", "sizeDelta": [400, 400], "anchoredPosition": [300, 0]},
                                          {"type": "Image"}]}]},
                                  )" +
                                  ButtonJson("B", 300, 0) + "," + R"({"name": "Off", "active": false, "children": [)" +
                                  ButtonJson("C", 0, 200) + "]}"));
  // A tap on A must leave no event at all, so the first four expected events come from B alone.
  for (const char* path : {"Canvas/Group/A", "Canvas/B"}) {
    Down(0, Centre(path));
    Frame();
    Up(0, Centre(path));
    Frame();
  }
  // C is placed 200 units above the centre, so on screen it would be at y 360 - 200 = 160. The tap
  // finds nothing there and clears the focus, which gives the final "deselect B".
  Down(0, Vec2(640, 160));  // where the inactive C would be
  Frame();
  Up(0, Vec2(640, 160));
  Frame();
  // B sits under a cover that lets pointers through; A's group and C's parent lock them out.
  EXPECT_EQ(UiProbe::events, (std::vector<std::string>{"select B", "press B", "release B", "click B", "deselect B"}));
}

// Registers on a dispatcher the way the steering wheel does, and writes down what it is told.
class DragProbe : public engine::Behaviour {
 public:
  // Shared by all probes and kept between tests, so each test that uses it clears it first.
  static inline std::vector<std::string> log;
  void OnStart() override {
    auto* d = GetComponent<engine::ui::PointerEventDispatcher>();
    // The probe needs a dispatcher on its own object. A failed ASSERT only returns from OnStart,
    // so the listeners are then never added.
    ASSERT_NE(d, nullptr);
    using K = engine::ui::PointerEventKind;
    // Builds a listener that logs its label, the pointer id and the x position cut to a whole
    // number, such as "drag 1 360". The label is captured by value because the listener outlives
    // the call that made it.
    auto note = [](const char* what) {
      return [what](engine::ui::PointerEventData& e) {
        log.push_back(std::string(what) + " " + std::to_string(e.pointerId) + " " + std::to_string(int(e.position.x)));
        e.Use();
      };
    };
    // Passing this as the owner ties each listener to the probe's lifetime;
    // DestroyedListenerOwnerIsNotCalled checks that rule.
    d->AddListener(K::PointerDown, note("down"), this);
    d->AddListener(K::Drag, note("drag"), this);
    d->AddListener(K::EndDrag, note("end"), this);
  }
};
VARNOK_COMPONENT(DragProbe, engine::Behaviour) {}

TEST_F(PointerTest, HeldPedalAndSteeringWheelWorkUnderTwoFingers) {
  DragProbe::log.clear();
  LoadScene("drive", CanvasScene(ButtonJson("Pedal", 400, -200) + R"(,
      {"name": "Wheel", "components": [
          {"type": "RectTransform", "sizeDelta": [300, 300], "anchoredPosition": [-350, -150]},
          {"type": "Image"}, {"type": "PointerEventDispatcher"}, {"type": "DragProbe"}]})"));
  Frame();  // the probe registers in its start
  // With the screen centre at (640, 360), the pedal is at x 1040 and the wheel at x 290, so the
  // wheel finger should log 290, 360, 390 and 390.
  const Vec2 pedal = Centre("Canvas/Pedal"), wheel = Centre("Canvas/Wheel");
  Down(0, pedal);
  Frame();
  // The wheel is 300 units square, so 100 above its centre is still inside and the press lands on
  // it.
  Down(1, wheel + Vec2(0, -100));
  Frame();
  Move(1, wheel + Vec2(70, -70));
  Frame();
  // Both fingers move within one frame, so each movement has to be matched to its own pointer id.
  Move(1, wheel + Vec2(100, 0));
  Move(0, pedal + Vec2(3, 0));  // a pedal finger that wobbles does not drag anything
  Frame();
  EXPECT_TRUE(Get<Button>("Canvas/Pedal").isPressed());
  Up(1, wheel + Vec2(100, 0));
  Frame();
  EXPECT_TRUE(Get<Button>("Canvas/Pedal").isPressed()) << "letting go of the wheel keeps the pedal down";
  Up(0, pedal);
  Frame();
  const int wx = int(wheel.x);
  EXPECT_EQ(DragProbe::log,
            (std::vector<std::string>{"down 1 " + std::to_string(wx), "drag 1 " + std::to_string(wx + 70),
                                      "drag 1 " + std::to_string(wx + 100), "end 1 " + std::to_string(wx + 100)}));
  // Exactly one release: lifting the wheel finger added none, and lifting the pedal finger added
  // its own.
  EXPECT_EQ(std::count(UiProbe::events.begin(), UiProbe::events.end(), "release Pedal"), 1);
}

TEST_F(PointerTest, TapWithoutMovingStartsNoDrag) {
  DragProbe::log.clear();
  LoadScene("tap", CanvasScene(R"({"name": "Wheel", "components": [
      {"type": "RectTransform", "sizeDelta": [300, 300]}, {"type": "Image"},
      {"type": "PointerEventDispatcher"}, {"type": "DragProbe"}]})"));
  Frame();
  const Vec2 c = Centre("Canvas/Wheel");
  Down(0, c);
  Frame();
  Move(0, c + Vec2(6, 0));  // under the drag threshold
  Up(0, c + Vec2(6, 0));
  Frame();
  // No "end" either, since a drag that never started has nothing to finish.
  EXPECT_EQ(DragProbe::log, (std::vector<std::string>{"down 0 " + std::to_string(int(c.x))}));
}

TEST_F(PointerTest, DestroyedListenerOwnerIsNotCalled) {
  DragProbe::log.clear();
  LoadScene("gone", CanvasScene(R"({"name": "Wheel", "components": [
      {"type": "RectTransform", "sizeDelta": [300, 300]}, {"type": "Image"}, {"type": "PointerEventDispatcher"}]},
      {"name": "Owner", "components": [{"type": "RectTransform"}]})"));
  // The dispatcher and the listener's owner are on different objects, so this pointer stays valid
  // when the owner is destroyed.
  auto* d = Find("Canvas/Wheel").GetComponent<engine::ui::PointerEventDispatcher>();
  // The component serves only as an owner whose lifetime the test can end.
  engine::Component* owner = Find("Canvas/Owner").AddComponent("UiProbe");
  int calls = 0;
  d->AddListener(
      engine::ui::PointerEventKind::PointerDown, [&](engine::ui::PointerEventData&) { ++calls; }, owner);
  Frame();
  // A frame passes before the count is checked, so the test does not require the listener to be
  // gone at the moment Destroy returns.
  world().Destroy(&Find("Canvas/Owner"));
  Frame();
  // The list must be empty as well as silent; the tap below then confirms that the callback does
  // not run.
  EXPECT_EQ(d->listenerCount(), 0u);
  Down(0, Centre("Canvas/Wheel"));
  Frame();
  EXPECT_EQ(calls, 0);
}

TEST_F(PointerTest, DraggingSliderFollowsTheFinger) {
  // A 400-wide track from screen x 440 to 840; the handle sits in the track's own rectangle.
  LoadScene("slider", CanvasScene(R"({"name": "Slider", "components": [
        {"type": "RectTransform", "sizeDelta": [400, 40]}, {"type": "Image"},
        {"type": "Slider", "minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 2,
         "fillRect": "Canvas/Slider/Fill Area/Fill", "handleRect": "Canvas/Slider/Handle Area/Handle"}],
      "children": [
        {"name": "Fill Area", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
         "children": [{"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 1], "sizeDelta": [0, 0]}, {"type": "Image"}]}]},
        {"name": "Handle Area", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
         "children": [{"name": "Handle", "components": [{"type": "RectTransform", "sizeDelta": [20, 0], "anchorMin": [0, 0], "anchorMax": [0, 1]}, {"type": "Image"}]}]}]})"));
  auto& slider = Get<engine::ui::Slider>("Canvas/Slider");
  std::vector<float> heard;
  // Added after the load, and expected to hear changes only: the starting value 2 never appears in
  // the list.
  slider.AddValueListener([&](float v) { heard.push_back(v); });
  Frame();
  // The slider shows its value by moving the fill's right anchor: 2 on a range of 0 to 10 is 0.2
  // of the track.
  EXPECT_FLOAT_EQ(Get<engine::ui::RectTransform>("Canvas/Slider/Fill Area/Fill").anchorMax.x, 0.2f);

  Down(0, Vec2(440 + 40, 360));  // 10 %: value 1
  Frame();
  EXPECT_FLOAT_EQ(slider.value, 1);
  Move(0, Vec2(440 + 150, 380));  // 37.5 %: 3.75 rounds to 4
  Frame();
  EXPECT_FLOAT_EQ(slider.value, 4);
  // This point is also above the track, which spans y 340 to 380. The slider keeps following the
  // finger that pressed it, and the value is held at the maximum.
  Move(0, Vec2(1200, 300));  // far past the end
  Frame();
  EXPECT_FLOAT_EQ(slider.value, 10);
  Up(0, Vec2(1200, 300));
  Frame();
  // One entry for each change; lifting the finger where it already was adds none.
  EXPECT_EQ(heard, (std::vector<float>{1, 4, 10}));
  EXPECT_FLOAT_EQ(Get<engine::ui::RectTransform>("Canvas/Slider/Fill Area/Fill").anchorMax.x, 1.0f);
  // At the maximum the handle's anchor is the right end of its area, 440 + 400 = 840.
  const auto handle = Get<engine::ui::RectTransform>("Canvas/Slider/Handle Area/Handle").screenCenter();
  EXPECT_NEAR(handle.x, 840, 0.01);
}

TEST_F(PointerTest, DraggingAListTakesThePressAwayFromItsButton) {
  LoadScene("list", CanvasScene(R"({"name": "View", "components": [
        {"type": "RectTransform", "sizeDelta": [300, 300]}, {"type": "Image"}, {"type": "RectMask2D"},
        {"type": "ScrollRect", "content": "Canvas/View/Content", "horizontal": false, "inertia": false}],
      "children": [{"name": "Content", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 900]}],
        "children": [)" + ButtonJson("Row", 0, -50, 280, 80, "") +
                                R"(]}]})"));
  // Rows hang from the content's top: anchor the row there.
  auto& row = Get<engine::ui::RectTransform>("Canvas/View/Content/Row");
  // The row is 80 tall and its centre lies 50 below the anchor, so it takes up 10 to 90 units
  // below the content's top. The frame after this lets the layout settle before the position is
  // read.
  row.anchorMin = row.anchorMax = Vec2(0.5f, 1);
  Frame();
  const Vec2 start = Centre("Canvas/View/Content/Row");
  Down(0, start);
  Frame();
  // The content is 900 tall in a 300 tall view, so there is room to scroll the whole 60 pixels
  // without meeting an end.
  Move(0, start + Vec2(0, -60));  // finger moves up: the list scrolls up
  Frame();
  // The press ends as soon as the drag begins, while the finger is still down.
  EXPECT_FALSE(Get<Button>("Canvas/View/Content/Row").isPressed());
  Up(0, start + Vec2(0, -60));
  Frame();
  // Inertia is off, so the list stays where the finger left it and the row has moved by exactly
  // the finger's distance.
  EXPECT_NEAR(Centre("Canvas/View/Content/Row").y, start.y - 60, 0.01);
  // The single release comes from the drag taking over; lifting the finger afterwards adds neither
  // a second release nor a click.
  EXPECT_EQ(UiProbe::events, (std::vector<std::string>{"select Row", "press Row", "release Row"}));
}

}  // namespace
}  // namespace uitest
