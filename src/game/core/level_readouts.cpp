/*
 * Mirrors the session state held in GameSystem's static fields onto the level's screen: the
 * readouts poll it every frame tick and never write it back. They don't call each other; they
 * share two helpers that skip null targets and leave alone what already shows the wanted value.
 * The button row reads no session state and runs in the late tick, placing whatever the earlier
 * ticks left shown.
 */
#include "game/core/level_readouts.h"

#include <cmath>

#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/session/game_system.h"

VARNOK_COMPONENT(DisplayTimerPlayerPref, engine::Behaviour) {
  t.Field("TimerText", &DisplayTimerPlayerPref::TimerText)
      .Field("minutes", &DisplayTimerPlayerPref::minutes)
      .Field("seconds", &DisplayTimerPlayerPref::seconds)
      .Field("minutesText", &DisplayTimerPlayerPref::minutesText)
      .Field("secondsText", &DisplayTimerPlayerPref::secondsText);
}

VARNOK_COMPONENT(DisplayCargoText, engine::Behaviour) {
  t.Field("CargoText", &DisplayCargoText::CargoText).Field("RoundCargoText", &DisplayCargoText::RoundCargoText);
}

VARNOK_COMPONENT(FinishStarSwitcher, engine::Behaviour) {
  t.Field("win1", &FinishStarSwitcher::win1)
      .Field("win2", &FinishStarSwitcher::win2)
      .Field("win3", &FinishStarSwitcher::win3);
}

VARNOK_COMPONENT(CentredRow, engine::Behaviour) {
  t.Field("Items", &CentredRow::Items).Field("Spacing", &CentredRow::Spacing);
}

VARNOK_COMPONENT(TimerEnableObj, engine::Behaviour) {
  t.Field("EnableObj", &TimerEnableObj::EnableObj)
      .Field("Timer", &TimerEnableObj::Timer)
      .Field("FailScreen", &TimerEnableObj::FailScreen);
}

namespace {

// Pads 0 to 9 only: 7 gives "07", while 123 and negative values come out as they are.
std::string TwoDigits(int v) { return v < 10 && v >= 0 ? "0" + std::to_string(v) : std::to_string(v); }

void SetLabel(engine::ui::Text* label, const std::string& value) {
  // Only on a change: the text is laid out again whenever it differs.
  if (label && label->text != value) label->text = value;
}

void Show(engine::Object* o, bool shown) {
  if (o && o->activeSelf() != shown) o->SetActive(shown);
}

}  // namespace

// Minutes are not carried into hours, so 3725 gives "62:05".
std::string DisplayTimerPlayerPref::Format(int wholeSeconds) {
  return TwoDigits(wholeSeconds / 60) + ":" + TwoDigits(wholeSeconds % 60);
}

void DisplayTimerPlayerPref::OnTick() {
  const int t = GameSystem::TimerTextGS;
  minutes = static_cast<float>(t / 60);
  seconds = static_cast<float>(t % 60);
  minutesText = TwoDigits(t / 60);
  secondsText = TwoDigits(t % 60);
  SetLabel(TimerText, minutesText + ":" + secondsText);
}

std::string DisplayCargoText::Format(float percentage) {
  const double rounded = engine::math::RoundHalfEven(percentage);
  // Beyond what an int holds (an undefined share of a level without cargo) the number is shown as
  // it is rather than as garbage.
  if (!(std::fabs(rounded) < 2147483647.0)) return std::to_string(rounded) + "%";
  // The cast is defined only because the test above turned away NaN, which fails every comparison,
  // and values too large for an int.
  return std::to_string(static_cast<int>(rounded)) + "%";
}

void DisplayCargoText::OnTick() {
  RoundCargoText = static_cast<float>(engine::math::RoundHalfEven(GameSystem::trigerCountPercentageGS));
  SetLabel(CargoText, Format(GameSystem::trigerCountPercentageGS));
}

// Three stars stand until the first tick puts the session's count in their place.
void FinishStarSwitcher::OnStart() {
  Show(win3, true);
  Show(win2, false);
  Show(win1, false);
}

void FinishStarSwitcher::OnTick() {
  // The objects are alternatives, not stars that add up: a count of 2 shows win2 alone.
  switch (GameSystem::YouHaveStarsGS) {
    case 3:
      Show(win3, true);
      Show(win2, false);
      Show(win1, false);
      break;
    case 2:
      Show(win3, false);
      Show(win2, true);
      Show(win1, false);
      break;
    case 1:
      Show(win3, false);
      Show(win2, false);
      Show(win1, true);
      break;
    // A finish with too little cargo earns no star, and the menu must not show three.
    case 0:
      Show(win3, false);
      Show(win2, false);
      Show(win1, false);
      break;
    // Any other count leaves the last picture standing.
    default: break;
  }
}

void TimerEnableObj::OnTick() {
  if (Timer > 0) Timer -= engine::Time::deltaTime;
  // Tested every tick, so once the time is up an EnableObj hidden elsewhere is shown again.
  if (Timer <= 0) Show(EnableObj, true);
  if (GameSystem::CarUnderWater) Show(FailScreen, true);
}

void CentredRow::OnLateTick() {
  // Late: the screens show and hide their buttons in the frame ticks and delayed steps before.
  int shown = 0;
  // Counted before placing, because the first item's x depends on how many are shown.
  for (engine::Object* item : Items)
    if (item && item->activeSelf()) ++shown;
  int i = 0;
  for (engine::Object* item : Items) {
    if (!item || !item->activeSelf()) continue;
    auto* rect = item->GetComponent<engine::ui::RectTransform>();
    if (!rect) continue;
    const engine::Vec2 at = rect->anchoredPosition();
    // With a Spacing of 300, one item lands at 0, two at -150 and 150, three at -300, 0 and 300.
    // The index advances only for placed items, so hidden ones leave no gap.
    const float x = (static_cast<float>(i++) - 0.5f * static_cast<float>(shown - 1)) * Spacing;
    if (at.x != x) rect->SetAnchoredPosition(engine::Vec2(x, at.y));
  }
}
