// The caption family: each member writes its entry in the stored language, at its own moment;
// the captions with extras; and every caption of the screens inside its box with real glyphs in
// each of the four languages.
#include <gtest/gtest.h>

#include <string>

#include "caption_check.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/input/controls.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/version.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/text.h"
#include "game/localization/localized_labels.h"
#include "game/localization/text_library.h"
#include "game/monetization/cross_promo.h"
#include "game/records/records_ui.h"
#include "game/records/run_records.h"
#include "game/session/game_system.h"
#include "game/session/level_session.h"
#include "game/session/save_data.h"
#include "support/world_fixture.h"

namespace {

// Every caption starts with this text, so a label that still shows it has not been written by its
// component.
constexpr const char* kEditorText = "editor text";

// A missing entry gives a visible marker instead of a null dereference, which also keeps it apart
// from an entry that exists but is empty.
std::string Entry(std::string_view code, std::string_view id) {
  const std::string* t = TextLibrary::Find(code, id);
  return t ? *t : "<no entry>";
}

class Captions : public testsupport::WorldFixture {
 protected:
  // An empty code removes the key, so it stands for a player with no stored language and not for a
  // stored empty string.
  void SetLanguage(const std::string& code) {
    if (code.empty()) engine::Prefs::DeleteKey(SaveKeys::kLanguageName);
    else engine::Prefs::SetString(SaveKeys::kLanguageName, code);
  }
  // One object per caption component, each with the same editor text.
  void LoadEveryCaption() {
    // Each object is named after its component, so Shown can find a caption by the component's
    // name. Calling this again builds all components anew, which is what makes the captions that
    // write only once run again.
    std::string objects;
    for (const LabelEntry& e : LocalizedLabelTable())
      objects += std::string(objects.empty() ? "" : ",") + R"({"name": ")" + e.component +
                 R"(", "components": [{"type": "Text", "text": ")" + kEditorText + R"("}, {"type": ")" + e.component +
                 R"("}]})";
    // These objects begin with a comma without a test, so the label table before them needs at
    // least one row for the JSON to stay valid.
    for (const char* extra : {"LevelCompleted_Text", "Loading_Text", "VersionAutoText"})
      objects += std::string(R"(,{"name": ")") + extra + R"(", "components": [{"type": "Text", "text": ")" +
                 kEditorText + R"("}, {"type": ")" + extra + R"("}]})";
    LoadScene("Captions", R"({"objects": [)" + objects + "]}");
  }
  // Neither the object nor its Text is checked for null, so the name has to be one that the loaded
  // scene contains.
  std::string Shown(const std::string& name) { return world().Find(name)->GetComponent<engine::ui::Text>()->text; }
};

TEST_F(Captions, EveryCaptionShowsItsEntryInTheStoredLanguage) {
  // The check after the loop reads the scene left by the last code, so one of the languages with
  // empty entries has to stay at the end of this list.
  for (const char* code : {"en", "zh", "ru", "uk", "ar", "ja"}) {
    SCOPED_TRACE(code);
    SetLanguage(code);
    LoadEveryCaption();
    world().Frame();
    for (const LabelEntry& e : LocalizedLabelTable())
      EXPECT_EQ(Shown(e.component), Entry(code, e.entry)) << e.component;
  }
  // The empty languages blank every single-entry caption: there is no fallback to English.
  EXPECT_EQ(Shown("Play_Text"), "");
}

TEST_F(Captions, AnUnmatchedCodeLeavesEveryCaptionAsItIs) {
  // These are no stored language, an unknown code, and a known code in capitals; the last shows
  // that codes are matched by case.
  for (const char* code : {"", "xx", "EN"}) {
    SCOPED_TRACE(code);
    SetLanguage(code);
    LoadEveryCaption();
    // Captions that write on a tick get two chances to overwrite the editor text, so an unchanged
    // label means they declined to.
    world().RunFrames(2);
    for (const LabelEntry& e : LocalizedLabelTable()) EXPECT_EQ(Shown(e.component), kEditorText) << e.component;
    EXPECT_EQ(Shown("VersionAutoText"), engine::platform::VersionText()) << "the bare version";
    EXPECT_EQ(Shown("LevelCompleted_Text"), kEditorText);
  }
}

