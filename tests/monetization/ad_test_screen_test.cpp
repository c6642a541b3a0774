// The simulated SDK's test advertisement on screen, driven through its close button and click
// target the way a player in the window drives it, and with queued keys and gamepad buttons.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/monetization/ad_test_screen.h"
#include "game/monetization/ads.h"
#include "game/monetization/analytics.h"
#include "game/services/statistics.h"
#include "game/session/save_data.h"
#include "monetization_fixture.h"

namespace monetization_test {
namespace {

using outside::AdViewer;

class AdTestScreenTest : public MonetizationFixture {
 protected:
  void StartUp() {
    auto& sim = Sdk().simulation();
    sim.initDelaySeconds = 0.5;
    sim.latencySeconds = 0.5;
    sim.watchSeconds = 4;
    Interaction::Init();
    Analytics::Init();
    Ads::InitAds();
    Advance(2);
    ASSERT_TRUE(Ads::IsAdsInit());
  }
  void AdvanceTo(double seconds) { Advance(seconds - engine::Time::realtimeSinceStartup); }

  // Puts a rewarded advertisement on the test screen, given `wait` seconds to come up, its log read
  // afresh; what it answers the game goes into answers_, and shownAt_ is when it was up.
  void ShowRewarded(double wait = 0.1) {
    engine::Log::ClearCaptured();
    ASSERT_TRUE(Ads::HasRewardedVideo());
    answers_.clear();
    Ads::ShowRewardedAds("x2", [this](bool earned) { answers_.push_back(earned); });
    Advance(wait);
    ASSERT_NE(AdTestScreen::Instance(), nullptr);
    shownAt_ = engine::Time::realtimeSinceStartup;
  }
  // Once the viewer is done: the screen gone, the game told `answers`, and one log line, `outcome`.
  void ExpectEnded(const std::vector<bool>& answers, const char* outcome) {
    Advance(1);  // the next one loads
    EXPECT_EQ(Sdk().showing(), nullptr);
    EXPECT_EQ(answers_, answers);
    EXPECT_EQ(CountLines("ad rewarded x2 "), 1);
    EXPECT_EQ(CountLines(std::string("ad rewarded x2 ") + outcome), 1);
  }

  std::vector<bool> answers_;
  double shownAt_ = 0;
};

// The test advertisement on screen: what the viewer does with its close button and click target.
TEST_F(AdTestScreenTest, HandsTheViewersCloseAndClickToTheGame) {
  struct Case {
    const char* name;
    double clickAt;  // seconds into the advertisement, < 0: never
    double closeAt;
    std::vector<bool> answers;
    const char* outcome;
  };
  const Case cases[] = {
      {"closed early", -1, 1.0, {false}, "skip"},
      {"watched to the end", -1, 4.5, {true}, "completed"},
      {"clicked, then watched and closed", 1.0, 4.5, {true}, "clicked"},
  };
  StartUp();
  Sdk().simulation().viewer = AdViewer::Interactive;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ShowRewarded());
    AdTestScreen* screen = AdTestScreen::Instance();
    ASSERT_NE(Sdk().showing(), nullptr);
    if (c.clickAt >= 0) {
      AdvanceTo(shownAt_ + c.clickAt);
      screen->OnClickTarget();
    }
    AdvanceTo(shownAt_ + c.closeAt);
    ASSERT_NE(Sdk().showing(), nullptr) << "an interactive advertisement waits for its viewer";
    screen->OnCloseButton();
    ExpectEnded(c.answers, c.outcome);
  }
}

