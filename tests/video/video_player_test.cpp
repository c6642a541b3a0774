// The video player on the headless virtual clock: pictures follow the video's own frame rate on
// the game clock, loop, carry the file's colours, and broken files end with one log line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/texture.h"
#include "engine/video/video_decoder.h"
#include "engine/video/video_player.h"
#include "support/world_fixture.h"
#include "video/test_videos.h"

namespace {

using engine::VideoPlayer;

// The videos every test here plays, made once for the suite.
class VideoPlayerTest : public testsupport::WorldFixture {
 public:
  static void SetUpTestSuite() {
    folder_ = testsupport::MakeTempDir("varnok-videos");
    made_ = testvideos::RedThenBlue(folder_ + "/red_blue.mp4") &&
            testvideos::SolidVideo(folder_ + "/wide.mp4", 1920, 1080, "gray", 0.2) &&
            testvideos::SolidVideo(folder_ + "/tall.mp4", 90, 160, "gray", 0.2);
    if (made_) {
      const std::string whole = testvideos::ReadAll(folder_ + "/red_blue.mp4");
      testvideos::WriteAll(folder_ + "/half.mp4", whole.substr(0, whole.size() / 2));
      testvideos::WriteAll(folder_ + "/header_only.mp4", whole.substr(0, 200));
      // The same file naming a codec no build has: its sample entry's four letters changed.
      std::string unknown = whole;
      const size_t at = unknown.find("avc1", unknown.find("stsd"));
      if (at != std::string::npos) unknown.replace(at, 4, "qqq9");
      testvideos::WriteAll(folder_ + "/unknown_codec.mp4", unknown);
    }
    testvideos::WriteAll(folder_ + "/text.mp4", "this is a web page, not a video\n");
    testvideos::WriteAll(folder_ + "/empty.mp4", "");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    if (!made_) GTEST_SKIP() << "the ffmpeg command could not make the test videos";
    player_ = world().CreateObject("Player")->AddComponent<VideoPlayer>();
  }

