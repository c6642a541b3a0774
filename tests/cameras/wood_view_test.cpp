// The chase camera in a wood, drawn in a real window (Mesa's software rasteriser; skipped without
// a display, failed without one under CI=true): it keeps a clear line to the truck, so no frame
// turns into a screen of crown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/core/world.h"
#include "engine/render/game_window.h"
#include "engine/render/image_io.h"
#include "engine/render/window.h"
#include "game/cameras/chase_cameras.h"
#include "game/session/game_system.h"
#include "support/display.h"
#include "support/world_fixture.h"

namespace {

// The share of the picture taken by its commonest colour, sixteen shades a channel.
float CommonestShare(const engine::render::Image& image) {
  std::map<int, int> counts;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.Pixel(x, y);
      ++counts[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
    }
  int most = 0;
  for (const auto& [colour, n] : counts) most = std::max(most, n);
  return static_cast<float>(most) / static_cast<float>(image.width * image.height);
}

// A clearing ringed by a thick wood on flat ground. The truck drives a tight circle in the
// clearing, so its chase camera, trailing ten metres behind the travel, swings out over the trees.
std::string WoodScene() {
  constexpr float kSize = 200, kMiddle = 100;
  std::string trees;
  for (float r = 11; r <= 24; r += 2.6f)
    for (float a = 0; a < 360; a += 360 / (2 * 3.14159f * r / 2.8f)) {
      const float x = kMiddle + r * std::cos(a * 3.14159f / 180), z = kMiddle + r * std::sin(a * 3.14159f / 180);
      trees += std::string(trees.empty() ? "" : ",") + "[" + std::to_string(x / kSize) + ",0," +
               std::to_string(z / kSize) + "]";
    }
  return R"({"objects": [
    {"name": "Sun", "tag": "Sun", "rotation": [50, -30, 0],
     "components": [{"type": "Light", "intensity": 1.1, "fields": {"type": 1, "shadows": 0}}]},
    {"name": "Ground", "components": [
      {"type": "Terrain", "columns": 3, "rows": 3, "heights": [0,0,0,0,0,0,0,0,0], "size": [200, 1, 200],
       "treePositions": [)" +
         trees + R"(], "treeDistance": 300, "treeBillboardDistance": 60},
      {"type": "TerrainCollider"}]},
    {"prefab": "Truck1", "name": "Truck", "position": [100, 0.6, 106], "rotation": [0, 90, 0]},
    {"name": "ChaseCam", "position": [90, 5, 106], "components": [
      {"type": "Camera", "fieldOfView": 60, "farClipPlane": 600}, {"type": "CamSmoothFollow", "target": "Truck"}]}]})";
}

class WoodView : public testsupport::WorldFixture {
 protected:
  WoodView() { drawn_ = true; }
  void SetUp() override {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    WorldFixture::SetUp();
    VARNOK_NEED_DISPLAY(engine::render::DisplayAvailable());
  }
};

TEST_F(WoodView, TheChaseCameraInAWoodNeverShowsAScreenOfOneColour) {
  LoadScene("Wood", WoodScene());
  engine::render::GameWindow window(world());
  engine::render::WindowOptions options;
  options.width = 640;
  options.height = 360;
  ASSERT_TRUE(window.Open(options));
  window.SetVSync(false);
  engine::Object* truck = world().Find("Truck");
  ASSERT_NE(truck, nullptr);
  GameSystem::TouchThrottleGS = 0.5f;
  GameSystem::TouchSteerGS = 1;
  GameSystem::Sensitivity = 0.5f;  // full lock
  float worst = 0;
  int worstFrame = -1;
  const engine::Vec3 start = truck->transform().position();
  float furthest = 0;
  for (int frame = 0; frame < 60 * 24; ++frame) {
    window.Step(-1);
    furthest = std::max(furthest, glm::length(truck->transform().position() - start));
    if (frame < 60 || frame % 6 != 0) continue;
    engine::render::Image image;
    ASSERT_TRUE(window.ReadFrame(image));
    const float share = CommonestShare(image);
    if (share > worst) {
      worst = share;
      worstFrame = frame;
      // VARNOK_TEST_SHOTS=DIR keeps the frame that failed, for a look at what the camera saw.
      if (share > 0.5f && std::getenv("VARNOK_TEST_SHOTS")) {
        std::string error;
        engine::render::WritePng(std::string(std::getenv("VARNOK_TEST_SHOTS")) + "/wood.png", image, error);
      }
    }
  }
  window.Close();
  EXPECT_GT(furthest, 8) << "the truck has to drive round the clearing for this to mean anything";
  EXPECT_LE(worst, 0.5f) << "frame " << worstFrame << " shows " << worst * 100 << "% of one colour";
}

}  // namespace
