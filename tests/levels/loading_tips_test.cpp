// The tip line of the loading screen: heading and tip in the stored language, a label left alone
// for an unknown language, and each of the five tips drawn about as often as the others.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/random.h"
#include "engine/ui/text.h"
#include "game/localization/loading_tips.h"
#include "game/localization/text_library.h"
#include "game/session/save_data.h"
#include "menu_fixture.h"

namespace {

// Checks the tip line in two ways: by calling Compose directly, which returns false or fills the
// given string, and by running a small scene whose one object carries a Text and a Tips_Text. The
// scene tests store the language first, then load and run a frame, because the label is written
// only once. They then read currenttip and the label back from the component.
class LoadingTipsTest : public MenuSceneTest {
 protected:
  void PlaceTip() {
    LoadScene(
        "Tip",
        R"({"objects": [{"name": "Tip", "components": [{"type": "Text", "text": "editor text"}, {"type": "Tips_Text"}]}]})");
    world().RunFrames(1);
  }
  Tips_Text* Tip() { return Get<Tips_Text>("Tip"); }
};

TEST_F(LoadingTipsTest, AHeadingABlankAndTheTipInTheLanguage) {
  std::string out;
  ASSERT_TRUE(Tips_Text::Compose("en", 4, out));
  EXPECT_EQ(out, "Tips: Turn on manual gearbox in settings to have better car control");
  const struct {
    const char* code;
    const char* heading;
  } cases[] = {{"ru", "Подсказка:"}, {"zh", "帮助"}, {"en", "Tips:"}};
  for (const auto& c : cases)
    for (int tip = 2; tip <= 6; ++tip) {
      ASSERT_TRUE(Tips_Text::Compose(c.code, tip, out)) << c.code << tip;
      // A tip number maps to the library entry 49 above it, so tip 2 reads entry "51" and tip 6
      // reads "55".
      EXPECT_EQ(out, std::string(c.heading) + " " + *TextLibrary::Find(c.code, std::to_string(49 + tip)))
          << c.code << tip;
    }
  // 1 and 7 are the nearest numbers on either side of the accepted range 2 to 6.
  for (int tip : {0, 1, 7}) EXPECT_FALSE(Tips_Text::Compose("en", tip, out)) << tip;
  EXPECT_FALSE(Tips_Text::Compose("xx", 3, out));
  EXPECT_FALSE(Tips_Text::Compose("", 3, out));
}

TEST_F(LoadingTipsTest, TheLabelIsWrittenOnceInTheStoredLanguage) {
  SaveDataCore::SetString(SaveKeys::kLanguageName, "uk");
  PlaceTip();
  std::string expected;
  // The tip is drawn at random, so the expected text is built from the number the component drew.
  ASSERT_TRUE(Tips_Text::Compose("uk", Tip()->currenttip, expected));
  EXPECT_EQ(Tip()->text->text, expected);
  // A component that rewrote its label on later frames would replace this text within the ten
  // frames.
  Tip()->text->text = "changed";
  world().RunFrames(10);
  EXPECT_EQ(Tip()->text->text, "changed");
}

TEST_F(LoadingTipsTest, WithoutAStoredLanguageTheLabelKeepsItsEditorText) {
  for (const char* code : {"", "xx"}) {
    // An empty code stores nothing, so its pass has to come before one that leaves a language
    // stored.
    if (*code) SaveDataCore::SetString(SaveKeys::kLanguageName, code);
    PlaceTip();
    EXPECT_EQ(Tip()->text->text, "editor text") << code;
  }
}

TEST_F(LoadingTipsTest, EachOfTheFiveTipsIsDrawnAboutEquallyOften) {
  SaveDataCore::SetString(SaveKeys::kLanguageName, "en");
  // A fixed seed gives the same draws on each run, so the tolerance below cannot fail by chance
  // now and then.
  engine::Random::Seed(1234);
  LoadScene("Tip", R"({"objects": [{"name": "Tip", "components": [{"type": "Text"}, {"type": "Tips_Text"}]}]})");
  engine::Object* original = world().Find("Tip");
  std::map<int, int> counts;
  constexpr int kDraws = 1500;
  for (int i = 0; i < kDraws; ++i) {
    engine::Object* copy = world().Instantiate(*original);
    world().RunFrames(1);  // the copy starts and draws
    counts[copy->GetComponent<Tips_Text>()->currenttip]++;
    world().Destroy(copy);
  }
  // Five distinct values, all within 2 to 6, mean that no tip is left out.
  ASSERT_EQ(counts.size(), 5u);
  for (const auto& [tip, n] : counts) {
    EXPECT_GE(tip, 2);
    EXPECT_LE(tip, 6);
    // The expected count is 1500 / 5 = 300, so 220 to 380 passes.
    EXPECT_NEAR(n, kDraws / 5, 80) << "tip " << tip;  // about five standard deviations
  }
}

}  // namespace
