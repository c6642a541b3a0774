// Canvas scaling and rect layout, and hit-testing through rotated and scaled elements.
#include <cmath>

#include "ui_scene.h"

namespace uitest {
namespace {

using engine::Vec2;

class LayoutTest : public UiSceneTest {};

TEST_F(LayoutTest, CanvasScalesWithScreenAt16By9And4By3) {
  struct Case {
    int w, h;
    float match;
    float scale;
  };
  // Reference 1280 x 720. Width match follows the width; height match the height; 0.5 the
  // geometric mean of the two.
  const Case cases[] = {
      {1920, 1080, 0.0f, 1.5f},
      {1920, 1080, 1.0f, 1.5f},
      {1280, 720, 0.5f, 1.0f},
      {1024, 768, 0.0f, 0.8f},
      {1024, 768, 1.0f, 768.0f / 720.0f},
      {1024, 768, 0.5f, std::sqrt(0.8f * 768.0f / 720.0f)},
      {800, 600, 0.0f, 0.625f},
      {800, 600, 1.0f, 600.0f / 720.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " match " + std::to_string(c.match));
    engine::Screen::width = c.w;
    engine::Screen::height = c.h;
    LoadScene("scale", R"({"objects": [{"name": "Canvas", "components": [
        {"type": "Canvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": )" +
                           std::to_string(c.match) + R"(}],
        "children": [{"name": "Corner", "components": [
            {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [100, 50]}]},
          {"name": "Stretch", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [-40, 60]}]}]}]})");
    auto& canvas = Get<engine::ui::Canvas>("Canvas");
    EXPECT_NEAR(canvas.ScaleFactorFor(c.w, c.h), c.scale, 1e-4);
    // A box pinned to the top-right corner stays in the corner and keeps its proportions.
    const auto corner = Get<engine::ui::RectTransform>("Canvas/Corner").GetScreenCorners();
    EXPECT_NEAR(corner[2].x, c.w, 1e-3);
    EXPECT_NEAR(corner[2].y, 0, 1e-3);
    EXPECT_NEAR(corner[0].x, c.w - 100 * c.scale, 1e-2);
    EXPECT_NEAR(corner[0].y, 50 * c.scale, 1e-2);
    // A bar stretched along the bottom spans the screen less 20 reference units each side.
    const auto bar = Get<engine::ui::RectTransform>("Canvas/Stretch").GetScreenCorners();
    EXPECT_NEAR(bar[0].x, 20 * c.scale, 1e-2);
    EXPECT_NEAR(bar[3].x, c.w - 20 * c.scale, 1e-2);
    EXPECT_NEAR(bar[0].y, c.h, 1e-3);
    EXPECT_NEAR(bar[1].y, c.h - 60 * c.scale, 1e-2);
  }
}

TEST_F(LayoutTest, HitTestingFollowsRotationAndScale) {
  // On the 1280 x 720 test screen canvas units are pixels, centred at (640, 360), y up.
  LoadScene("hits", CanvasScene(R"(
      {"name": "Bar", "rotation": [0, 0, 90], "components": [
          {"type": "RectTransform", "sizeDelta": [200, 40]}, {"type": "Image"}]},
      {"name": "Big", "scale": [2, 2, 1], "components": [
          {"type": "RectTransform", "sizeDelta": [10, 10], "anchoredPosition": [-400, 0]}],
        "children": [{"name": "Child", "components": [
          {"type": "RectTransform", "sizeDelta": [50, 50], "anchoredPosition": [0, 60]}, {"type": "Image"}]}]},
      {"name": "Tilted", "rotation": [0, 0, 45], "components": [
          {"type": "RectTransform", "sizeDelta": [100, 100], "anchoredPosition": [400, 0]}, {"type": "Image"}]},
      {"name": "Flat", "scale": [0, 1, 1], "components": [
          {"type": "RectTransform", "sizeDelta": [100, 100], "anchoredPosition": [0, 250]}, {"type": "Image"}]})"));
  Frame();
  struct Case {
    Vec2 screen;
    const char* hit;  // object name, or "" for nothing
  };
  const float d = 50 * std::sqrt(2.0f);  // the tilted square's corner distance
  const Case cases[] = {
      {{640, 360 + 95}, "Bar"},  // turned upright: 200 tall
      {{640, 360 - 95}, "Bar"},
      {{640 + 25, 360}, ""},  // but only 40 wide
      {{640 - 19, 360}, "Bar"},
      {{240, 360 - 120}, "Child"},            // 60 up, scaled twice: 120 up
      {{240 + 49, 360 - 120 - 49}, "Child"},  // 50 wide scaled to 100: half is 50
      {{240 + 52, 360 - 120}, ""},
      {{1040 + d - 2, 360}, "Tilted"},  // a diamond: its corner points right
      {{1040 + 45, 360 - 45}, ""},      // the square's unturned corner is empty now
      {{640, 360 - 250}, ""},           // collapsed to nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen.x) + ", " + std::to_string(c.screen.y));
    engine::Object* hit = ui().Raycast(c.screen);
    EXPECT_EQ(hit ? hit->name() : std::string(), c.hit);
  }
}

TEST_F(LayoutTest, MaskClipsHitsToItsRectangle) {
  LoadScene("mask", CanvasScene(R"({"name": "Window", "components": [
        {"type": "RectTransform", "sizeDelta": [100, 100]}, {"type": "RectMask2D"}],
      "children": [{"name": "Wide", "components": [{"type": "RectTransform", "sizeDelta": [600, 50]}, {"type": "Image"}]}]})"));
  Frame();
  EXPECT_NE(ui().Raycast(Vec2(640 + 40, 360)), nullptr);
  EXPECT_EQ(ui().Raycast(Vec2(640 + 200, 360)), nullptr);  // part of Wide, but outside the window
}

TEST_F(LayoutTest, ElementsMovedByCodeAreHitWhereTheyAreNow) {
  LoadScene("move", CanvasScene(R"({"name": "Arrow", "components": [
      {"type": "RectTransform", "sizeDelta": [40, 40]}, {"type": "Image"}]})"));
  Frame();
  auto& rt = Get<engine::ui::RectTransform>("Canvas/Arrow");
  engine::Transform& arrow = Find("Canvas/Arrow").transform();
  arrow.SetLocalPosition(engine::Vec3(300, arrow.localPosition().y, arrow.localPosition().z));  // as game code moves it
  EXPECT_EQ(rt.anchoredPosition(), Vec2(300, 0));
  Frame();
  EXPECT_EQ(ui().Raycast(Vec2(640, 360)), nullptr);
  EXPECT_NE(ui().Raycast(Vec2(940, 360)), nullptr);
  EXPECT_NEAR(rt.screenCenter().x, 940, 1e-3);
}

}  // namespace
}  // namespace uitest
