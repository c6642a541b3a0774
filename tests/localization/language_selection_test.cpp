// Language selection on the real language screen and in small scenes: the first language from
// the system, the repair of a missing number, both directions of the switch and the markers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/platform/system_language.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/localization/language_selection.h"
#include "game/session/save_data.h"
#include "support/world_fixture.h"

namespace {

// Falls back to 0, so a number never written and a stored 0 read the same here; the tests treat
// both as a missing language.
int Num() { return engine::Prefs::GetInt(SaveKeys::kLanguageNum, 0); }
// Read apart from the number because the two are written at different moments: the number can
// already be set while the code still holds its old value or nothing.
std::string Code() { return engine::Prefs::GetString(SaveKeys::kLanguageName, ""); }

class LanguageSelection : public testsupport::WorldFixture {
 protected:
  // Replaces the injected reader before the base class tears the world down, so the locale of one
  // test does not carry over into the next.
  void TearDown() override {
    engine::platform::InjectEnvironment({});
    WorldFixture::TearDown();
  }
  // Answers for "LANG" alone and gives the empty string for every other name, so the locale
  // variables of the machine running the tests cannot decide the outcome. The lambda holds its own
  // copy of the locale because it is called after this method has returned.
  void SystemLocale(const std::string& locale) {
    engine::platform::InjectEnvironment(
        [locale](const char* name) { return std::string(name) == "LANG" ? locale : std::string(); });
  }
  // A scene with the system-language reader and the switch.
  void LoadSystemLanguageScene(bool keepChosen = false) {
    // The flag is spliced in without quotes, so it reaches the component as a JSON boolean and not
    // as text.
    LoadScene("Lang", std::string(R"({"objects": [{"name": "L", "components": [
      {"type": "LanguageGetSystemLanguage", "keepChosen": )") +
                          (keepChosen ? "true" : "false") + R"(},
      {"type": "LanguageRoundSwitch"}]}]})");
  }
  // Looks the switch up anew on each call, so no pointer outlives a scene. It dereferences without
  // a check, so a scene with "Canvas/Switch" must be loaded first.
  LanguageRoundSwitch& Switch() { return *world().Find("Canvas/Switch")->GetComponent<LanguageRoundSwitch>(); }
};