// The same outcomes from the keyboard and a gamepad: Escape or B closes, the arrows or the pad
// move the focus from Close to the click target, Enter, Space or A presses the focused button.
TEST_F(AdTestScreenTest, KeysAndPadButtonsCloseAndClickAsThePointerDoes) {
  using engine::GamepadAxis;
  using engine::GamepadButton;
  using engine::KeyCode;
  struct Press {
    double at;  // seconds into the advertisement
    std::optional<KeyCode> key;
    std::optional<GamepadButton> pad;
    float stickX = 0;  // non-zero: the left stick pushed that far, then let go
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
    std::vector<bool> answers;
    const char* outcome;
  };
  const Case cases[] = {
      {"Escape early", {{1.0, KeyCode::Escape, {}}}, {false}, "skip"},
      {"pad B early", {{1.0, {}, GamepadButton::B}}, {false}, "skip"},
      {"Enter on Close early", {{1.0, KeyCode::Return, {}}}, {false}, "skip"},
      {"Enter after the end", {{4.5, KeyCode::Return, {}}}, {true}, "completed"},
      {"Space after the end", {{4.5, KeyCode::Space, {}}}, {true}, "completed"},
      {"pad A after the end", {{4.5, {}, GamepadButton::A}}, {true}, "completed"},
      {"arrow, Enter clicks, Escape closes",
       {{1.0, KeyCode::RightArrow, {}}, {1.5, KeyCode::Return, {}}, {4.5, KeyCode::Escape, {}}},
       {true},
       "clicked"},
      {"stick, A clicks, stick back, A closes",
       {{1.0, {}, {}, 0.9f}, {1.5, {}, GamepadButton::A}, {2.0, {}, {}, -0.9f}, {4.5, {}, GamepadButton::A}},
       {true},
       "clicked"},
  };
  StartUp();
  Sdk().simulation().viewer = AdViewer::Interactive;
  engine::Input::QueueGamepadAdded(3, "Pad");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ShowRewarded());
    EXPECT_EQ(AdTestScreen::Instance()->focus(), AdTestScreen::Focus::Close) << "every advertisement starts on Close";
    for (const Press& p : c.presses) {
      AdvanceTo(shownAt_ + p.at);
      ASSERT_NE(Sdk().showing(), nullptr) << "still waiting for its viewer at " << p.at;
      auto set = [&](bool down) {
        if (p.key) engine::Input::QueueKey(*p.key, down);
        if (p.pad) engine::Input::QueueGamepadButton(3, *p.pad, down);
        if (p.stickX != 0) engine::Input::QueueGamepadAxis(3, GamepadAxis::LeftX, down ? p.stickX : 0);
      };
      set(true);
      world().RunFrames(1);
      // The advertisement covers the screen: the scene beneath must not act on the same press.
      EXPECT_FALSE(engine::Input::GetButtonDown("Submit") || engine::Input::GetButtonDown("Cancel") ||
                   engine::Input::GetButtonDown("Pause") || engine::Input::GetKeyDown(KeyCode::Space));
      set(false);
      world().RunFrames(1);
    }
    ExpectEnded(c.answers, c.outcome);
  }
}