TEST_F(Captions, ComposedCaptionsKeepTheirOtherPartsInAnEmptyLanguage) {
  SetLanguage("ar");
  LoadEveryCaption();
  world().Frame();
  // The word is empty in this language, but the component still adds its dots, and the first tick
  // shows one.
  EXPECT_EQ(Shown("Loading_Text"), ".");
  // The space between the empty word and the version stays. With an unmatched code the same
  // caption is the bare version without that space.
  EXPECT_EQ(Shown("VersionAutoText"), " " + engine::platform::VersionText());
  LevelManager_GS::LevelManager_LevelNum = 3;
}

TEST_F(Captions, TickCaptionsFollowALanguageChangeAndTheOthersWaitForTheNextLoad) {
  SetLanguage("en");
  LoadEveryCaption();
  world().Frame();
  // Only the stored setting changes here; nothing tells the captions, so those that follow have to
  // read it again on their tick.
  SetLanguage("ru");
  world().Frame();
  EXPECT_EQ(Shown("Options_Text"), Entry("ru", "9")) << "runs on every frame tick";
  EXPECT_EQ(Shown("Play_Text"), Entry("en", "1")) << "ran once, when created";
  EXPECT_EQ(Shown("Continue_Text"), Entry("en", "73")) << "ran once, when started";
  // Loading again creates and starts new components, which gives Play_Text and Continue_Text their
  // one run in the new language.
  LoadEveryCaption();
  world().Frame();
  EXPECT_EQ(Shown("Play_Text"), Entry("ru", "1"));
  EXPECT_EQ(Shown("Continue_Text"), Entry("ru", "73"));
}

TEST_F(Captions, LevelCompletedPutsTheLevelNumberBetweenTheHalves) {
  struct Case {
    const char* code;
    int level;
  };
  for (const Case& c : {Case{"en", 7}, Case{"ru", 12}, Case{"zh", 1}, Case{"uk", 10}}) {
    SCOPED_TRACE(c.code);
    SetLanguage(c.code);
    // Number and language are set before the load, because the caption is checked without a frame
    // in between: it has to be written while the scene loads.
    LevelManager_GS::LevelManager_LevelNum = c.level;
    LoadEveryCaption();
    EXPECT_EQ(Shown("LevelCompleted_Text"),
              Entry(c.code, "18_1") + " #" + std::to_string(c.level) + " " + Entry(c.code, "18_2"));
  }
  // The loop above takes its expected halves from the same table the caption reads. This literal
  // also pins the English words and the spacing, with 7 giving LEVEL #7 COMPLETED.
  SetLanguage("en");
  LevelManager_GS::LevelManager_LevelNum = 7;
  LoadEveryCaption();
  EXPECT_EQ(Shown("LevelCompleted_Text"), "LEVEL #7 COMPLETED");
}

TEST_F(Captions, AnEntryCaptionShowsAnyEntryAndFollowsTheLanguage) {
  SetLanguage("en");
  // The entry's id comes from the scene data as a string, so this one component can show any entry
  // without a class of its own.
  LoadScene("E", R"({"objects": [{"name": "C", "components": [{"type": "Text", "text": "x"},
    {"type": "EntryCaption", "entry": "78"}]}]})");
  world().Frame();
  EXPECT_EQ(Shown("C"), "YOUR COINS");
  SetLanguage("uk");
  world().Frame();
  EXPECT_EQ(Shown("C"), Entry("uk", "78"));
}

TEST_F(Captions, LoadingDotsCycleEveryHundredFrameTicks) {
  SetLanguage("en");
  LoadEveryCaption();
  // Dots shown on frame tick k (from 0) of a cycle.
  auto dotsAt = [](int k) {
    // The steps are not equal: one dot lasts 19 ticks (0 to 18), two to five dots last 20 each,
    // and six dots show for the single tick 99. Tick 100 wraps to 0 and one dot; tick 119 wraps to
    // 19 and two.
    k %= 100;
    if (k < 19) return 1;
    if (k < 39) return 2;
    if (k < 59) return 3;
    if (k < 79) return 4;
    if (k < 99) return 5;
    return 6;
  };
  // 230 ticks cover two full cycles and 30 ticks of a third, so the wrap is crossed twice and the
  // step from one dot to two is seen again after it. Loading runs no tick itself, so the first
  // frame is tick 0.
  for (int k = 0; k < 230; ++k) {
    world().Frame();
    ASSERT_EQ(Shown("Loading_Text"), "Loading" + std::string(static_cast<size_t>(dotsAt(k)), '.')) << "tick " << k;
  }
}

