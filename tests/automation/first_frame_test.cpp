// The very first frame a player sees, through the real executable in a window: its captions are
// drawn with the real font, not as blocks that turn into letters a frame later.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/image_io.h"
#include "support/display.h"
#include "support/game_process.h"

namespace {

class FirstFrameTest : public testsupport::ExecutableTest {
 protected:
  FirstFrameTest() : ExecutableTest("varnok-first-frame") {}
  void SetUp() override {
    ExecutableTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    VARNOK_NEED_DISPLAY(std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"));
  }

  // A fresh process drawing `frames` frames of the scene; the last one comes back.
  engine::render::Image Shot(const std::string& scene, int frames) {
    const std::string file = dir_ + "/" + scene + "-" + std::to_string(frames) + ".png";
    const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 '" + testsupport::VarnokExecutable() + "' --data-dir '" + dir_ +
                            "/data" + std::to_string(frames) + "' --scene " + scene + " --frames " +
                            std::to_string(frames) + " --screenshot '" + file + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    engine::render::Image image;
    std::string error;
    EXPECT_TRUE(engine::render::LoadImageFile(file, image, error)) << error;
    return image;
  }
};

// Share of the pixels of a region that differ clearly between two pictures.
double DifferingShare(const engine::render::Image& a, const engine::render::Image& b, int x0, int y0, int x1, int y1) {
  int differing = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all) {
      const uint8_t* p = a.Pixel(x, y);
      const uint8_t* q = b.Pixel(x, y);
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(q[c])) > 40) {
          ++differing;
          break;
        }
    }
  return all ? double(differing) / all : 1.0;
}

TEST_F(FirstFrameTest, TheMainMenuLooksTheSameInItsFirstFrameAsInItsThird) {
  const engine::render::Image first = Shot("MainMenu", 1);
  const engine::render::Image third = Shot("MainMenu", 3);
  ASSERT_EQ(first.width, 1280);
  ASSERT_EQ(third.width, 1280);
  ASSERT_EQ(first.height, third.height);
  // The menu panel on the left: heading and buttons with their captions; the truck on display
  // and the sky behind it may move between the frames.
  EXPECT_LT(DifferingShare(first, third, 0, 0, 420, 720), 0.01);
}

}  // namespace
