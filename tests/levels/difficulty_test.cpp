// The difficulty screen: the stored choice wraps between easy and hard, the first visit makes it
// hard, the labels follow the stored language, and the level-select entry follows the choice.
#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/levels/difficulty.h"
#include "game/localization/text_library.h"
#include "game/session/save_data.h"
#include "menu_fixture.h"

namespace {

class DifficultyTest : public MenuSceneTest {
 protected:
  // The fallback of 0 stands for a difficulty never chosen; 1 is easy and 2 is hard. The tests
  // rely on 0 being neither of the two choices.
  int Stored() { return engine::Prefs::GetInt(SaveKeys::kDifficult, 0); }
  // The label is looked up on each call and used without a null check, so the difficulty scene
  // must be open first.
  std::string Mode() { return Get<engine::ui::Text>("Canvas/Panel/Mode")->text; }
};

TEST_F(DifficultyTest, TheFirstVisitChoosesHard) {
  // The language is stored before the scene opens, so that the label compared below is the English
  // one.
  SaveDataCore::SetString(SaveKeys::kLanguageName, "en");
  Open("Difficult");
  EXPECT_EQ(Stored(), 2);
  EXPECT_EQ(Mode(), "HARD");
}

TEST_F(DifficultyTest, NextAndPreviousWrapBetweenEasyAndHard) {
  SaveDataCore::SetString(SaveKeys::kLanguageName, "en");
  Open("Difficult");
  const struct {
    const char* button;
    int from;
    int to;
    const char* label;
  } cases[] = {{"Next", 2, 1, "EASY"}, {"Next", 1, 2, "HARD"}, {"Prev", 2, 1, "EASY"}, {"Prev", 1, 2, "HARD"}};
  // The cases form one chain, so their order matters: the first visit stores 2, and the clicks
  // then lead 2, 1, 2, 1, 2. With two choices both buttons simply swap them.
  for (const auto& c : cases) {
    ASSERT_EQ(Stored(), c.from);
    Click(std::string("Canvas/Panel/") + c.button);
    EXPECT_EQ(Stored(), c.to) << c.button << " from " << c.from;
    EXPECT_EQ(Mode(), c.label) << c.button << " from " << c.from;
  }
}

TEST_F(DifficultyTest, TheLabelsSpeakTheStoredLanguageAndKeepTheirTextForAnUnknownOne) {
  const struct {
    const char* code;
    bool known;
  } cases[] = {{"ru", true}, {"zh", true}, {"uk", true}, {"xx", false}};
  for (const auto& c : cases) {
    SaveDataCore::SetString(SaveKeys::kLanguageName, c.code);
    // Easy is stored on purpose, because the scene's own text says HARD. For "xx" the label still
    // reads HARD although 1 is stored, which shows that an unknown language leaves the text alone.
    engine::Prefs::SetInt(SaveKeys::kDifficult, 1);
    Open("Difficult");
    const std::string hint = Get<engine::ui::Text>("Canvas/Panel/Hint")->text;
    if (c.known) {
      EXPECT_EQ(Mode(), *TextLibrary::Find(c.code, "6")) << c.code;
      EXPECT_EQ(hint, *TextLibrary::Find(c.code, "62")) << c.code;
    } else {
      EXPECT_EQ(Mode(), "HARD") << "the scene's own text stays";
      EXPECT_EQ(hint, "YOU CAN CHANGE DIFFICULTY LATER IN SETTING");
    }
  }
}

TEST_F(DifficultyTest, AfterAVisitTheLevelSelectEntryLeadsToTheLevelMenu) {
  Open("MainMenu");
  Click("Canvas/Buttons/Play");
  // Nothing is stored yet, so the first Play asks for the difficulty. Opening that screen stores 2
  // without a click, and the second Play finds it.
  ASSERT_TRUE(RunUntilScene("Difficult")) << SceneName();
  Click("Canvas/Back");
  ASSERT_TRUE(RunUntilScene("MainMenu")) << SceneName();
  Click("Canvas/Buttons/Play");
  EXPECT_TRUE(RunUntilScene("LevelManager")) << SceneName();
}

// The settings screen keeps the difficulty screen's promise: the same two choices, the same key.
TEST_F(DifficultyTest, TheSettingsRowChangesTheDifficultyAndALaterPlayGoesOnWithIt) {
  const std::string row = "Canvas/Audio/Difficulty";
  // A fresh look-up on each call, since every round opens the scene anew and a pointer kept from
  // the round before would belong to the old one.
  auto value = [&] { return Get<engine::ui::Text>(row + "/Value/Text")->text; };
  const struct {
    const char* code;
    int number;
  } languages[] = {{"en", 1}, {"zh", 7}, {"ru", 10}, {"uk", 11}};
  for (const auto& [code, number] : languages) {
    SCOPED_TRACE(code);
    SaveDataCore::SetString(SaveKeys::kLanguageName, code);
    engine::Prefs::SetInt(SaveKeys::kLanguageNum, number);
    // Each round ends with 2 stored. Without this the second language would start from a choice
    // already made, and the check for 0 would fail.
    engine::Prefs::DeleteKey(SaveKeys::kDifficult);
    Open("Options");
    EXPECT_EQ(value(), *TextLibrary::Find(code, "7")) << "never chosen shows the initial choice, hard";
    EXPECT_EQ(Stored(), 0) << "a visit of the settings is no choice: the first PLAY still asks";
    Click(row + "/Next");
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(value(), *TextLibrary::Find(code, "6"));
    Click(row + "/Prev");
    EXPECT_EQ(Stored(), 2);
    EXPECT_EQ(value(), *TextLibrary::Find(code, "7"));
  }
  // The last round left hard stored and the settings open, so one step gives easy. Easy is the
  // telling value here: a first visit to the difficulty screen would store 2.
  Click(row + "/Prev");
  ASSERT_EQ(Stored(), 1);
  Click("Canvas/Back");
  ASSERT_TRUE(RunUntilScene("MainMenu")) << SceneName();
  Click("Canvas/Buttons/Play");
  ASSERT_TRUE(RunUntilScene("LevelManager")) << "a choice made in the settings is a choice: " << SceneName();
  EXPECT_EQ(Stored(), 1);
  Open("Difficult");
  EXPECT_EQ(Stored(), 1) << "the difficulty screen shows the settings' choice and keeps it";
  EXPECT_EQ(Mode(), *TextLibrary::Find("uk", "6"));
}

TEST_F(DifficultyTest, SelectLevelOpensTheLevelMenu) {
  Open("Difficult");
  Click("Canvas/Panel/SelectLevel");
  EXPECT_TRUE(RunUntilScene("LevelManager")) << SceneName();
}

}  // namespace