TEST_F(LanguageSelection, TheSystemLanguageChoosesTheFirstLanguage) {
  struct Case {
    const char* locale;
    const char* name;
    int number;
    const char* code;
  };
  // Both Chinese scripts share number 7. German and Japanese are recognised by name but end at
  // English, as does an empty locale, whose name is "Unknown".
  const Case cases[] = {
      {"zh_CN.UTF-8", "ChineseSimplified", 7, "zh"}, {"zh_TW", "ChineseTraditional", 7, "zh"},
      {"ru_RU.UTF-8", "Russian", 10, "ru"},          {"uk_UA.UTF-8", "Ukrainian", 11, "uk"},
      {"en_GB.UTF-8", "English", 1, "en"},           {"de_DE.UTF-8", "German", 1, "en"},
      {"ja_JP.UTF-8", "Japanese", 1, "en"},          {"", "Unknown", 1, "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Without this the code left by the case before would still be stored, and the check for an
    // empty code ahead of the first frame would fail.
    engine::Prefs::DeleteAll();
    SystemLocale(c.locale);
    LoadSystemLanguageScene();
    EXPECT_EQ(world().Find("L")->GetComponent<LanguageGetSystemLanguage>()->lang, c.name);
    // These two checks must come before Frame(): loading alone writes the number, and the frame
    // then derives the code from it.
    EXPECT_EQ(Num(), c.number) << "written when the component is created";
    EXPECT_EQ(Code(), "") << "the code waits for the switch's late tick";
    world().Frame();
    EXPECT_EQ(Code(), c.code) << "after one late tick";
  }
}

TEST_F(LanguageSelection, TheSystemLanguageReplacesAChoiceUnlessTheSceneKeepsIt) {
  SystemLocale("ru_RU.UTF-8");
  // The stored 11 is Ukrainian while the system says Russian, 10, so the number left after the
  // load tells which of the two won.
  engine::Prefs::SetInt(SaveKeys::kLanguageNum, 11);
  LoadSystemLanguageScene(false);
  EXPECT_EQ(Num(), 10);
  engine::Prefs::SetInt(SaveKeys::kLanguageNum, 11);
  LoadSystemLanguageScene(true);
  EXPECT_EQ(Num(), 11) << "the starting scene keeps what the player chose";
  // Zero counts as missing even when the scene keeps a choice, so the system's 10 is written over
  // it.
  engine::Prefs::SetInt(SaveKeys::kLanguageNum, 0);
  LoadSystemLanguageScene(true);
  EXPECT_EQ(Num(), 10) << "and still fills in a missing one";
}

TEST_F(LanguageSelection, EmptyLanguagesArePassedOverInOneLateTick) {
  struct Case {
    int stored;
    int number;
    const char* code;
  };
  // A number without a language moves up to the next that has one: 5 and 2 both end at 7, and 8
  // ends at 10. The numbers 1, 7, 10 and 11 stay as they are.
  for (const Case& c : {Case{5, 7, "zh"}, Case{2, 7, "zh"}, Case{8, 10, "ru"}, Case{1, 1, "en"}, Case{10, 10, "ru"},
                        Case{11, 11, "uk"}, Case{7, 7, "zh"}}) {
    SCOPED_TRACE(c.stored);
    engine::Prefs::SetInt(SaveKeys::kLanguageNum, c.stored);
    LoadScene("Switch", R"({"objects": [{"name": "S", "components": [{"type": "LanguageRoundSwitch"}]}]})");
    // One frame only: the way from 2 to 7 must be finished within a single tick, not one step per
    // frame.
    world().Frame();
    EXPECT_EQ(Num(), c.number);
    EXPECT_EQ(Code(), c.code);
  }
}

TEST_F(LanguageSelection, AMissingNumberIsRepairedWithOneReloadOfTheScene) {
  // A scene file of its own, found beside the generated content, so the repair can load it again
  // by name.
  const std::string dir = testsupport::MakeTempDir("varnok-lang");
  std::filesystem::create_directories(dir + "/scenes");
  std::ofstream(dir + "/scenes/LanguageRepair.json") << R"({"objects": [
    {"name": "Repair", "components": [{"type": "Language_Null_Cheker"}, {"type": "LanguageRoundSwitch"}]},
    {"name": "Caption", "components": [{"type": "Text", "text": "editor"}, {"type": "Play_Text"}]}]})";
  // Set only around the calls that look the scene up by name. It is cleared before the assertion
  // on the result, so a failed load does not leave it set for later tests.
  setenv("VARNOK_GENERATED_ASSETS", dir.c_str(), 1);
  engine::Prefs::SetString(SaveKeys::kLanguageName, "ru");  // stale: the number was lost
  const bool loaded = world().LoadSceneNow("LanguageRepair");
  unsetenv("VARNOK_GENERATED_ASSETS");
  ASSERT_TRUE(loaded);
  // Kept only to compare addresses after the reload; it must not be dereferenced then, because the
  // object belongs to the scene that was replaced.
  const engine::Object* before = world().Find("Repair");
  EXPECT_EQ(world().Find("Caption")->GetComponent<engine::ui::Text>()->text, "ИГРАТЬ");
  // The repair reloads the scene by name during the coming frames, so the directory has to be
  // findable again.
  setenv("VARNOK_GENERATED_ASSETS", dir.c_str(), 1);
  world().Frame();
  EXPECT_EQ(Num(), 1);
  EXPECT_EQ(Code(), "en");
  // Gives a repair that kept reloading time to show itself as further log lines.
  world().RunFrames(30);
  unsetenv("VARNOK_GENERATED_ASSETS");
  // Each captured line holding the message adds one, so the sum is the number of repairs.
  int reloads = 0;
  for (const std::string& line : engine::Log::Captured())
    reloads += line.find("language: no language was set") != std::string::npos;
  EXPECT_EQ(reloads, 1) << "on the reload the number is 1, so no further reload follows";
  EXPECT_EQ(world().activeScene()->name(), "LanguageRepair");
  EXPECT_NE(world().Find("Repair"), before) << "the scene was built again";
  EXPECT_EQ(world().Find("Caption")->GetComponent<engine::ui::Text>()->text, "PLAY")
      << "a caption that ran once reads the repaired language";
  std::filesystem::remove_all(dir);
}

TEST_F(LanguageSelection, TheScreensSetAMissingNumberWhenTheyStart) {
  for (const char* scene : {"LanguageMenu", "Options", "Entry"}) {
    SCOPED_TRACE(scene);
    // Clears what the screen before stored, so each of the three has to fill in the number by
    // itself.
    engine::Prefs::DeleteAll();
    ASSERT_TRUE(world().LoadSceneNow(scene));
    world().Frame();
    EXPECT_EQ(Num(), 1);
    EXPECT_EQ(Code(), "en");
  }
}