TEST_F(Captions, TheShadowQualityValueReadsOffOrAuto) {
  SetLanguage("en");
  // Both components sit on one object and write to the same Text, each for its own stored value,
  // so exactly one of them may act at a time.
  LoadScene("Q", R"({"objects": [{"name": "V", "components": [{"type": "Text", "text": "?"},
    {"type": "Off_forquality_Text"}, {"type": "LOW_forquality_Text"}]}]})");
  // Going 1, 0, 1 makes each component overwrite what the other wrote; a caption that ran only
  // once would fail the second or third step.
  for (const auto& [num, shown] : {std::pair{1, "AUTO"}, std::pair{0, "OFF"}, std::pair{1, "AUTO"}}) {
    engine::Prefs::SetInt(SaveKeys::kShadowQualityNum, num);
    world().Frame();
    EXPECT_EQ(Shown("V"), shown) << num;
  }
  // With 5 stored the label keeps AUTO from the last step above, since neither component matches.
  engine::Prefs::SetInt(SaveKeys::kShadowQualityNum, 5);
  world().Frame();
  EXPECT_EQ(Shown("V"), "AUTO") << "neither runs for another value";
}

TEST_F(Captions, TextSizeChangerSetsTheSizeOfTheStoredLanguage) {
  struct Case {
    const char* code;
    int size;
  };
  // Two cases keep the Text's own size of 36: Ukrainian, whose size in the scene is 0, and no
  // stored language. The others take their size from the component, such as 24 for Russian.
  for (const Case& c : {Case{"en", 30}, Case{"ru", 24}, Case{"zh", 40}, Case{"uk", 36}, Case{"", 36}}) {
    SCOPED_TRACE(c.code);
    SetLanguage(c.code);
    LoadScene("S", R"({"objects": [{"name": "T", "components": [{"type": "Text", "text": "x", "fontSize": 36},
      {"type": "TextSizeChanger", "en": 30, "ru": 24, "zh": 40, "uk": 0}]}]})");
    world().Frame();
    EXPECT_EQ(world().Find("T")->GetComponent<engine::ui::Text>()->fontSize, c.size);
  }
}

// ---- the screens ----

struct ScreenCase {
  const char* scene;
};

class CaptionScreens : public testsupport::WorldFixture {
 protected:
  // The screens are checked as drawn: with the glyphs drawing puts in the atlas.
  CaptionScreens() { drawsUi_ = true; }
  void SetUp() override {
    // The size is set before the base class runs, so nothing is set up at another size.
    // FilledScreens replaces it afterwards.
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    WorldFixture::SetUp();
  }
  // No shown label reads as an English entry that has a text of its own in this language. The
  // language names are the exception: each tile of the language menu names its language in it.
  void ExpectNothingLeftInEnglish(std::string_view code) {
    // Whole labels are compared with whole entries, so an English word inside a composed text,
    // such as a caption with a number, is not found here; tests of such texts search them
    // separately.
    for (engine::ui::Text* label : world().FindObjectsOfType<engine::ui::Text>()) {
      for (const std::string& id : TextLibrary::Ids()) {
        if (id == "12") continue;
        const std::string* en = TextLibrary::Find("en", id);
        const std::string* there = TextLibrary::Find(code, id);
        // An entry counts only when both languages have a text and the two differ. A word spelled
        // alike in both, or one left empty in the other language, is no sign of a label left
        // untranslated.
        if (en && there && !en->empty() && !there->empty() && *en != *there && label->text == *en)
          ADD_FAILURE() << label->object().name() << " reads \"" << *en << "\" (entry " << id << ")";
      }
    }
  }
};

class ScreenCaptions : public CaptionScreens, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScreenCaptions, EveryCaptionFitsItsBoxWithRealGlyphsInEachLanguage) {
  for (const char* code : {"en", "zh", "ru", "uk"}) {
    SCOPED_TRACE(code);
    engine::Prefs::SetString(SaveKeys::kLanguageName, code);
    // The language is stored both as a name and as a number, and the two have to agree: en is 1,
    // zh 7, ru 10 and uk 11.
    engine::Prefs::SetInt(SaveKeys::kLanguageNum, code == std::string("en")   ? 1
                                                  : code == std::string("zh") ? 7
                                                  : code == std::string("ru") ? 10
                                                                              : 11);
    engine::Prefs::SetInt(SaveKeys::kShadowQualityNum, 1);
    ASSERT_TRUE(world().LoadSceneNow(GetParam()));
    // The frames let the captions that write at their start or on a tick replace the editor text
    // before the labels are checked.
    world().RunFrames(3);
    const auto faults = captiontest::CheckCaptions(world());
    EXPECT_TRUE(faults.empty()) << captiontest::Describe(faults);
    // For English the comparison would find nothing, as an entry never differs from itself.
    if (code != std::string("en")) ExpectNothingLeftInEnglish(code);
  }
}