namespace {

// The player's own truck stands in both views: the one just chosen in the garage, or the free one
// when the stored truck is not bought.
TEST_F(DifficultyTest, BothViewsShowThePlayersOwnTruck) {
  // A flag of 0 marks a truck the player has, 1 one not bought. Car 7 with flag 0 shows
  // trucks/7.json, while car 4 with flag 1 falls back to trucks/1.json.
  const struct { int carNum, lockFlag, shown; } cases[] = {{3, 0, 3}, {7, 0, 7}, {4, 1, 1}, {1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.carNum);
    engine::Prefs::SetInt(SaveKeys::kCarNum, c.carNum);
    // The flag is written in every case, so the result does not hang on what an absent key means.
    engine::Prefs::SetInt("CarUnlocked_" + std::to_string(c.carNum), c.lockFlag);
    Open("Difficult");
    for (const char* truck : {"Targets1/EasyTruck", "Targets2/HardTruck"}) {
      auto* controller = Get<engine::vehicle::VehicleController>(truck);
      ASSERT_NE(controller, nullptr) << truck;
      EXPECT_EQ(controller->setupFile, "trucks/" + std::to_string(c.shown) + ".json") << truck;
      EXPECT_FALSE(controller->enabled()) << truck << " stands still";
    }
  }
}

// Adds nothing to its base; it only gives the keyboard test a suite name of its own.
class DifficultyKeysTest : public DifficultyTest {};

TEST_F(DifficultyKeysTest, TheArrowKeysReachBothSwitchesAndEnterPressesThem) {
  SaveDataCore::SetString(SaveKeys::kLanguageName, "en");
  Open("Difficult");
  Key("left");  // the first press: the focus goes to the level-select button
  // From the level-select button this reaches a switch, and Enter then turns the 2 of the first
  // visit into 1.
  Key("left");
  Key("return");
  EXPECT_EQ(Stored(), 1);
  EXPECT_EQ(Mode(), "EASY");
  // One press must land on the other switch and not on the level-select button, where Enter would
  // leave the scene instead of storing 2.
  Key("right");
  Key("return");
  EXPECT_EQ(Stored(), 2);
  EXPECT_EQ(Mode(), "HARD");
  Key("down");
  Key("return");
  EXPECT_TRUE(RunUntilScene("LevelManager")) << SceneName();
}

}  // namespace