  // Frames on the virtual clock, giving the decoder a moment of real time between them, until
  // `done` holds (bounded in real time).
  template <class F> bool RunUntil(F done, double realSeconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      world().Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  static std::string folder_;
  static bool made_;
  VideoPlayer* player_ = nullptr;
};
std::string VideoPlayerTest::folder_;
bool VideoPlayerTest::made_ = false;

enum class Hue { Red, Blue, Other };
Hue HueOf(const engine::Texture2D& t) {
  const engine::Color c = t.GetPixel(t.width() / 2, t.height() / 2);
  if (c.r > 0.8f && c.g < 0.2f && c.b < 0.2f) return Hue::Red;
  if (c.b > 0.8f && c.r < 0.2f && c.g < 0.2f) return Hue::Blue;
  return Hue::Other;
}

TEST_F(VideoPlayerTest, ShowsThePicturesOfTheFileAtItsOwnRateOnTheGameClockAndLoops) {
  player_->url = folder_ + "/red_blue.mp4";
  player_->Play();
  ASSERT_TRUE(RunUntil([&] { return player_->framesShown() > 0; }));
  EXPECT_EQ(player_->width(), 64);
  EXPECT_EQ(player_->height(), 64);
  EXPECT_NEAR(player_->frameRate(), 10.0, 0.01);
  EXPECT_FALSE(player_->failed());

  // Two and a half loops of a one-second video at 60 game frames a second: the picture on show
  // follows the playback time (red in the first half of each second, blue in the second), and
  // a new picture comes ten times a game second, not once a game frame.
  const uint64_t shownBefore = player_->framesShown();
  int red = 0, blue = 0, wrong = 0;
  for (int frame = 0; frame < 150; ++frame) {
    // The virtual clock does not wait for the decoder; on a busy machine the test does, without
    // running frames meanwhile.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (player_->picturesWaiting() == 0 && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    world().Frame();
    const double phase = std::fmod(player_->time(), 1.0);
    if (std::abs(phase - 0.5) < 0.12 || phase < 0.12 || phase > 0.88) continue;  // near a change
    const Hue want = phase < 0.5 ? Hue::Red : Hue::Blue;
    const Hue got = HueOf(*player_->frameTexture());
    if (got == Hue::Red) ++red;
    if (got == Hue::Blue) ++blue;
    if (got != want) ++wrong;
  }
  EXPECT_GT(player_->time(), 2.2);  // the clock ran past two loops
  EXPECT_GT(red, 20);
  EXPECT_GT(blue, 20);
  EXPECT_LE(wrong, 3) << "pictures out of step with the playback time";
  const uint64_t shown = player_->framesShown() - shownBefore;
  EXPECT_GE(shown, 20u);
  EXPECT_LE(shown, 27u) << "one picture a game frame instead of the video's own rate";
}

TEST_F(VideoPlayerTest, ReportsTheVideosOwnSizeWhateverSizeItDrawsAt) {
  struct Case {
    const char* file;
    int width, height;
  };
  for (const Case& c : {Case{"wide.mp4", 1920, 1080}, Case{"tall.mp4", 90, 160}}) {
    SCOPED_TRACE(c.file);
    player_->targetTexture = std::make_shared<engine::RenderTexture>(256, 256, 16);
    player_->url = folder_ + "/" + c.file;
    player_->Play();
    EXPECT_EQ(player_->height(), 0);  // not known inside the call: the worker reads the header
    ASSERT_TRUE(RunUntil([&] { return player_->framesShown() > 0; }));
    EXPECT_EQ(player_->width(), c.width);
    EXPECT_EQ(player_->height(), c.height);
    EXPECT_EQ(player_->frameTexture()->width(), 256);  // scaled to the target while decoding
    EXPECT_EQ(player_->frameTexture()->height(), 256);
    player_->Stop();
    EXPECT_EQ(player_->height(), 0);
  }
}

TEST_F(VideoPlayerTest, AFileThatIsNoPlayableVideoEndsWithOneLogLineAndNoPicture) {
  for (const char* file :
       {"text.mp4", "empty.mp4", "header_only.mp4", "half.mp4", "missing.mp4", "unknown_codec.mp4"}) {
    SCOPED_TRACE(file);
    engine::Log::ClearCaptured();
    const std::string path = folder_ + "/" + file;
    player_->url = path;
    player_->Play();
    ASSERT_TRUE(RunUntil([&] { return player_->failed() || player_->framesShown() > 0; }));
    EXPECT_TRUE(player_->failed());
    EXPECT_FALSE(player_->isPlaying());
    EXPECT_EQ(player_->height(), 0);
    world().RunFrames(5);  // no second line, no retry of the same file every frame
    int lines = 0;
    for (const std::string& line : engine::Log::Captured())
      if (line.rfind("Video: " + path, 0) == 0) ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(player_->error().empty());
  }
}

// A FIFO would hold the decoder's worker for ever and a device would feed it without end: what is
// no plain file of a video's size is refused before the decoder sees it.
TEST_F(VideoPlayerTest, WhatIsNoPlainVideoFileIsRefusedAtOnce) {
  const std::string fifo = folder_ + "/fifo.mp4", zero = folder_ + "/zero.mp4", dir = folder_ + "/dir.mp4",
                    huge = folder_ + "/huge.mp4";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", zero);
  std::filesystem::create_directories(dir);
  std::ofstream(huge).put('x');
  std::filesystem::resize_file(huge, uintmax_t{300} << 20);  // sparse
  for (const std::string& path : {fifo, zero, dir, huge}) {
    SCOPED_TRACE(path);
    engine::Log::ClearCaptured();
    player_->url = path;
    player_->Play();
    ASSERT_TRUE(RunUntil([&] { return player_->failed() || player_->framesShown() > 0; }, 2));
    EXPECT_TRUE(player_->failed());
    int lines = 0;
    for (const std::string& line : engine::Log::Captured())
      if (line.rfind("Video: " + path, 0) == 0) ++lines;
    EXPECT_EQ(lines, 1);
    const std::string error = player_->error();
    EXPECT_TRUE(error.find("is not a plain file") != std::string::npos ||
                error.find("is larger than") != std::string::npos)
        << error;
  }
}

TEST_F(VideoPlayerTest, PlayingWhenSetAsSourceAndStoppingWhenDisabled) {
  player_->url = folder_ + "/red_blue.mp4";  // plays on awake: a new source is enough
  ASSERT_TRUE(RunUntil([&] { return player_->framesShown() > 0; }));
  player_->object().SetActive(false);
  EXPECT_FALSE(player_->isPlaying());
  player_->object().SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return player_->isPlaying(); }, 2));
}

// FFmpeg and the libraries it brings cost every start of the program tens of milliseconds, so the
// program is not linked with them: they are opened when a video is first asked about.
TEST(VideoDecoderTest, TheVideoLibrariesAreOpenedOnlyWhenFirstNeeded) {
  auto mapped = [](const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
      if (line.find(name) != std::string::npos) return true;
    return false;
  };
  if (engine::video::VideoLibrariesOpened()) GTEST_SKIP() << "an earlier test of this process played a video";
  EXPECT_FALSE(mapped("libavformat.so"));
  EXPECT_FALSE(mapped("libavcodec.so"));
  EXPECT_FALSE(mapped("libswscale.so"));
  EXPECT_TRUE(engine::video::CanReadContainer("mp4"));
  EXPECT_TRUE(mapped("libavformat.so"));
  EXPECT_TRUE(mapped("libavcodec.so"));
}

TEST(VideoDecoderTest, KnowsTheCodecsAndContainersOfThisBuild) {
  EXPECT_TRUE(engine::video::CanDecodeCodec("h264"));
  EXPECT_FALSE(engine::video::CanDecodeCodec("no-such-codec"));
  EXPECT_FALSE(engine::video::CanDecodeCodec(""));
  EXPECT_TRUE(engine::video::CanReadContainer("mp4"));
  EXPECT_FALSE(engine::video::CanReadContainer("no-such-container"));
}

}  // namespace
