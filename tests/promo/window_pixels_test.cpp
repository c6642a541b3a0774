// The promotion window in a real window: the picture on screen is the video's, decoded frame by
// frame (Mesa's software rasteriser; skipped without a display).
#include "promo/promo_fixture.h"
#include "support/display.h"

#include <chrono>
#include <thread>

#include "engine/core/screen.h"
#include "engine/render/game_window.h"
#include "engine/render/window.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace promotest {
namespace {

class WindowPixelsTest : public PromoFixture {
 protected:
  void SetUp() override {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    PromoFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    VARNOK_NEED_DISPLAY(engine::render::DisplayAvailable());
    engine::WorldConfig config = world_->config();
    config.headless = false;
    world_.reset();
    world_ = std::make_unique<engine::World>(config);
  }
};

enum class Hue { Red, Blue, Other };
Hue HueAt(const engine::render::Image& image, engine::Vec2 p) {
  const uint8_t* px = image.Pixel(static_cast<int>(p.x), static_cast<int>(p.y));
  if (px[0] > 200 && px[1] < 60 && px[2] < 60) return Hue::Red;
  if (px[2] > 200 && px[0] < 60 && px[1] < 60) return Hue::Blue;
  return Hue::Other;
}

TEST_F(WindowPixelsTest, TheWindowShowsTheVideosPicturesAsTheyChange) {
  Entries({Plain("Game", "red_blue.mp4")});
  LoadWindowScene();
  engine::render::GameWindow window(world());
  engine::render::WindowOptions options;
  options.width = 1280;
  options.height = 720;
  ASSERT_TRUE(window.Open(options));
  window.SetVSync(false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto step = [&] {
    window.Step(-1);
    window.Present();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  while (promo_->sentEvents().empty() || promo_->sentEvents().back() != "ADS_PROMO_SHOW") {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window never showed";
    step();
  }
  auto* video = promo_->m_videoTexture->object().GetComponent<engine::ui::RectTransform>();
  const engine::Vec2 centre = video->screenCenter();
  const engine::Vec2 outside{centre.x, 20};  // the plain background above the window

  // Two seconds of game time: two loops of half a second red, half a second blue.
  int red = 0, blue = 0, changes = 0;
  Hue last = Hue::Other;
  for (int frame = 0; frame < 120; ++frame) {
    step();
    engine::render::Image image;
    ASSERT_TRUE(window.ReadFrame(image));
    const Hue hue = HueAt(image, centre);
    EXPECT_NE(hue, Hue::Other) << "frame " << frame << ": not one of the video's colours";
    EXPECT_EQ(HueAt(image, outside), Hue::Other);
    red += hue == Hue::Red;
    blue += hue == Hue::Blue;
    if (frame > 0 && hue != last) ++changes;
    last = hue;
  }
  EXPECT_GT(red, 30);
  EXPECT_GT(blue, 30);
  EXPECT_GE(changes, 3);  // red to blue and back, more than once
  window.Close();
}

}  // namespace
}  // namespace promotest
