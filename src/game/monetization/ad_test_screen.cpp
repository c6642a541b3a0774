/*
 * Draws the simulated SDK's test advertisement and turns the viewer's keys and button presses into
 * close and click calls on that SDK. One system creates the screen at the end of the first frame
 * in which an interactive advertisement is showing; the other hands it the keys at the start of a
 * frame. Drawing and key handling both ask the SDK afresh what is showing and do nothing when that
 * is nothing interactive. The screen itself therefore keeps only the focus and the key state from
 * one frame to the next.
 */
#include "game/monetization/ad_test_screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/frame_order.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/gui.h"
#include "game/localization/text_library.h"
#include "outside/simulated_ad_sdk.h"

namespace {

engine::ui::GuiStyle Style(engine::Color background, int fontSize, engine::Color text = engine::Color::White()) {
  engine::ui::GuiStyle s;
  s.background = background;
  s.textColor = text;
  s.fontSize = fontSize;
  s.wordWrap = true;
  return s;
}

}  // namespace

AdTestScreen* AdTestScreen::Instance() { return s_instance.live(); }

// Nothing is hidden here: OnGui and HandleKeys fall idle by themselves once the SDK no longer
// reports an interactive advertisement.
void AdTestScreen::OnCloseButton() {
  if (auto* sdk = outside::SimulatedAdSdk::Current()) sdk->ViewerClose();
}

void AdTestScreen::OnClickTarget() {
  if (auto* sdk = outside::SimulatedAdSdk::Current()) sdk->ViewerClick();
}

void AdTestScreen::HandleKeys() {
  using engine::Input;
  auto* sdk = outside::SimulatedAdSdk::Current();
  const auto* ad = sdk ? sdk->showing() : nullptr;
  if (!ad || !ad->interactive) {
    // Clearing this lets the next advertisement reset the focus. Returning before ClaimFrame
    // leaves the keys to the game.
    wasShowing_ = false;
    return;
  }
  if (!wasShowing_) {
    // Each advertisement starts on Close, the way out.
    focus_ = Focus::Close;
    lastMove_ = 0;
    wasShowing_ = true;
  }
  auto axis = [](const char* name) { return Input::HasInput(name) ? Input::GetAxisRaw(name) : 0.0f; };
  const float h = axis("Horizontal"), v = axis("Vertical");
  // With two buttons the direction does not matter: either axis pushed half way or more is a move.
  // For example h = -0.7 and v = 0.2 give 0.7, so move is 1.
  const int move = std::max(std::fabs(h), std::fabs(v)) >= 0.5f ? 1 : 0;
  // Only the step from 0 to 1 moves the focus; a held stick must drop below 0.5 before it counts
  // again.
  if (move && !lastMove_) focus_ = focus_ == Focus::Close ? Focus::ClickTarget : Focus::Close;
  lastMove_ = move;
  if (Input::GetKeyDown(engine::KeyCode::Tab)) focus_ = focus_ == Focus::Close ? Focus::ClickTarget : Focus::Close;
  auto down = [](const char* name) { return Input::HasInput(name) && Input::GetButtonDown(name); };
  const bool cancel = down("Cancel");
  const bool press = down("Submit") || Input::GetKeyDown(engine::KeyCode::Space);
  // Claimed on each frame an advertisement waits, even with nothing pressed, and only after the
  // keys above have been read.
  Input::ClaimFrame();
  // Cancel closes whichever button has the focus, and wins when both keys go down in one frame.
  if (cancel) OnCloseButton();
  else if (press) focus_ == Focus::Close ? OnCloseButton() : OnClickTarget();
}

// Sizes count in units of a twelfth of the shorter side, so the layout scales in portrait and
// landscape alike. At 1920 x 1080 a unit is 90: the close button is 450 x 108 with its left edge
// at 1425, which leaves 45 pixels to its right.
AdTestScreen::Layout AdTestScreen::LayOut(float w, float h, const State& state) {
  const TextLibrary& texts = TextLibrary::Instance();
  const float unit = std::min(w, h) / 12.0f;
  Layout l;
  l.title = {{0, h * 0.25f, w, unit * 1.5f}, texts.Text(state.rewarded ? "211" : "210"), static_cast<int>(unit * 0.7f)};
  std::string status;
  // Rounded up, so 4.2 seconds read as 5 and 0.3 as 1; the countdown never shows 0 while time is
  // left.
  if (state.secondsLeft > 0)
    status = FillIn(texts.Text(state.rewarded ? "212" : "213"),
                    {{"seconds", std::to_string(static_cast<int>(std::ceil(state.secondsLeft)))}});
  else status = texts.Text(state.rewarded && state.rewardGranted ? "214" : "215");
  l.status = {{unit * 0.5f, unit * 0.5f, unit * 5.5f, unit}, status, static_cast<int>(unit * 0.45f)};
  // Closing a rewarded video before its countdown ends forfeits the reward; the button says so.
  l.close = {{w - unit * 5.5f, unit * 0.5f, unit * 5, unit * 1.2f},
             texts.Text(state.rewarded && state.secondsLeft > 0 ? "216" : "217"), static_cast<int>(unit * 0.4f)};
  l.click = {{w * 0.5f - unit * 3, h * 0.6f, unit * 6, unit * 1.4f}, texts.Text(state.clicked ? "219" : "218"),
             static_cast<int>(unit * 0.5f)};
  return l;
}

