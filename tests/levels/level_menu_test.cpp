// The level select: locks and stars from the store, the page the menu opens at, the page strip's
// wind-up and overshoot, page buttons with their wrap and their disabler, keyboard selection that
// brings its page along, picking a level, and buttons that cannot be set up.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/levels/level_menu.h"
#include "game/levels/level_operations.h"
#include "game/session/level_session.h"
#include "game/session/save_data.h"
#include "menu_fixture.h"

using GS = LevelManager_GS;
using Buttons = LevelManager_LevelsGroupsButtons;

namespace {

// Ten levels to a page, with n counted from 1. The minus one keeps the last level of a page on it:
// 10 gives 9 / 10 + 1 = 1, and 11 gives 10 / 10 + 1 = 2.
std::string ButtonPath(int n) {
  return "Canvas/Viewport/Pages/Page" + std::to_string((n - 1) / 10 + 1) + "/Level" + std::to_string(n);
}
// The colour of an earned star. The test compares for equality, so the values have to match those
// the level buttons use exactly.
const engine::Color kYellow{1.0f, 0.92f, 0.016f, 1.0f};

class LevelMenuTest : public MenuSceneTest {
 protected:
  Buttons* Button(int n) { return Get<Buttons>(ButtonPath(n)); }
  // The strip moves and the pages stand still on it, so its height tells which page is in view:
  // about 0 for page 1 and 750 for page 2.
  float StripY() { return world().Find("Canvas/Viewport/Pages")->transform().localPosition().y; }
  // Physics steps until the strip's page change is over.
  void Settle(int maxFrames = 600) {
    // The flag is true while a page change runs. The limit makes a strip that never stops end in a
    // failed check instead of a test that hangs.
    for (int i = 0; i < maxFrames && GS::LevelManager_OverMoveBool; ++i) world().RunFrames(1);
  }
};

TEST_F(LevelMenuTest, LocksAndStarsComeFromTheStore) {
  // The value is the number of stars and the key alone opens the level: level 2 is open with none,
  // while level 5 has no key and stays locked.
  engine::Prefs::SetInt("Unlocked_Level2", 0);
  engine::Prefs::SetInt("Unlocked_Level3", 2);
  engine::Prefs::SetInt("Unlocked_Level4", 3);
  engine::Prefs::SetInt("Unlocked_Level12", 1);
  Open("LevelManager");
  world().RunFrames(1);
  const struct {
    int level;
    bool unlocked;
    int stars;
  } cases[] = {{1, true, 0},  // open from the start: its key is made when it is first shown
               {2, true, 0}, {3, true, 2}, {4, true, 3}, {5, false, 0}, {12, true, 1}, {13, false, 0}, {20, false, 0}};
  for (const auto& c : cases) {
    Buttons* b = Button(c.level);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->ready()) << c.level;
    auto* button = b->object().GetComponent<engine::ui::Button>();
    EXPECT_EQ(button->interactable, c.unlocked) << c.level;
    EXPECT_EQ(b->Lock->object().activeSelf(), !c.unlocked) << c.level;
    EXPECT_EQ(b->LevelNumTex->text, c.unlocked ? std::to_string(c.level) : " ") << c.level;
    EXPECT_EQ(b->LevelToLoad, "Level" + std::to_string(c.level));
    EXPECT_EQ(b->UnlockedLevel, c.stars) << c.level;
    engine::ui::Image* stars[] = {b->Star1, b->Star2, b->Star3};
    // Star i, counted from 0, is lit when the grade is greater than i. A grade of 2 lights the
    // stars 0 and 1 and leaves the third dark.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stars[i]->color == kYellow, c.stars > i) << c.level << " star " << i + 1;
  }
  // Showing level 1 writes its key, because the catalogue has it open from the start. Showing a
  // locked level must write nothing, or a mere visit to the menu would unlock it.
  EXPECT_TRUE(engine::Prefs::HasKey("Unlocked_Level1"));
  EXPECT_FALSE(engine::Prefs::HasKey("Unlocked_Level5"));
}

TEST_F(LevelMenuTest, ALockedLevelCannotBePressed) {
  Open("LevelManager");
  Click(ButtonPath(5));
  // Gives a load asked for by mistake the time to happen before the scene is checked.
  world().RunFrames(2);
  EXPECT_EQ(SceneName(), "LevelManager");
  EXPECT_EQ(GS::LevelManager_LevelNum, 0);
}

