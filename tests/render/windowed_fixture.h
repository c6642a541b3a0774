#pragma once
// A world that draws: the test fixture's fresh world, made non-headless, for tests that open a
// window. Skips when no display can be opened (CI runs these under a virtual X server).
#include <cstdlib>
#include <string>

#include "engine/core/screen.h"
#include "engine/render/image_io.h"
#include "engine/render/window.h"
#include "support/display.h"
#include "support/world_fixture.h"

namespace rendertest {

class WindowedWorld : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    // Mesa's software rasteriser gives the same picture on every machine.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    testsupport::WorldFixture::SetUp();
    VARNOK_NEED_DISPLAY(engine::render::DisplayAvailable());
    engine::WorldConfig config = world_->config();
    config.headless = false;
    world_.reset();
    world_ = std::make_unique<engine::World>(config);
  }

  void TearDown() override {
    engine::Screen::fullScreen = false;
    testsupport::WorldFixture::TearDown();
  }

  // Runs `frames` frames in a window of the given size and reads the saved PNG back.
  engine::render::Image Screenshot(int frames, int width = 1280, int height = 720) {
    engine::render::WindowOptions options;
    options.width = width;
    options.height = height;
    options.frames = frames;
    options.screenshotPath = dataDir() + "/shot.png";
    engine::render::Image image;
    const int code = engine::render::RunWindowed(world(), options);
    EXPECT_EQ(code, 0) << "the windowed run failed";
    std::string error;
    EXPECT_TRUE(engine::render::LoadImageFile(options.screenshotPath, image, error)) << error;
    if (const char* keep = std::getenv("VARNOK_KEEP_SCREENSHOTS")) {
      engine::render::WritePng(std::string(keep) + "/" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                   std::to_string(shots_++) + ".png",
                               image, error);
    }
    return image;
  }

 private:
  int shots_ = 0;
};

}  // namespace rendertest