// Each value is a scene name that the test reads through GetParam, so a new screen is covered by
// adding its name here.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenCaptions,
                         ::testing::Values("Options", "LanguageMenu", "MainMenu", "Loading", "LevelManager",
                                           "Difficult", "Leaderboard", "Garage", "Showcase"));

// Every screen's title is set in the display face, which lays the same words out to another width
// than the body face would: the heading really changes face, not only its field.
TEST_F(CaptionScreens, ScreenTitlesAreSetInTheDisplayFace) {
  engine::ui::FontAtlas::EnsureFull();
  // The widths below can differ only if the display face is really there, so the test stops here
  // without it.
  ASSERT_TRUE(engine::ui::FontAtlas::HasFace(engine::ui::FontFace::Display));
  struct Title {
    const char* scene;
    const char* path;
  };
  for (const Title& t :
       {Title{"MainMenu", "Canvas/Title"}, Title{"Options", "Canvas/Title"}, Title{"LanguageMenu", "Canvas/Title"},
        Title{"LevelManager", "Canvas/Heading"}, Title{"Garage", "Canvas/Title"},
        Title{"Leaderboard", "Canvas/Heading"}, Title{"Difficult", "Canvas/Heading"},
        Title{"Loading", "Canvas/Heading"}, Title{"Level_1", "LevelCommon/Canvas/FinishMenu/Panel/Heading"},
        Title{"Level_1", "LevelCommon/Canvas/FailScreen/Panel/Heading"},
        Title{"Level_1", "LevelCommon/Canvas/PauseMenu/Panel/Heading"},
        Title{"Level_1", "LevelCommon/Canvas/TimeEnd/Text"}}) {
    SCOPED_TRACE(std::string(t.scene) + " " + t.path);
    // Read before the first frame: the loading screen moves on to the next scene in its first ones.
    ASSERT_TRUE(world().LoadSceneNow(t.scene));
    engine::Object* o = world().Find(t.path);
    ASSERT_NE(o, nullptr);
    auto* title = o->GetComponent<engine::ui::Text>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->face(), engine::ui::FontFace::Display);
    // An empty title would have no words to measure, and the comparison of widths would say
    // nothing about the face.
    ASSERT_FALSE(title->text.empty());
    // The same label is measured twice with only its font changed, so text and size are equal and
    // a different width can come only from the face.
    const float display = title->preferredSize().x;
    title->font = "body";
    EXPECT_NE(title->preferredSize().x, display) << "\"" << title->text << "\" measures the same in both faces";
  }
  // The body captions around them keep the body face.
  ASSERT_TRUE(world().LoadSceneNow("MainMenu"));
  // The scene is loaded afresh, and in it Canvas/Title is the one label allowed to use another
  // face than the body.
  for (engine::ui::Text* label : world().FindObjectsOfType<engine::ui::Text>()) {
    if (label->object().Path() != "Canvas/Title") {
      EXPECT_EQ(label->face(), engine::ui::FontFace::Body) << label->object().Path();
    }
  }
}

// The pages that fill in at run time, as a player meets them, at the screen sizes the game runs
// at: the keys page with a row waiting and a refusal shown, and the leaderboard with and without
// runs of the level shown.
struct ScreenSize {
  int width, height;
};

