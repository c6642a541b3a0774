// The showcase scene as a player sees it: terrain with trees, the truck and its shadow, the sky,
// and an interface panel with English, Russian and Chinese text, a button and a slider.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/render/quality_settings.h"
#include "engine/ui/font_atlas.h"
#include "windowed_fixture.h"

namespace rendertest {
namespace {

using engine::render::Image;

struct Box {
  int x0, y0, x1, y1;  // pixels, top-left origin, end exclusive
};

// Share of the box's pixels for which `want` holds.
double Share(const Image& img, Box b, const std::function<bool(int, int, int)>& want) {
  int hits = 0, all = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x, ++all) {
      const uint8_t* p = img.Pixel(x, y);
      hits += want(p[0], p[1], p[2]);
    }
  return all ? static_cast<double>(hits) / all : 0;
}
// Mean brightness on the 0 to 255 scale, with green weighted most: pure green (0, 255, 0) gives
// about 150, pure blue about 29. The box must hold at least one pixel, because the sum is divided
// by its area.
double Luminance(const Image& img, Box b) {
  double sum = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) {
      const uint8_t* p = img.Pixel(x, y);
      sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    }
  return sum / ((b.x1 - b.x0) * (b.y1 - b.y0));
}

class Showcase : public WindowedWorld {
 protected:
  void SetUp() override {
    WindowedWorld::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // for here, as does a skip, before world() is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(world().LoadSceneNow("Showcase"));
  }
};

TEST_F(Showcase, EveryPartOfTheSceneShowsInItsPlace) {
  const Image img = Screenshot(3);
  // The boxes below are fixed pixel positions for a 1280 x 720 picture, so any other size ends the
  // test here.
  ASSERT_EQ(img.width, 1280);
  ASSERT_EQ(img.height, 720);

  std::set<uint32_t> colours;
  // Four bytes a pixel, so this samples every seventh pixel. 1280 is no multiple of 7, so the
  // sampled columns shift from row to row.
  for (size_t i = 0; i < img.rgba.size(); i += 4 * 7)
    colours.insert(img.rgba[i] | img.rgba[i + 1] << 8 | img.rgba[i + 2] << 16);
  EXPECT_GT(colours.size(), 500u) << "a real picture, not a cleared screen";

  // Sky and grass compare channels with each other, so they allow for shading: (100, 150, 200) is
  // blue because 200 exceeds both 140 and 170.
  auto blue = [](int r, int g, int b) { return b > r + 40 && b > 170; };
  auto grass = [](int r, int g, int b) { return g > r + 20 && g > b + 30; };
  auto truckRed = [](int r, int g, int b) { return r > 140 && g < 70 && b < 60; };
  auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
  auto dark = [](int r, int g, int b) { return r < 50 && g < 60 && b < 60; };
  EXPECT_GT(Share(img, {1000, 10, 1260, 80}, blue), 0.95) << "sky at the top right";
  EXPECT_GT(Share(img, {880, 560, 1260, 700}, grass), 0.95) << "terrain at the bottom right";
  EXPECT_GT(Share(img, {470, 270, 800, 380}, truckRed), 0.4) << "the truck in the middle";
  EXPECT_GT(Share(img, {200, 130, 340, 260}, grass), 0.3) << "hills behind the trees";
  // The cap on green tells the tree from brighter grass behind it: (60, 100, 40) counts, (90, 150,
  // 50) does not.
  EXPECT_GT(Share(img, {240, 130, 330, 250}, [](int r, int g, int b) { return g > r + 15 && g < 130; }), 0.15)
      << "the dark green of the near tree";

  // The panel: a dark box holding one line of text per language, the button and the slider.
  EXPECT_GT(Share(img, {30, 580, 40, 690}, dark), 0.95) << "the panel's margin";
  struct Line {
    const char* language;
    Box box;
  } lines[] = {{"English", {44, 460, 360, 490}}, {"Russian", {44, 502, 340, 532}}, {"Chinese", {44, 544, 240, 574}}};
  for (const auto& l : lines) {
    // Bounded on both sides: a missing line gives a share near 0, a solid white block near 1, and
    // letters fall between.
    const double share = Share(img, l.box, white);
    EXPECT_GT(share, 0.08) << l.language << " text is written";
    EXPECT_LT(share, 0.6) << l.language << " text is letters, not a filled box";
  }
  EXPECT_GT(
      Share(img, {50, 606, 100, 620}, [](int r, int g, int b) { return r > 200 && g > 120 && g < 190 && b < 80; }),
      0.95)
      << "the orange button";
  EXPECT_GT(Share(img, {110, 620, 180, 648}, [](int r, int g, int b) { return r < 90 && g < 70; }), 0.1)
      << "the button's caption";
  // The fill is checked up to x 430 and the handle from 446, so the two checks together pin the
  // slider's value.
  EXPECT_GT(Share(img, {280, 626, 430, 642}, [](int r, int g, int b) { return g > r + 60 && g > b + 40; }), 0.95)
      << "the slider's fill up to its value";
  EXPECT_GT(Share(img, {446, 610, 466, 658}, white), 0.9) << "the slider's handle";
}

TEST_F(Showcase, TheTruckCastsAShadowOnTheGround) {
  // The same frame with and without shadows: the ground beside the truck, away from the sun,
  // is clearly darker with them.
  const Box besideTheTruck{380, 385, 500, 415};
  const double shaded = Luminance(Screenshot(3), besideTheTruck);
  // The setting is static, so the shaded picture has to be measured before this line.
  engine::QualitySettings::shadows = engine::ShadowQuality::Disable;
  const double unshaded = Luminance(Screenshot(1), besideTheTruck);
  EXPECT_LT(shaded, unshaded * 0.75);
}

// A plain TEST without the window fixture, so it sets the asset root itself when the environment
// names one.
TEST(ShowcaseTexts, EveryGlyphOfTheShowcaseTextsIsInTheFontAtlas) {
  if (const char* assets = std::getenv("VARNOK_ASSETS")) engine::Assets::SetRoot(assets);
  std::string text, error;
  ASSERT_TRUE(engine::Assets::ReadText("scenes/Showcase.json", text, &error)) << error;
  const engine::Json scene = engine::Json::parse(text);
  std::vector<std::string> texts;
  // A std::function because the lambda calls itself by name. An object without children yields an
  // empty array, which ends the recursion.
  std::function<void(const engine::Json&)> walk = [&](const engine::Json& o) {
    for (const auto& c : o.value("components", engine::Json::array()))
      if (c.value("type", "") == "Text") texts.push_back(c.value("text", ""));
    for (const auto& child : o.value("children", engine::Json::array())) walk(child);
  };
  for (const auto& o : scene["objects"]) walk(o);
  ASSERT_GE(texts.size(), 3u);
  engine::ui::FontAtlas::EnsureContext();
  ASSERT_TRUE(engine::ui::FontAtlas::EnsureFull());
  bool sawCedi = false;
  for (const auto& t : texts)
    for (size_t i = 0; i < t.size();) {
      const uint32_t c = engine::ui::NextCodepoint(t, i);
      sawCedi |= c == 0x20B5;
      // Only the plain space is exempt; any other character, a line break included, needs a glyph.
      if (c != ' ') {
        EXPECT_TRUE(engine::ui::FontAtlas::HasGlyph(c)) << "U+" << std::hex << c << " in \"" << t << "\"";
      }
    }
  EXPECT_TRUE(sawCedi) << "the showcase shows the cedi sign";
}

}  // namespace
}  // namespace rendertest