TEST_F(LevelMenuTest, TheMenuOpensAtThePageOfTheLastLevel) {
  const struct {
    int lastLevel;
    int page;
  } cases[] = {{0, 1}, {1, 1}, {10, 1}, {11, 2}, {15, 2}, {20, 2}, {21, 3}};
  // The edges matter: 10 still belongs to page 1 and 11 starts page 2. Level 0, which means none
  // played, must give page 1 too. The sum does not stop at the pages that exist: 21 gives 3,
  // though the menu has two.
  for (const auto& c : cases) EXPECT_EQ(LevelManager_LevelPage::PageOfLastLevel(c.lastLevel), c.page) << c.lastLevel;

  // Stored before the menu opens, since the menu takes its first page from it.
  SaveData::SetLastLevel(15);
  Open("LevelManager");
  EXPECT_EQ(GS::LevelManager_Page, 2);
  // One more than the number of pages: 3 for the two pages here, and 4 for the strip of three
  // further down.
  EXPECT_EQ(GS::LevelManager_MaxPages, 3);
  Settle();
  EXPECT_FALSE(GS::LevelManager_OverMoveBool);
  world().RunSeconds(1);           // the overshoot is withdrawn at the end of the change
  EXPECT_NEAR(StripY(), 750, 10);  // page 2 sits 750 below page 1
}

TEST_F(LevelMenuTest, APageChangeWindsUpOvershootsAndSettles) {
  Open("LevelManager");
  // Opening the menu starts a page change of its own. It has to end first, or the start height
  // would be taken in mid-slide.
  Settle();
  ASSERT_NEAR(StripY(), 0, 10);
  const float start = StripY();
  Click("Canvas/NextPage");
  EXPECT_EQ(GS::LevelManager_Page, 2);
  // The lowest and highest points of the whole slide are kept, because the end position alone
  // would not show the wind-up or the overshoot.
  float lowest = start, highest = start;
  for (int i = 0; i < 600 && GS::LevelManager_OverMoveBool; ++i) {
    world().RunFrames(1);
    lowest = std::min(lowest, StripY());
    highest = std::max(highest, StripY());
  }
  // The new page lies upwards, at 750, so the wind-up goes below the start. The margin of 5 keeps
  // small jitter from passing as one.
  EXPECT_LT(lowest, start - 5) << "no wind-up away from the new page";
  EXPECT_GT(highest, 750 + 5) << "no overshoot past the new page";
  EXPECT_FALSE(GS::LevelManager_OverMoveBool);
  world().RunSeconds(1);
  EXPECT_NEAR(StripY(), 750, 10);
}

// A strip of three pages with its buttons, built for the wrap cases.
constexpr const char* kThreePages = R"({"objects": [
  {"name": "Strip", "components": [{"type": "LevelManager_LevelPage", "Page": ["Strip/P1", "Strip/P2", "Strip/P3"]}],
   "children": [{"name": "P1"}, {"name": "P2"}, {"name": "P3"}]},
  {"name": "Prev"}, {"name": "Next"},
  {"name": "Switch", "components": [{"type": "LevelManager_LevelsPageSwithButtons"},
    {"type": "LevelManager_PagesSwitchButtonDisabler", "NextButton": "Next", "PrevButton": "Prev"}]}]})";

TEST_F(LevelMenuTest, PageButtonsWrapAroundAndHideWhereTheyLeadNowhere) {
  LoadScene("Pages", kThreePages);
  world().RunFrames(1);
  ASSERT_EQ(GS::LevelManager_MaxPages, 4);
  auto* sw = Get<LevelManager_LevelsPageSwithButtons>("Switch");
  const struct {
    const char* action;
    int from;
    int to;
    bool prevShown;
    bool nextShown;
  } cases[] = {{"next", 1, 2, true, true},  {"next", 2, 3, true, false}, {"next", 3, 1, false, true},
               {"prev", 1, 3, true, false}, {"prev", 3, 2, true, true},  {"prev", 2, 1, false, true}};
  // Each case sets its own page, so the order does not matter. 7 is only a mark for the selected
  // button, there to show that a page change puts it back to 0.
  for (const auto& c : cases) {
    GS::LevelManager_Page = c.from;
    GS::LevelManager_SelectedButton = 7;
    // The method is called directly because the button may be hidden at this point: "next" on page
    // 3 wraps to 1, although the button is not shown there.
    if (std::string(c.action) == "next") sw->NextPage();
    else sw->PrevPage();
    EXPECT_EQ(GS::LevelManager_Page, c.to) << c.action << " from " << c.from;
    // The starting speed is the same for both directions.
    EXPECT_EQ(GS::LevelManager_SpeedPageSpeed, -10);
    EXPECT_TRUE(GS::LevelManager_OverMoveBool);
    EXPECT_EQ(GS::LevelManager_SelectedButton, 0);
    // The disabler acts in a frame, not in the call that changes the page, so the buttons are
    // compared only afterwards.
    world().RunFrames(1);
    EXPECT_EQ(world().Find("Prev")->activeSelf(), c.prevShown) << c.action << " from " << c.from;
    EXPECT_EQ(world().Find("Next")->activeSelf(), c.nextShown) << c.action << " from " << c.from;
  }
}