class FilledScreens : public CaptionScreens, public ::testing::WithParamInterface<ScreenSize> {
 protected:
  // The base class sets 1280 by 720, so it has to run first or it would overwrite the size under
  // test. The screens are loaded later, in the tests, and are laid out at the size set here.
  void SetUp() override {
    CaptionScreens::SetUp();
    engine::Screen::width = GetParam().width;
    engine::Screen::height = GetParam().height;
  }
  // Stores the language and remembers it for Expect, so it has to come before the scene is loaded
  // and checked.
  void Use(const char* code) {
    code_ = code;
    engine::Prefs::SetString(SaveKeys::kLanguageName, code);
    const std::string c = code;
    engine::Prefs::SetInt(SaveKeys::kLanguageNum, c == "en" ? 1 : c == "zh" ? 7 : c == "ru" ? 10 : 11);
  }
  // Judges the screen as it stands and runs no frame itself; after a change the caller lets a
  // frame pass first where the labels need one.
  void Expect(const std::string& what) {
    SCOPED_TRACE(what);
    const auto faults = captiontest::CheckCaptions(world());
    EXPECT_TRUE(faults.empty()) << captiontest::Describe(faults);
    if (code_ != "en") ExpectNothingLeftInEnglish(code_);
  }
  std::string Label(const std::string& path) { return world().Find(path)->GetComponent<engine::ui::Text>()->text; }
  std::string code_ = "en";
};

TEST_P(FilledScreens, TheKeysPageReadsInEachLanguage) {
  for (const char* code : {"en", "zh", "ru", "uk"}) {
    SCOPED_TRACE(code);
    Use(code);
    ASSERT_TRUE(world().LoadSceneNow("Options"));
    world().RunFrames(2);
    auto* panel = world().Find("Canvas/Bindings")->GetComponent<BindingsPanel>();
    ASSERT_NE(panel, nullptr);
    panel->Open();
    world().Frame();
    Expect("the rows");
    // The brake's row refused the throttle's arrow key, and the throttle's row waits.
    panel->Listen(1);
    world().Frame();
    EXPECT_FALSE(panel->Press({engine::Control::Kind::Key, static_cast<uint16_t>(engine::KeyCode::UpArrow)}));
    const std::string message = Label("Canvas/Bindings/Message");
    EXPECT_EQ(message, FillIn(Entry(code, "150"), {{"key", Entry(code, "121")}, {"action", Entry(code, "100")}}));
    Expect("a refusal");
    panel->Listen(0);
    world().Frame();
    const std::string row0 = "Canvas/Bindings/Rows/Row0/";
    EXPECT_EQ(Label(row0 + "Label"), Entry(code, "100"));
    EXPECT_EQ(Label(row0 + "Prompt"), Entry(code, "97"));
    // Joining the two labels checks both at once, as the result is empty only if each of them is.
    EXPECT_EQ(Label(row0 + "Keys") + Label(row0 + "Buttons"), "") << "the prompt stands alone";
    Expect("a waiting row");
    // Every word of the rows is the language's own.
    for (int row = 1; row < 9; ++row) {
      const std::string path = "Canvas/Bindings/Rows/Row" + std::to_string(row) + "/";
      // The label entries run in step with the rows from 100 on, so row 8 reads entry 108. Row 0
      // is left out of this loop because it is waiting and shows the prompt in place of its keys.
      EXPECT_EQ(Label(path + "Label"), Entry(code, std::to_string(100 + row)));
      const std::string text = Label(path + "Keys") + "  /  " + Label(path + "Buttons");
      EXPECT_NE(Label(path + "Keys"), "") << path;
      EXPECT_NE(Label(path + "Buttons"), "") << path;
      if (code != std::string("en")) {
        // Keys and buttons are composed texts, which the comparison of whole labels would miss, so
        // typical English parts are searched for one by one.
        for (const char* english : {"Arrow", "gamepad", "Space", "Stick", "D-pad", "Left ", "Right "})
          EXPECT_EQ(text.find(english), std::string::npos) << text;
      }
    }
    // No row is left waiting when the next language loads the page.
    panel->waiting = -1;
  }
}

