// Scroll views: the vertical scrollbar's value and the horizontal normalised position set from a
// start hook, the mouse wheel, and dragging the scrollbar's handle.
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "ui_scene.h"

namespace uitest {
namespace {

using engine::Vec2;
using engine::ui::ScrollRect;

// Scrolls its view when it starts, the way a level list opens at the level played last.
class ScrollToStart : public engine::Behaviour {
 public:
  float to = 0;
  void OnStart() override {
    auto* s = GetComponent<ScrollRect>();
    ASSERT_NE(s, nullptr);
    s->verticalScrollbar->value = to;
    s->SetHorizontalNormalizedPosition(to);
  }
};
VARNOK_COMPONENT(ScrollToStart, engine::Behaviour) { t.Field("to", &ScrollToStart::to); }

class ScrollTest : public UiSceneTest {
 protected:
  // A 300 x 300 view on the screen's centre over 900 x 1200 of content hung from its top-left
  // corner, and a scrollbar along its right edge.
  void LoadList(float startAt) {
    LoadScene("list", CanvasScene(R"({"name": "View", "components": [
          {"type": "RectTransform", "sizeDelta": [300, 300]}, {"type": "Image"}, {"type": "RectMask2D"},
          {"type": "ScrollRect", "content": "Canvas/View/Content", "verticalScrollbar": "Canvas/Bar", "inertia": false},
          {"type": "ScrollToStart", "to": )" +
                                  std::to_string(startAt) + R"(}],
        "children": [{"name": "Content", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [900, 1200]}]}]},
      {"name": "Bar", "components": [
          {"type": "RectTransform", "sizeDelta": [20, 300], "anchoredPosition": [160, 0]}, {"type": "Image"},
          {"type": "Scrollbar", "handleRect": "Canvas/Bar/Handle", "direction": 2}],
        "children": [{"name": "Handle", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"}]}]})"));
    Frame();
  }
  ScrollRect& scroll() { return Get<ScrollRect>("Canvas/View"); }
  Vec2 contentPos() { return Get<engine::ui::RectTransform>("Canvas/View/Content").anchoredPosition(); }
  float barValue() { return Get<engine::ui::Scrollbar>("Canvas/Bar").value; }
};

TEST_F(ScrollTest, StartHookPositionsBothAxesThroughTheScrollbarAndTheNormalisedPosition) {
  LoadList(0.25f);
  // Hidden lengths: 900 - 300 = 600 across, 1200 - 300 = 900 down.
  EXPECT_NEAR(scroll().verticalNormalizedPosition(), 0.25f, 1e-5);
  EXPECT_NEAR(scroll().horizontalNormalizedPosition(), 0.25f, 1e-5);
  EXPECT_NEAR(contentPos().x, -150, 1e-3);
  EXPECT_NEAR(contentPos().y, 675, 1e-3);
  EXPECT_NEAR(barValue(), 0.25f, 1e-5);
  EXPECT_NEAR(Get<engine::ui::Scrollbar>("Canvas/Bar").size, 0.25f, 1e-5);
}

TEST_F(ScrollTest, WheelScrollsTheViewUnderTheMouseAndTheBarFollows) {
  LoadList(1.0f);  // the top
  engine::Input::QueueMouseMove(Centre("Canvas/View"));
  engine::Input::QueueMouseWheel(Vec2(0, -2));  // two notches towards the user: further down the list
  Frame();
  Frame();
  EXPECT_NEAR(contentPos().y, 60, 1e-3);
  EXPECT_NEAR(barValue(), 1.0f - 60.0f / 900.0f, 1e-5);
  engine::Input::QueueMouseMove(Vec2(5, 5));  // elsewhere the wheel leaves the list alone
  engine::Input::QueueMouseWheel(Vec2(0, -2));
  Frame();
  EXPECT_NEAR(contentPos().y, 60, 1e-3);
}

TEST_F(ScrollTest, DraggingTheHandleScrollsTheContentAndStopsAtTheEnds) {
  LoadList(1.0f);
  const Vec2 handle = Centre("Canvas/Bar/Handle");
  EXPECT_NEAR(handle.y, 210 + 37.5f, 1e-3);  // a quarter-long handle at the top of the 300 track
  Down(0, handle);
  Frame();
  Move(0, handle + Vec2(0, 112.5f));  // half the free track down
  Frame();
  Frame();
  EXPECT_NEAR(barValue(), 0.5f, 1e-4);
  EXPECT_NEAR(contentPos().y, 450, 1e-2);
  Move(0, handle + Vec2(0, 900));
  Frame();
  Frame();
  Up(0, handle + Vec2(0, 900));
  Frame();
  EXPECT_FLOAT_EQ(barValue(), 0);
  EXPECT_NEAR(contentPos().y, 900, 1e-2);
  EXPECT_NEAR(scroll().verticalNormalizedPosition(), 0, 1e-5);
}

}  // namespace
}  // namespace uitest
