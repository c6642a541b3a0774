// Captions that shrink to fit their box: the drawn size, the fit check, and what cannot fit.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/text.h"
#include "support/world_fixture.h"

namespace {

using engine::ui::Rect;
using engine::ui::Text;

class TextFit : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    engine::ui::FontAtlas::EnsureFull();
    label = world().CreateObject("Label")->AddComponent<Text>();
  }
  Text* label = nullptr;
};

TEST_F(TextFit, BestFitShrinksALongCaptionUntilItFits) {
  struct Case {
    const char* text;
    float w, h;
    bool wrap;
  };
  for (const Case& c :
       {Case{"ДАЛЬНОСТЬ ДЕРЕВЬЕВ", 160, 30, true}, Case{"TEXTURE QUALITY", 120, 24, false},
        Case{"YOU CAN CHANGE DIFFICULTY LATER IN SETTING", 300, 40, true}, Case{"自动变速箱", 60, 30, true}}) {
    SCOPED_TRACE(c.text);
    const Rect box{0, 0, c.w, c.h};
    label->text = c.text;
    label->fontSize = 40;
    label->wrap = c.wrap;
    label->bestFit = false;
    EXPECT_FALSE(label->Fits(box)) << "too big at its own size";
    EXPECT_EQ(label->drawnFontSize(), 40);
    label->bestFit = true;
    label->minFontSize = 8;
    EXPECT_TRUE(label->Fits(box));
    EXPECT_LT(label->drawnFontSize(), 40);
    EXPECT_GE(label->drawnFontSize(), 8);
  }
}

TEST_F(TextFit, ACaptionThatFitsKeepsItsSize) {
  label->text = "OK";
  label->fontSize = 30;
  label->bestFit = true;
  EXPECT_TRUE(label->Fits(Rect{0, 0, 200, 60}));
  EXPECT_EQ(label->drawnFontSize(), 30);
}

TEST_F(TextFit, AWordCutApartOrTooTallAtTheSmallestSizeDoesNotFit) {
  label->fontSize = 30;
  label->bestFit = true;
  label->minFontSize = 24;
  label->text = "ЧУВСТВИТЕЛЬНОСТЬ";
  EXPECT_FALSE(label->Fits(Rect{0, 0, 80, 200})) << "wrapping would cut the word";
  EXPECT_EQ(label->drawnFontSize(), 24);
  label->text = "ONE TWO THREE FOUR";
  EXPECT_FALSE(label->Fits(Rect{0, 0, 400, 10})) << "lower than one line";
}

}  // namespace

namespace {

// A size no screen holds, from a scene file or a typo: drawn at the largest size there is, said once,
// and a best fit walks down from there, not from two billion (which took longer than anyone waits).
TEST_F(TextFit, ASizeBeyondAnyScreenIsDrawnAtTheLargestAndSaidOnce) {
  engine::Log::SetStderr(false);
  label->text = "TEXTURE QUALITY";
  label->fontSize = 2000000000;
  label->wrap = true;
  label->bestFit = false;
  label->Fits(Rect{0, 0, 120, 24});
  ASSERT_EQ(label->drawnFontSize(), Text::kMaxFontSize);
  label->bestFit = true;
  label->minFontSize = 8;
  EXPECT_TRUE(label->Fits(Rect{0, 0, 120, 24}));
  EXPECT_LE(label->drawnFontSize(), 24);
  EXPECT_GE(label->drawnFontSize(), 8);
  size_t lines = 0;
  for (const std::string& l : engine::Log::Captured()) lines += l.find("Text on Label: font size 2000000000") == 0;
  EXPECT_EQ(lines, 1u);
  label->fontSize = 30;
  label->bestFit = false;
  EXPECT_TRUE(label->Fits(Rect{0, 0, 400, 60}));
  EXPECT_EQ(label->drawnFontSize(), 30) << "an ordinary size is its own";
}

}  // namespace