TEST_P(FilledScreens, TheLeaderboardReadsInEachLanguageWithAndWithoutRuns) {
  RunRecord run;
  run.level = "Level2";
  run.truck = 7;
  // 754.4 seconds are 12 minutes and 34.4 seconds, which the first row has to show as 12:34.4.
  run.seconds = 754.4;
  run.cargo = 87.5f;
  run.stars = 2;
  run.date = "2026-12-25T13:31:53Z";
  run.replay = "none.replay";
  for (int i = 0; i < LeaderboardScreen::kRows; ++i) {
    RunRecord r = run;
    // Each further run is 61 seconds slower, so the unchanged first run stays the fastest and is
    // the one expected in Row0. Adding kRows runs fills the page.
    r.seconds += i * 61;
    ASSERT_TRUE(RunRecords::Add(r));
  }
  for (const char* code : {"en", "zh", "ru", "uk"}) {
    SCOPED_TRACE(code);
    Use(code);
    ASSERT_TRUE(world().LoadSceneNow("Leaderboard"));
    world().RunFrames(2);
    auto* screen = world().FindObjectOfType<LeaderboardScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->shown.size(), static_cast<size_t>(LeaderboardScreen::kRows));
    const std::string row = Label("Canvas/Rows/Row0/Label");
    EXPECT_NE(row.find("12:34.4"), std::string::npos) << row;
    // The row shows the stored time stamp down to the minute, with a space in place of the T.
    EXPECT_NE(row.find("2026-12-25 13:31"), std::string::npos) << row;
    if (code != std::string("en")) {
      for (const char* english : {"stars", "cargo", "truck"}) EXPECT_EQ(row.find(english), std::string::npos) << row;
    }
    // The heading names the level on show, in the player's words, and keeps it frame after frame.
    const std::string heading = Label("Canvas/Heading");
    // A result of 0 means that the heading starts with entry 68.
    EXPECT_EQ(heading.rfind(Entry(code, "68"), 0), 0u) << heading;
    // Level 2 is on page 2. The text stops at the slash, so the check does not depend on how many
    // levels there are.
    EXPECT_NE(heading.find(Entry(code, "18_1") + " 2  (2/"), std::string::npos) << heading;
    Expect("ten runs");
    screen->NextPage();  // Level3: none yet
    world().RunFrames(2);
    EXPECT_NE(Label("Canvas/Heading").find(Entry(code, "18_1") + " 3  (3/"), std::string::npos);
    const std::string status = Label("Canvas/Status");
    // Entry 160 is a pattern whose level slot takes the same words as the heading: entry 18_1 and
    // the number.
    EXPECT_EQ(status, FillIn(Entry(code, "160"), {{"level", Entry(code, "18_1") + " 3"}}));
    Expect("no runs");
    screen->PlayRow(0);  // nothing shown in that row: nothing happens
    EXPECT_EQ(Label("Canvas/Status"), status);
    // No frame runs between turning the page and playing the row, so the rows of the page have to
    // be filled in by PreviousPage itself.
    screen->PreviousPage();
    screen->PlayRow(0);  // its replay file is missing
    EXPECT_EQ(Label("Canvas/Status"), Entry(code, "162"));
    Expect("a run that cannot be played");
  }
}

TEST_P(FilledScreens, TheGarageFiguresReadInEachLanguage) {
  for (const char* code : {"en", "zh", "ru", "uk"}) {
    SCOPED_TRACE(code);
    Use(code);
    ASSERT_TRUE(world().LoadSceneNow("Garage"));
    world().RunFrames(3);
    const std::string figures = Label("Canvas/Info/Figures");
    // Each unit is looked for with a space before it, as it follows a number within one composed
    // text.
    for (const char* unit : {"170", "72", "171"})
      EXPECT_NE(figures.find(" " + Entry(code, unit)), std::string::npos) << figures;
    if (code != std::string("en")) {
      // ExpectNothingLeftInEnglish compares whole labels and would not see an English unit inside
      // the figures, so it is searched for here.
      EXPECT_EQ(figures.find("kW"), std::string::npos) << figures;
    }
    Expect("the garage");
  }
}

TEST_P(FilledScreens, TheMoreGamesNoticeReadsInEachLanguage) {
  // Nothing to open the page with: the notice comes up.
  engine::platform::InjectLauncher([](const std::vector<std::string>&) { return false; });
  for (const char* code : {"en", "zh", "ru", "uk"}) {
    SCOPED_TRACE(code);
    Use(code);
    ASSERT_TRUE(world().LoadSceneNow("MainMenu"));
    world().RunFrames(2);
    // The market is opened by a direct call; with the launcher above returning false, the notice
    // is what the player gets, and it is checked one frame later.
    world().FindObjectOfType<OpenUrlMarket_MoreGames>()->OpenMarket();
    world().RunFrames(1);
    ASSERT_TRUE(world().Find("Canvas/MoreGamesNotice")->activeInHierarchy());
    EXPECT_EQ(Label("Canvas/MoreGamesNotice/Text"), Entry(code, "220"));
    Expect("the notice");
  }
  // The injected launcher is not tied to this test's world, so it is taken out again before other
  // tests run.
  engine::platform::InjectLauncher({});
}