TEST_F(LanguageSelection, NextAndPreviousStepThroughTheFourLanguagesAsMirrorImages) {
  engine::Prefs::SetInt(SaveKeys::kLanguageNum, 1);
  ASSERT_TRUE(world().LoadSceneNow("LanguageMenu"));
  world().Frame();
  // A press changes the number and the frame after it lets the code follow, so the code may be
  // compared right after each press.
  auto press = [&](bool next) {
    if (next) Switch().NextLanguage();
    else Switch().PrevLanguage();
    world().Frame();
  };
  // Starting at 1, the presses lead to 7, 10 and 11, passing over the empty numbers between them.
  for (const char* want : {"zh", "ru", "uk"}) {
    press(true);
    EXPECT_EQ(Code(), want);
  }
  // From "uk" the number passes 12 and 13: one frame of the empty Arabic texts, then English.
  press(true);
  // Upwards, the wrap takes two frames: the first stops at 13 with the code "ar", the second goes
  // on to 1.
  EXPECT_EQ(Code(), "ar");
  EXPECT_EQ(Num(), 13);
  world().Frame();
  EXPECT_EQ(Code(), "en");
  EXPECT_EQ(Num(), 1);
  press(true);
  EXPECT_EQ(Code(), "zh");
  // From "zh" back down: "en", "uk", "ru", "zh", each in one press and one frame.
  for (const char* want : {"en", "uk", "ru", "zh", "en"}) {
    // Downwards there is no such stop: from 1 a single press and frame reach "uk".
    press(false);
    EXPECT_EQ(Code(), want);
  }
}

TEST_F(LanguageSelection, OneMarkerShowsTheStoredLanguage) {
  ASSERT_TRUE(world().LoadSceneNow("LanguageMenu"));
  struct Case {
    int number;
    const char* shown;  // nullptr: none
  };
  const char* markers[] = {"En", "Cn", "Ru", "Ua"};
  for (const Case& c : {Case{1, "En"}, Case{7, "Cn"}, Case{10, "Ru"}, Case{11, "Ua"}}) {
    SCOPED_TRACE(c.number);
    Switch().SetLanguageNum(c.number);
    world().Frame();
    // Checks all four markers, not just the expected one, so a marker left on from the case before
    // is caught.
    for (const char* m : markers)
      EXPECT_EQ(world().Find(std::string("Canvas/") + m + "/Marker")->activeSelf(), std::string(m) == c.shown) << m;
  }
}

TEST_F(LanguageSelection, ATapOnALanguageTileChoosesIt) {
  engine::Prefs::SetInt(SaveKeys::kLanguageNum, 1);
  ASSERT_TRUE(world().LoadSceneNow("LanguageMenu"));
  world().Frame();
  for (const auto& [tile, code] :
       {std::pair{"Ua", "uk"}, std::pair{"Cn", "zh"}, std::pair{"Ru", "ru"}, std::pair{"En", "en"}}) {
    // The order starts away from the stored English and ends with it, so every tap has to change
    // the language.
    world().Find(std::string("Canvas/") + tile)->GetComponent<engine::ui::Button>()->Click();
    world().Frame();
    EXPECT_EQ(Code(), code) << tile;
    EXPECT_TRUE(world().Find(std::string("Canvas/") + tile + "/Marker")->activeSelf()) << tile;
  }
}

TEST_F(LanguageSelection, TheCheckerShowsTheMarkerOnceWhenItStarts) {
  engine::Prefs::SetInt(SaveKeys::kLanguageNum, 10);
  // The markers start out the wrong way round for number 10: "Ru" is off and the others are on.
  // The checker therefore has to switch one on and three off to pass.
  LoadScene("Markers", R"({"objects": [
    {"name": "En"}, {"name": "Ru", "active": false}, {"name": "Cn"}, {"name": "Ua"},
    {"name": "Checker", "components": [{"type": "LanguageChecker", "EnActive": "En", "RuActive": "Ru",
                                         "CnActive": "Cn", "UaActive": "Ua"}]}]})");
  world().Frame();
  EXPECT_TRUE(world().Find("Ru")->activeSelf());
  for (const char* other : {"En", "Cn", "Ua"}) EXPECT_FALSE(world().Find(other)->activeSelf()) << other;
  engine::Prefs::SetInt(SaveKeys::kLanguageNum, 1);
  world().RunFrames(3);
  EXPECT_TRUE(world().Find("Ru")->activeSelf()) << "the checker runs once; only the changer follows";
}

}  // namespace
