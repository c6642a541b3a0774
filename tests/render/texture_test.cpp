/*
 * Checks texture level sizes, level limits, averaging, PNG loading and the pool of temporary
 * render textures. The texture tests build a Texture2D in memory or load one, then compare it with
 * values worked out by hand. The pool is reached through static calls, so its test empties it
 * first and again at the end to keep the counts predictable.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/texture.h"

namespace {

using engine::Texture2D;
using engine::TextureSize;

TEST(Textures, MipChainsHalveDownToOnePixel) {
  struct Case {
    int w, h, levels;
    // Both sides halve, rounding down and stopping at 1, until both are 1: 300 by 100 has widths
    // 300, 150, 75, 37, 18, 9, 4, 2, 1, which makes 9 levels.
    TextureSize last;
  } cases[] = {{256, 256, 9, {1, 1}}, {300, 100, 9, {1, 1}}, {4, 1, 3, {1, 1}}, {1, 1, 1, {1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Texture2D t(c.w, c.h);
    ASSERT_EQ(t.mipCount(), c.levels);
    EXPECT_EQ(t.levelSize(t.mipCount() - 1), c.last);
    // A level stores four bytes per pixel, so the 150 by 50 level needs 30000.
    for (int i = 0; i < t.mipCount(); ++i)
      EXPECT_EQ(t.level(i).size(), static_cast<size_t>(t.levelSize(i).width) * t.levelSize(i).height * 4);
  }
  EXPECT_EQ(Texture2D(300, 100).levelSize(1), (TextureSize{150, 50}));
  EXPECT_EQ(Texture2D(300, 100).levelSize(2), (TextureSize{75, 25}));
  EXPECT_EQ(Texture2D(300, 100).levelSize(3), (TextureSize{37, 12}));
}

TEST(Textures, TextureLimitDropsTheLargestLevels) {
  Texture2D t(512, 256);
  struct Case {
    int limit;
    // A limit is the number of levels skipped from the top. Below zero it counts as 0, and past
    // the end it stops at the last level, so 40 gives 1 by 1.
    TextureSize size;
  } cases[] = {{0, {512, 256}}, {1, {256, 128}}, {2, {128, 64}}, {-1, {512, 256}}, {40, {1, 1}}};
  for (const auto& c : cases) EXPECT_EQ(t.SizeFor(c.limit), c.size) << "limit " << c.limit;
  // Interface images and fonts have no smaller levels to fall back on: they stay whole.
  Texture2D ui(512, 256, false);
  EXPECT_EQ(ui.mipCount(), 1);
  EXPECT_EQ(ui.SizeFor(2), (TextureSize{512, 256}));
}

TEST(Textures, SmallerLevelsAverageTheLevelAbove) {
  Texture2D t(2, 2);
  t.SetPixel(0, 0, engine::Color::Black());
  t.SetPixel(1, 1, engine::Color::Black());
  t.Apply();
  // Two of the four pixels were set to black, so a mean of 0.5 also shows that the untouched two
  // start out white.
  const engine::Color c = t.GetPixel(0, 0, 1);
  EXPECT_NEAR(c.r, 0.5f, 0.01f);
  EXPECT_NEAR(c.a, 1.0f, 0.01f);
  // Changing pixels and applying again is noticed by the GPU cache.
  const uint64_t before = t.version();
  t.Apply();
  EXPECT_GT(t.version(), before);
}

TEST(Textures, PngFilesLoadWithTheirChainAndMissingOnesAreReported) {
  if (const char* assets = std::getenv("VARNOK_ASSETS")) engine::Assets::SetRoot(assets);
  auto grass = Texture2D::Load("textures/grass_detail.png");
  ASSERT_NE(grass, nullptr);
  EXPECT_EQ(grass->width(), 128);
  EXPECT_EQ(grass->mipCount(), 8);
  EXPECT_EQ(Texture2D::Load("textures/grass_detail.png"), grass) << "loads are cached";
  engine::Log::ClearCaptured();
  EXPECT_EQ(Texture2D::Load("textures/none_here.png"), nullptr);
  EXPECT_TRUE(engine::Log::Contains("none_here.png"));
}

TEST(RenderTextures, TemporariesAreReusedAndIdleOnesFreed) {
  using engine::RenderTexture;
  RenderTexture::ReleaseAllTemporaries();
  RenderTexture* a = RenderTexture::GetTemporary(64, 32);
  RenderTexture* b = RenderTexture::GetTemporary(64, 32);
  EXPECT_NE(a, b) << "a temporary in use is not handed out twice";
  RenderTexture::ReleaseTemporary(a);
  // The released texture has the right size and is handed out again, so from here it is in use
  // once more.
  EXPECT_EQ(RenderTexture::GetTemporary(64, 32), a);
  EXPECT_NE(RenderTexture::GetTemporary(32, 32), a);
  EXPECT_EQ(RenderTexture::temporaryCount(), 3u);
  RenderTexture::ReleaseTemporary(a);
  // Ten frame ends are enough for the idle texture to be freed. The other 64 by 32 one and the 32
  // by 32 one were never released, which leaves 2 of 3.
  for (int i = 0; i < 10; ++i) RenderTexture::EndFrameTemporaries();
  EXPECT_EQ(RenderTexture::temporaryCount(), 2u) << "the released one went, the two held stay";
  RenderTexture::ReleaseAllTemporaries();
}

}  // namespace
