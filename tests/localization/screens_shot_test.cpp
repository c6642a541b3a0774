// The settings screens as a player sees them in a window, in each of the four languages: a real
// picture, every caption inside its box and drawn with real glyphs.
#include <gtest/gtest.h>

#include <string>

#include "caption_check.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game/localization/text_library.h"
#include "game/session/game_system.h"
#include "game/session/level_session.h"
#include "game/session/save_data.h"
#include "render/windowed_fixture.h"

namespace {

using engine::render::Image;

// Share of a box's pixels brighter than `level` (text on the dark panels).
double BrightShare(const Image& img, int x0, int y0, int x1, int y1, int level = 200) {
  // The box is half open: x1 and y1 are not sampled. A pixel counts only when red, green and blue
  // are all above the level, so a strongly coloured one does not pass for light text.
  int bright = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all) {
      const uint8_t* p = img.Pixel(x, y);
      bright += p[0] > level && p[1] > level && p[2] > level;
    }
  // A box without pixels gives 0 instead of dividing by zero.
  return all ? static_cast<double>(bright) / all : 0;
}

struct Language {
  const char* code;
  int number;
};
// Each code must stay paired with the number the language switch uses for it, since Show() stores
// both.
constexpr Language kLanguages[] = {{"en", 1}, {"zh", 7}, {"ru", 10}, {"uk", 11}};

class ScreenShots : public rendertest::WindowedWorld, public ::testing::WithParamInterface<const char*> {
 protected:
  // Stores the language before loading, so the captions find it when the scene starts. A failed
  // ASSERT here leaves only this method, which is why callers test HasFatalFailure() before going
  // on.
  void Show(const Language& l) {
    engine::Prefs::SetString(SaveKeys::kLanguageName, l.code);
    engine::Prefs::SetInt(SaveKeys::kLanguageNum, l.number);
    engine::Prefs::SetInt(SaveKeys::kShadowQualityNum, 1);
    ASSERT_TRUE(world().LoadSceneNow(GetParam()));
  }
};

TEST_P(ScreenShots, EachLanguageDrawsEveryCaptionInsideItsBox) {
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.code);
    Show(l);
    if (HasFatalFailure()) return;
    const Image img = Screenshot(4);
    ASSERT_EQ(img.width, 1280);
    // The heading band carries a caption: some light pixels, not a cleared screen.
    EXPECT_GT(BrightShare(img, 340, 10, 940, 130), 0.01) << "no heading drawn";
    const auto faults = captiontest::CheckCaptions(world());
    EXPECT_TRUE(faults.empty()) << captiontest::Describe(faults);
  }
}

TEST_P(ScreenShots, TheScreenFitsASmallPhoneScreen) {
  // Index 2 is Russian, so reordering kLanguages changes what this test covers.
  Show(kLanguages[2]);
  if (HasFatalFailure()) return;
  // The screen size is set before the picture is taken and must agree with the size passed to
  // Screenshot().
  engine::Screen::width = 800;
  engine::Screen::height = 480;
  const Image img = Screenshot(4, 800, 480);
  ASSERT_EQ(img.width, 800);
  const auto faults = captiontest::CheckCaptions(world());
  EXPECT_TRUE(faults.empty()) << captiontest::Describe(faults);
}

// The values are scene names, so both tests above run once for each of these two screens.
INSTANTIATE_TEST_SUITE_P(Settings, ScreenShots, ::testing::Values("Options", "LanguageMenu"));

class FinishMenuShots : public rendertest::WindowedWorld {};

TEST_F(FinishMenuShots, TheFinishMenuReadsInEachLanguage) {
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.code);
    engine::Prefs::SetString(SaveKeys::kLanguageName, l.code);
    engine::Prefs::SetInt(SaveKeys::kLanguageNum, l.number);
    // Set before the load, so the level scene starts with this number already in place.
    LevelManager_GS::LevelManager_LevelNum = 7;
    ASSERT_TRUE(world().LoadSceneNow("Level_1"));
    GameSystem::LevelFinishedGS = 1;  // the finish was crossed a second ago
    const Image img = Screenshot(6);
    ASSERT_TRUE(world().Find("LevelCommon/Canvas/FinishMenu")->activeInHierarchy());
    // The expected beginning comes from the table itself, so rewording the entry does not break
    // the test.
    const std::string* first = TextLibrary::Find(l.code, "18_1");
    ASSERT_NE(first, nullptr);
    // rfind with position 0 can match only at the very start, so this asks whether the heading
    // begins with the text; in English that is "LEVEL". What follows it is left open.
    EXPECT_EQ(world()
                  .Find("LevelCommon/Canvas/FinishMenu/Panel/Heading")
                  ->GetComponent<engine::ui::Text>()
                  ->text.rfind(*first, 0),
              0u);
    // The box is 600 by 200, or 120000 pixels, so more than 600 of them must be light.
    EXPECT_GT(BrightShare(img, 340, 100, 940, 300), 0.005) << "the heading and reward lines are drawn";
    const auto faults = captiontest::CheckCaptions(world());
    EXPECT_TRUE(faults.empty()) << captiontest::Describe(faults);
  }
}

}  // namespace