// The advertisement covers a menu: a click or tap on its Close lands on the advertisement alone,
// never on the menu button beneath it. Without the advertisement the same click does press the
// button, so the scene really has one there.
TEST_F(AdTestScreenTest, PointersOnTheAdvertisementNeverReachTheMenuBeneath) {
  engine::Screen::width = 1280;
  engine::Screen::height = 720;
  // The menu button fills the screen, so whatever the overlay's layout, Close lies over it.
  LoadScene("menu", R"({"objects": [{"name": "Canvas",
      "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}],
      "children": [{"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [1280, 720]},
                   {"type": "Image"}, {"type": "Button", "fadeDuration": 0}]}]}]})");
  engine::Object* play = world().Find("Canvas/Play");
  ASSERT_NE(play, nullptr);
  auto* button = play->GetComponent<engine::ui::Button>();
  ASSERT_NE(button, nullptr);
  int presses = 0, clicks = 0;
  button->AddPressListener([&] { ++presses; });
  button->AddClickListener([&] { ++clicks; });

  // Close sits at the top right, one twelfth of the screen's height from its edges.
  const float unit = 720 / 12.0f;
  const engine::Vec2 close(1280 - unit * 2.5f, unit);
  struct Case {
    const char* name;
    int finger;  // < 0: the mouse
  };
  auto tap = [&](const Case& c, bool down) {
    if (c.finger < 0) {
      if (down) engine::Input::QueueMouseMove(close);
      engine::Input::QueueMouseButton(0, down);
    } else {
      engine::Input::QueuePointer(c.finger, down ? engine::PointerEvent::Kind::Down : engine::PointerEvent::Kind::Up,
                                  close);
    }
    world().RunFrames(1);
  };
  StartUp();
  Sdk().simulation().viewer = AdViewer::Interactive;
  for (const Case c : {Case{"mouse", -1}, Case{"finger", 0}}) {
    SCOPED_TRACE(c.name);
    presses = clicks = 0;
    tap(c, true);
    tap(c, false);
    world().RunFrames(2);
    ASSERT_EQ(clicks, 1) << "with no advertisement up, the click presses the menu button";
    presses = clicks = 0;

    ASSERT_NO_FATAL_FAILURE(ShowRewarded(1));
    ASSERT_NE(Sdk().showing(), nullptr);
    tap(c, true);
    EXPECT_FALSE(button->isPressed()) << "the button beneath the advertisement is pressed";
    tap(c, false);
    world().RunFrames(2);
    EXPECT_EQ(Sdk().showing(), nullptr) << "Close did not close the advertisement";
    EXPECT_EQ(answers_, std::vector<bool>{false});
    EXPECT_EQ(CountLines("ad rewarded x2 skip"), 1);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(clicks, 0);
    Advance(1);  // the next one loads
  }
}

// The test advertisement speaks the player's language and every text of it fits its box, at the
// sizes the game runs at, in each state the viewer meets.
TEST_F(AdTestScreenTest, EveryTextOfTheAdvertisementReadsInTheLanguageAndFitsItsBox) {
  engine::ui::FontAtlas::EnsureFull(engine::ui::FontAtlas::Glyphs::MeasuredOnly);
  auto* label = world().CreateObject("Measure")->AddComponent<engine::ui::Text>();
  label->wrap = true;
  label->bestFit = false;
  const AdTestScreen::State states[] = {{false, 3.2, false, false}, {false, 0, false, false},
                                        {true, 4.5, false, false}, {true, 0, true, true}};
  for (const auto& [w, h] : {std::pair{1280.0f, 720.0f}, std::pair{800.0f, 480.0f}}) {
    for (const AdTestScreen::State& state : states) {
      engine::Prefs::SetString(SaveKeys::kLanguageName, "en");
      const AdTestScreen::Layout english = AdTestScreen::LayOut(w, h, state);
      for (const char* code : {"en", "zh", "ru", "uk"}) {
        engine::Prefs::SetString(SaveKeys::kLanguageName, code);
        const AdTestScreen::Layout l = AdTestScreen::LayOut(w, h, state);
        const std::pair<const AdTestScreen::Item*, const AdTestScreen::Item*> items[] = {
            {&l.title, &english.title}, {&l.status, &english.status}, {&l.close, &english.close},
            {&l.click, &english.click}};
        for (const auto& [item, en] : items) {
          SCOPED_TRACE(std::string(code) + " " + item->text + " at " + std::to_string(static_cast<int>(w)));
          EXPECT_FALSE(item->text.empty());
          if (code != std::string("en")) {
            EXPECT_NE(item->text, en->text) << "left in English";
          }
          label->text = item->text;
          label->fontSize = item->fontSize;
          constexpr float kPadding = 8;  // the GUI style's four pixels on each side
          EXPECT_TRUE(label->Fits({0, 0, item->rect.width - kPadding, item->rect.height - kPadding}));
        }
      }
    }
  }
}

}  // namespace
}  // namespace monetization_test