TEST_F(LevelMenuTest, SelectingALevelOfTheNextPageWithTheKeyboardSlidesThereAndHidesThePageButtons) {
  // Done before the menu opens, so that its buttons find every level open.
  LevelManager_Functions::UnlockAllLevels();
  Open("LevelManager");
  Settle();
  ASSERT_TRUE(world().Find("Canvas/NextPage")->activeSelf());
  // The first arrow press takes the focus to level 1; then right along the top row and down twice.
  Key("right");
  ASSERT_EQ(GS::LevelManager_SelectedButton, 1);
  // Four steps along a row of five: from 1 to 5.
  for (int i = 0; i < 4; ++i) Key("right");
  ASSERT_EQ(GS::LevelManager_SelectedButton, 5);
  // A step down adds 5. From 5 it reaches 10, the last level of page 1; the next one reaches 15,
  // which lies on page 2 and makes the strip follow.
  Key("down");
  ASSERT_EQ(GS::LevelManager_SelectedButton, 10);
  Key("down");
  EXPECT_EQ(GS::LevelManager_SelectedButton, 15);
  EXPECT_TRUE(Button(15)->Selected);
  EXPECT_FALSE(Button(10)->Selected);
  EXPECT_EQ(GS::LevelManager_Page, 2);
  // Both page buttons were usable before. Once a level is selected by keyboard they go, since the
  // page now follows the focus.
  EXPECT_FALSE(world().Find("Canvas/NextPage")->activeSelf());
  EXPECT_FALSE(world().Find("Canvas/PrevPage")->activeSelf());
  Settle();
  world().RunSeconds(1);
  EXPECT_NEAR(StripY(), 750, 10);
  // Up again brings page 1 back.
  Key("up");
  // Back from 15 to 10, and the page must return with it.
  EXPECT_EQ(GS::LevelManager_SelectedButton, 10);
  EXPECT_EQ(GS::LevelManager_Page, 1);
  // Enter picks the level with the focus.
  Key("return");
  EXPECT_EQ(GS::LevelManager_LevelNum, 10);
  // Levels and scenes are numbered apart: level 10 plays in Level_5, as level 7 plays in Level_4.
  EXPECT_TRUE(RunUntilScene("Level_5")) << SceneName();
}

TEST_F(LevelMenuTest, PickingALevelRecordsItAndStoresTheOnePlayedBefore) {
  // Level 7 has to be open, as a locked button does not take a click.
  engine::Prefs::SetInt("Unlocked_Level7", 0);
  // Stands for a level played before this visit. Picking level 7 stores this 3 as the last level,
  // not the 7, and only then replaces it as the current one.
  GS::LevelManager_LevelNum = 3;
  GS::LevelManager_GroupName = "Level";
  Open("LevelManager");
  Click(ButtonPath(7));
  EXPECT_EQ(SaveData::LastLevel(), 3);
  EXPECT_EQ(GS::LevelManager_LevelNum, 7);
  EXPECT_EQ(GS::LevelManager_GroupName, "Level");
  EXPECT_EQ(GS::LevelManager_Argument, "1");
  // The scene and the argument come from the catalogue's entry for Level7; the button itself knows
  // only the group and the number.
  EXPECT_EQ(GS::LevelManager_LevelNameToLoad, "Level_4");
  EXPECT_TRUE(RunUntilScene("Level_4")) << SceneName();
  // The choice was flushed: it is there after the store is read back.
  EXPECT_EQ(engine::Prefs::GetInt(SaveKeys::kLastLevel, 0), 3);
}