void AdTestScreen::OnGui() {
  auto* sdk = outside::SimulatedAdSdk::Current();
  const auto* ad = sdk ? sdk->showing() : nullptr;
  if (!ad || !ad->interactive) return;
  using engine::Color;
  using engine::ui::Gui::Box;
  using engine::ui::Gui::Button;
  using engine::ui::Gui::Label;
  // At least one pixel each way, so the unit stays above zero even if the screen reports no size.
  const float w = static_cast<float>(std::max(1, engine::Screen::width));
  const float h = static_cast<float>(std::max(1, engine::Screen::height));
  const float unit = std::min(w, h) / 12.0f;
  const Layout l = LayOut(w, h, {ad->kind == outside::AdKind::Rewarded, sdk->SecondsLeft(), ad->rewardGranted, ad->clicked});

  // Drawn first, as the backdrop for the texts and buttons that follow.
  Box({0, 0, w, h}, "", Style({0.05f, 0.07f, 0.12f, 0.97f}, 0));
  Label(l.title.rect, l.title.text, Style({0, 0, 0, 0}, l.title.fontSize));
  Label(l.status.rect, l.status.text, Style({0, 0, 0, 0.4f}, l.status.fontSize));
  // The button Enter would press wears a frame, so keyboard and pad players see where they are.
  auto focused = [&](engine::ui::GuiStyle s, Focus which) {
    // The style comes in by value, so the frame goes on a copy. Its width is 5.4 pixels at a unit
    // of 90 and never less than 2.
    if (focus_ == which) {
      s.borderColor = Color::White();
      s.borderWidth = std::max(2.0f, unit * 0.06f);
    }
    return s;
  };
  if (Button(l.close.rect, l.close.text, focused(Style({0.25f, 0.25f, 0.3f, 0.95f}, l.close.fontSize), Focus::Close)))
    OnCloseButton();
  const Color clickColour = ad->clicked ? Color{0.2f, 0.45f, 0.25f, 1} : Color{0.15f, 0.4f, 0.85f, 1};
  if (Button(l.click.rect, l.click.text, focused(Style(clickColour, l.click.fontSize), Focus::ClickTarget)))
    OnClickTarget();
}

// Puts the screen up when the SDK first waits for a viewer; the object is kept across scenes so
// an advertisement shown just before a scene change stays closable.
class AdTestScreenSystem : public engine::System {
 public:
  explicit AdTestScreenSystem(engine::World& world) : world_(world) {}
  // The object stays between advertisements, so a live instance ends this at once. Since creation
  // waits for the end of the frame, the first advertisement gets its keys from the next frame on.
  void EndFrame() override {
    if (AdTestScreen::Instance()) return;
    auto* sdk = outside::SimulatedAdSdk::Current();
    const auto* ad = sdk ? sdk->showing() : nullptr;
    if (!ad || !ad->interactive) return;
    engine::Object* object = world_.CreateObject("AdTestScreen");
    AdTestScreen::s_instance = object->AddComponent<AdTestScreen>();
    world_.DontDestroyOnLoad(*object);
  }

 private:
  engine::World& world_;
};

VARNOK_SYSTEM(AdTestScreenSystem, engine::frame_order::kOverlays);

// The test advertisement covers the whole screen, so its keys come before the interface and the
// scene beneath read them.
class AdTestScreenKeysSystem : public engine::System {
 public:
  explicit AdTestScreenKeysSystem(engine::World&) {}
  void BeginFrame() override {
    if (AdTestScreen* screen = AdTestScreen::Instance()) screen->HandleKeys();
  }
};

VARNOK_SYSTEM(AdTestScreenKeysSystem, engine::frame_order::kOverlayKeys);

// The strings are what callers by name use, so they must stay the same even if the methods are
// renamed.
VARNOK_COMPONENT(AdTestScreen, engine::Behaviour) {
  t.Handler("OnCloseButton", &AdTestScreen::OnCloseButton);
  t.Handler("OnClickTarget", &AdTestScreen::OnClickTarget);
}

VARNOK_STATICS_FROM_LIST(AdTestScreen, VARNOK_AD_TEST_SCREEN_STATICS)