// Every FilledScreens test runs once for each of the two sizes.
INSTANTIATE_TEST_SUITE_P(Sizes, FilledScreens, ::testing::Values(ScreenSize{1280, 720}, ScreenSize{800, 480}),
                         [](const auto& info) {
                           // The name becomes part of the test's name, such as 1280x720. gtest
                           // allows only letters, digits and underscores there, which is why an x
                           // joins the numbers.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The level canvas with its finish menu and fail screen opened the way the game opens them.
class LevelCaptions : public ScreenCaptions {
 protected:
  void Open(const char* code) {
    code_ = code;
    engine::Prefs::SetString(SaveKeys::kLanguageName, code);
    // The number is independent of the scene: Level_1 is loaded, but the finish heading has to
    // read #10, which also tries the box with two digits.
    LevelManager_GS::LevelManager_LevelNum = 10;
    ASSERT_TRUE(world().LoadSceneNow("Level_1"));
    world().RunFrames(10);
  }
  void Expect(const char* what) {
    const auto faults = captiontest::CheckCaptions(world());
    EXPECT_TRUE(faults.empty()) << what << captiontest::Describe(faults);
    if (code_ != "en") {
      SCOPED_TRACE(what);
      ExpectNothingLeftInEnglish(code_);
    }
  }
  std::string code_ = "en";
};

// The fixture has a parameter type, but these are TEST_F tests without a parameter, so GetParam
// must not be called in them; Open names its scene itself.
TEST_F(LevelCaptions, TheLevelCanvasFinishMenuAndFailScreenFitInEachLanguage) {
  for (const char* code : {"en", "zh", "ru", "uk"}) {
    SCOPED_TRACE(code);
    Open(code);
    Expect("level canvas");
    // The finish menu is opened by the game's own flag and not by activating the object, so some
    // frames have to pass before it is up.
    GameSystem::LevelFinishedGS = 1;
    world().RunFrames(5);
    ASSERT_TRUE(world().Find("LevelCommon/Canvas/FinishMenu")->activeInHierarchy());
    EXPECT_EQ(world().Find("LevelCommon/Canvas/FinishMenu/Panel/Heading")->GetComponent<engine::ui::Text>()->text,
              Entry(code, "18_1") + " #10 " + Entry(code, "18_2"));
    Expect("finish menu");
    // Loading the level again gives a fresh canvas, so the fail screen is not checked on top of
    // the finish menu.
    Open(code);
    world().Find("LevelCommon/Canvas/FailScreen")->SetActive(true);
    world().RunFrames(2);
    EXPECT_EQ(world().Find("LevelCommon/Canvas/FailScreen/Panel/Heading")->GetComponent<engine::ui::Text>()->text,
              Entry(code, "26"));
    Expect("fail screen");
    // This text belongs to the fail screen's panel but has to be activated on its own; the check
    // skips inactive objects and would have passed it over above.
    world().Find("LevelCommon/Canvas/FailScreen/Panel/StrandedText")->SetActive(true);
    world().RunFrames(2);
    Expect("fail screen of a stranded truck");
    for (const char* overlay : {"TimeEnd", "CargoLost", "PauseMenu", "StrandedOverlay", "ResetOffer"}) {
      // Each overlay gets a freshly loaded level, so the ones before it are not still open when it
      // is checked.
      Open(code);
      world().Find(std::string("LevelCommon/Canvas/") + overlay)->SetActive(true);
      world().RunFrames(2);
      Expect(overlay);
    }
  }
}

TEST_F(LevelCaptions, TheGearboxReadoutFitsWithEitherGearbox) {
  for (int automatic : {1, 0}) {
    SCOPED_TRACE(automatic);
    engine::Prefs::SetInt(SaveKeys::kControlType, 2);  // the tilt scheme, the one with a gearbox choice
    engine::Prefs::SetInt(SaveKeys::kAutoTransmission, automatic);
    // Both settings are stored before the level is loaded, so it starts with the gearbox under
    // test.
    Open("en");
    world().RunFrames(60);  // the readout names the gearbox once a second
    EXPECT_EQ(world().Find("LevelCommon/Canvas/UI/Instruments/GearMode")->GetComponent<engine::ui::Text>()->text,
              automatic ? "AUTO" : "MANUAL");
    Expect("gearbox readout");
  }
}

}  // namespace