TEST_F(LevelMenuTest, ReturningToTheMenuShowsTheRecordAsItIsNow) {
  Open("LevelManager");
  EXPECT_FALSE(Button(2)->object().GetComponent<engine::ui::Button>()->interactable);
  GS::LevelManager_GroupName = "Level";
  GS::LevelManager_LevelNum = 1;
  // This and the next call go by the group and number set above: level 1 gets 3 stars, and level 2
  // gets its key.
  LevelManager_Functions::SetStars(3);
  LevelManager_Functions::UnlockNextLevelByNum();
  Open("LevelManager");
  // The button is looked up again, because opening the menu a second time replaced the earlier
  // ones.
  EXPECT_TRUE(Button(2)->object().GetComponent<engine::ui::Button>()->interactable);
  EXPECT_EQ(Button(1)->UnlockedLevel, 3);
}

// Buttons whose group, label or level is wrong, beside one that is right.
constexpr const char* kBrokenButtons = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}], "children": [
    {"name": "NoGroup", "components": [{"type": "RectTransform", "anchoredPosition": [-300, 0]}, {"type": "Image"}, {"type": "Button",
       "onClick": [{"target": "Canvas/NoGroup", "component": "LevelManager_LevelsGroupsButtons", "method": "LoadLevel"}]},
       {"type": "LevelManager_LevelsGroupsButtons", "GroupName": "Nope", "LevelNumTex": "Canvas/NoGroup/Label", "Lock": "Canvas/NoGroup/Lock"}],
     "children": [{"name": "Label", "components": [{"type": "Text", "text": "1"}]}, {"name": "Lock", "active": false, "components": [{"type": "Image"}]}]},
    {"name": "NotANumber", "components": [{"type": "RectTransform", "anchoredPosition": [-100, 0]}, {"type": "Image"}, {"type": "Button",
       "onClick": [{"target": "Canvas/NotANumber", "component": "LevelManager_LevelsGroupsButtons", "method": "LoadLevel"}]},
       {"type": "LevelManager_LevelsGroupsButtons", "GroupName": "Level", "LevelNumTex": "Canvas/NotANumber/Label"}],
     "children": [{"name": "Label", "components": [{"type": "Text", "text": "seven"}]}]},
    {"name": "NoSuchLevel", "components": [{"type": "RectTransform", "anchoredPosition": [100, 0]}, {"type": "Image"}, {"type": "Button",
       "onClick": [{"target": "Canvas/NoSuchLevel", "component": "LevelManager_LevelsGroupsButtons", "method": "LoadLevel"}]},
       {"type": "LevelManager_LevelsGroupsButtons", "GroupName": "Level", "LevelNumTex": "Canvas/NoSuchLevel/Label"}],
     "children": [{"name": "Label", "components": [{"type": "Text", "text": "21"}]}]},
    {"name": "Good", "components": [{"type": "RectTransform", "anchoredPosition": [300, 0]}, {"type": "Image"}, {"type": "Button",
       "onClick": [{"target": "Canvas/Good", "component": "LevelManager_LevelsGroupsButtons", "method": "LoadLevel"}]},
       {"type": "LevelManager_LevelsGroupsButtons", "GroupName": "Level", "LevelNumTex": "Canvas/Good/Label"}],
     "children": [{"name": "Label", "components": [{"type": "Text", "text": "1"}]}]}]}]})";

TEST_F(LevelMenuTest, AButtonThatCannotBeSetUpIsLoggedStaysAsLaidOutAndLoadsNothing) {
  engine::Log::ClearCaptured();
  LoadScene("Broken", kBrokenButtons);
  world().RunFrames(1);
  // An unknown group, a label that is no number, and a number past the end of the group. The log
  // must name both the button and the reason, so that a faulty scene can be mended from it.
  const struct {
    const char* name;
    const char* label;
    const char* why;
  } cases[] = {
      {"NoGroup", "1", "\"Nope\""}, {"NotANumber", "seven", "\"seven\""}, {"NoSuchLevel", "21", "no level 21"}};
  for (const auto& c : cases) {
    const std::string path = std::string("Canvas/") + c.name;
    EXPECT_TRUE(Logged(path)) << c.name;
    EXPECT_TRUE(Logged(c.why)) << c.name;
    Buttons* b = Get<Buttons>(path);
    EXPECT_FALSE(b->ready());
    EXPECT_EQ(b->LevelNumTex->text, c.label);
    // The button stays pressable, so the click below does reach LoadLevel. It is the handler that
    // must do nothing when the set-up failed, and the number 0 shows that no level was recorded.
    EXPECT_TRUE(b->object().GetComponent<engine::ui::Button>()->interactable);
    Click(path);
    world().RunFrames(2);
    EXPECT_EQ(SceneName(), "Broken") << c.name;
    EXPECT_EQ(GS::LevelManager_LevelNum, 0) << c.name;
  }
  // The lock was laid out hidden and must stay so: a failed set-up does not pass for a locked
  // level.
  EXPECT_FALSE(world().Find("Canvas/NoGroup/Lock")->activeSelf());
  // The good one beside them still works.
  Click("Canvas/Good");
  EXPECT_EQ(GS::LevelManager_LevelNum, 1);
  EXPECT_TRUE(RunUntilScene("Level_1")) << SceneName();
}

// The scroll-view layout of the level menu, on a scroll view wider and taller than its window.
constexpr const char* kScrollMenu = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}], "children": [
    {"name": "Scroll", "components": [{"type": "RectTransform", "sizeDelta": [400, 300]}, {"type": "Image"},
       {"type": "ScrollRect", "content": "Canvas/Scroll/Content", "verticalScrollbar": "Canvas/Bar", "inertia": false},
       {"type": "RectMask2D"}],
     "children": [{"name": "Content", "components": [{"type": "RectTransform", "pivot": [0, 1], "sizeDelta": [2000, 1500]}]}]},
    {"name": "Bar", "components": [{"type": "RectTransform", "anchoredPosition": [300, 0], "sizeDelta": [20, 300]}, {"type": "Image"},
       {"type": "Scrollbar", "handleRect": "Canvas/Bar/Handle"}],
     "children": [{"name": "Handle", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]},
  {"name": "Menu", "components": [{"type": "LM_LevelMenu", "m_scrollRect": "Canvas/Scroll", "m_levels": 20}]}]})";

TEST_F(LevelMenuTest, TheScrollLayoutScrollsOnceToAboutTheLastLevel) {
  // The values fit (level - 6) * 0.06 held between 0 and 1: level 12 gives 6 * 0.06 = 0.36 and
  // level 20 gives 0.84. Level 1 would fall below 0, and level 30 would come to 1.44.
  const struct {
    int lastLevel;
    float value;
  } cases[] = {{1, 0}, {6, 0}, {12, 0.36f}, {16, 0.6f}, {20, 0.84f}, {30, 1}};
  for (const auto& c : cases) {
    SaveData::SetLastLevel(c.lastLevel);
    // Loaded anew for each case, because the menu scrolls only once after it is made.
    LoadScene("Scroll", kScrollMenu);
    world().RunFrames(2);
    auto* menu = Get<LM_LevelMenu>("Menu");
    // The sum itself is checked closely. The two positions below have gone through the scroll
    // view, which is why they get a wider margin.
    EXPECT_NEAR(menu->ScrollValue(c.lastLevel), c.value, 1e-5) << c.lastLevel;
    EXPECT_NEAR(Get<engine::ui::Scrollbar>("Canvas/Bar")->value, c.value, 1e-3) << c.lastLevel;
    EXPECT_NEAR(Get<engine::ui::ScrollRect>("Canvas/Scroll")->horizontalNormalizedPosition(), c.value, 1e-3)
        << c.lastLevel;
  }
}

constexpr const char* kHelpers = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}], "children": [
    {"name": "Arrow", "position": [100, 20, 0], "components": [{"type": "LevelManager_ArrowAnim"}]},
    {"name": "Start", "components": [{"type": "RectTransform", "anchoredPosition": [0, -200]}, {"type": "Image"}, {"type": "Button"},
       {"type": "LevelManager_DisableStartButton"}]},
    {"name": "Other", "components": [{"type": "RectTransform", "anchoredPosition": [0, 200]}, {"type": "Image"}, {"type": "Button"}]}]},
  {"name": "Mode1", "active": false},
  {"name": "Modes", "components": [{"type": "LevelManager_ModeSelect", "Mode1": "Mode1"}]}]})";

TEST_F(LevelMenuTest, TheArrowSwingsTheStartHintGoesWithTheFocusAndTheFirstModeShows) {
  LoadScene("Helpers", kHelpers);
  // No frame has run yet, so the first mode must be shown while the scene is being loaded.
  EXPECT_TRUE(world().Find("Mode1")->activeSelf());
  engine::Transform& arrow = world().Find("Canvas/Arrow")->transform();
  // Start values beyond any real position, so the first frame replaces both.
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 120; ++i) {
    world().RunFrames(1);
    lo = std::min(lo, arrow.localPosition().x);
    hi = std::max(hi, arrow.localPosition().x);
    // The swing is sideways only; the height of 20 from the layout must not change.
    EXPECT_EQ(arrow.localPosition().y, 20);
  }
  EXPECT_EQ(lo, 100 - 1);   // turns once below its start
  EXPECT_EQ(hi, 100 + 26);  // and once past the offset of 25

  Click("Canvas/Start");
  // Being clicked itself does not remove the hint. It goes when the focus leaves it, one frame
  // later.
  ASSERT_NE(world().Find("Canvas/Start"), nullptr);
  Click("Canvas/Other");  // the focus moves on: the hint goes for good
  world().RunFrames(1);
  EXPECT_EQ(world().Find("Canvas/Start"), nullptr);
}

}  // namespace

namespace {

class PageIndicatorTest : public MenuSceneTest {};

TEST_F(PageIndicatorTest, TheIndicatorFollowsThePageShown) {
  Open("LevelManager");
  // The pointer stays good for the whole test, as changing pages does not load a scene.
  auto* label = Get<engine::ui::Text>("Canvas/PageNumber");
  // The second figure is the real number of pages, not LevelManager_MaxPages, which is 3 for this
  // menu.
  EXPECT_EQ(label->text, "1 / 2");
  Click("Canvas/NextPage");
  EXPECT_EQ(label->text, "2 / 2");
  Click("Canvas/PrevPage");
  EXPECT_EQ(label->text, "1 / 2");
}

}  // namespace

namespace {

class PageStripTest : public MenuSceneTest {};

TEST_F(PageStripTest, BothStripsSlideToTheChosenPageAlongTheirOwnAxis) {
  // Mode 0 slides upwards by 750 a page and mode 1 to the left by 1250, hence the minus sign.
  const struct {
    int mode;
    float step;
    bool vertical;
  } cases[] = {{0, 750, true}, {1, -1250, false}};
  for (const auto& c : cases) {
    LoadScene("Strip",
              R"({"objects": [{"name": "Strip", "components": [{"type": "LevelManager_LevelPage", "_AnimationPage": )" +
                  std::to_string(c.mode) +
                  R"(, "Page": ["Strip/P1", "Strip/P2"]}], "children": [{"name": "P1"}, {"name": "P2"}]},
      {"name": "Switch", "components": [{"type": "LevelManager_LevelsPageSwithButtons"}]}]})");
    auto* strip = Get<LevelManager_LevelPage>("Strip");
    EXPECT_EQ(strip->PageStep, c.step);
    EXPECT_EQ(strip->AnimationMode, c.vertical);
    EXPECT_EQ(engine::Time::fixedDeltaTime, 0.02f);
    // Lets the page change that comes with the opening end before the next one is asked for.
    world().RunSeconds(2);
    Get<LevelManager_LevelsPageSwithButtons>("Switch")->NextPage();
    world().RunSeconds(4);
    // Page 2 is one step away from page 1, so the position to reach equals the step itself. The
    // other axis is compared exactly, since nothing may move it.
    const engine::Vec3 p = world().Find("Strip")->transform().localPosition();
    EXPECT_FALSE(GS::LevelManager_OverMoveBool) << c.mode;
    EXPECT_NEAR(c.vertical ? p.y : p.x, c.step, 10) << c.mode;
    EXPECT_EQ(c.vertical ? p.x : p.y, 0) << c.mode;
    // Holds for the second case only if loading a strip starts again at page 1: carrying over page
    // 2 would make NextPage wrap to 1.
    EXPECT_EQ(strip->CurrentPage, 2);
  }
}

}  // namespace

namespace {

class LevelMenuFocusTest : public MenuSceneTest {};

TEST_F(LevelMenuFocusTest, TheFirstArrowPressTakesTheFocusToTheLastLevelOnThePageShown) {
  // With level 0, none played yet, the focus goes to level 1. The order also checks that nothing
  // is left over: after page 2 in the first case, the others must come back to page 1.
  const struct {
    int lastLevel;
    int focused;
    int page;
  } cases[] = {{15, 15, 2}, {3, 3, 1}, {0, 1, 1}};
  for (const auto& c : cases) {
    LevelManager_Functions::UnlockAllLevels();
    SaveData::SetLastLevel(c.lastLevel);
    Open("LevelManager");
    Key("right");
    EXPECT_EQ(GS::LevelManager_SelectedButton, c.focused) << c.lastLevel;
    // A few frames more, so that a page which drifts away from the focused level would be noticed.
    world().RunFrames(5);
    EXPECT_EQ(GS::LevelManager_Page, c.page) << c.lastLevel;
  }
}

}  // namespace
