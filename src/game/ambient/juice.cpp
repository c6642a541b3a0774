/*
 * Plays interface sounds and animates the finish menu, the lost cargo note and counted labels.
 * Sounds go through juice::Play, which does nothing unless Enabled() holds and otherwise uses one
 * audio source per world, created on demand. The three behaviours read the session's values or a
 * label's text, keep their own clocks and treat a negative clock as being at rest. FinishReveal
 * and CountingNumber run on unscaled time, CargoLossNote on game time.
 */
#include "game/ambient/juice.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/quality_settings.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/session/game_system.h"
#include "game/core/level_outcome.h"

namespace {

// The object that carries the interface sounds: one per world, kept across scene loads.
class InterfaceSounds : public engine::Behaviour {};

// Finds the host by its marker type and creates it on the first sound. Because the host is kept
// across loads, later scenes find the same one instead of adding another.
engine::AudioSource* SoundSource() {
  engine::World* world = engine::World::Current();
  if (!world) return nullptr;
  if (auto* host = world->FindObjectOfType<InterfaceSounds>(true))
    return host->object().GetComponent<engine::AudioSource>();
  engine::Object* o = world->CreateObject("InterfaceSounds");
  world->DontDestroyOnLoad(*o);
  o->AddComponent<InterfaceSounds>();
  auto* source = o->AddComponent<engine::AudioSource>();
  source->playOnAwake = false;
  source->spatial = false;
  return source;
}

// A button that carries its own audio source (the settings switchers) already clicks.
void ButtonSound(engine::ui::Button& button) {
  if (button.object().GetComponent<engine::AudioSource>()) return;
  juice::Play("audio/click.wav", 0.6f);
}

// Initialising this constant installs the button observer as a side effect, and the comma
// expression then yields true. Play mentions the constant so that it counts as used.
const bool kButtonSoundsHooked = (engine::ui::Button::clickObserver = ButtonSound, true);

void Show(engine::Object* o, bool shown) {
  if (o && o->activeSelf() != shown) o->SetActive(shown);
}

// The whole text as a whole number, or false.
bool ParseWhole(const std::string& text, long& out) {
  // The length limit and the catch turn overlong text, words and out-of-range numbers into false.
  if (text.empty() || text.size() > 12) return false;
  size_t used = 0;
  try {
    out = std::stol(text, &used);
  } catch (...) {
    return false;
  }
  // Rejects trailing characters: "12%" parses as 12 but uses two of three characters. `out` may
  // have been written by then, so it counts only when the result is true.
  return used == text.size();
}

void SetLabel(engine::ui::Text* label, const std::string& value) {
  if (label && label->text != value) label->text = value;
}

}  // namespace

VARNOK_COMPONENT(InterfaceSounds, engine::Behaviour) {}
VARNOK_COMPONENT(FinishReveal, engine::Behaviour) {}
VARNOK_COMPONENT(CargoLossNote, engine::Behaviour) { t.Field("Note", &CargoLossNote::Note); }
VARNOK_COMPONENT(CountingNumber, engine::Behaviour) {}

namespace juice {

bool Enabled() {
  engine::World* world = engine::World::Current();
  return world && !world->headless() && engine::QualitySettings::GetQualityLevel() > 0;
}

void Play(std::string_view clip, float volume, float pitch) {
  (void)kButtonSoundsHooked;
  if (!Enabled()) return;
  engine::AudioClipPtr shot = engine::AudioClip::Load(clip);
  // The host is looked up or created only once the clip has loaded.
  engine::AudioSource* source = shot ? SoundSource() : nullptr;
  if (!source) return;
  source->pitch = pitch;
  source->PlayOneShot(shot, volume);
}

}  // namespace juice

// ---- finish reveal ------------------------------------------------------------------------------

void FinishReveal::OnEnable() {
  // Each opening of the menu restarts the reveal. With juice off the clock starts negative, so
  // OnTick returns at once and the stars keep their scale.
  elapsed_ = juice::Enabled() ? 0.0f : -1.0f;
  starsPlayed_ = 0;
  lastTick_ = 0;
  // Hidden from the menu's first frame, before any tick has chosen the row to show.
  if (elapsed_ >= 0)
    for (const auto& row : object().children())
      for (const auto& star : row->children()) star->transform().SetLocalScale({0, 0, 1});
}

// Counts the stars whose start time has passed: at 0.9 s, 1 + int(0.55 / 0.45) gives 2. There is
// no upper limit here; the caller caps it at the stars earned.
int FinishReveal::StarsShown(float at) const {
  if (at < kFirstStar) return 0;
  return 1 + static_cast<int>((at - kFirstStar) / kStarGap);
}

void FinishReveal::OnTick() {
  if (elapsed_ < 0) return;
  // The menu stands while the game clock may be stopped: the reveal keeps real time.
  elapsed_ += engine::Time::unscaledDeltaTime;
  const int stars = std::clamp(GameSystem::YouHaveStarsGS, 0, 3);

  // The row of the grade, whichever the switcher shows; its children are the stars.
  engine::Object* row = nullptr;
  for (const auto& child : object().children())
    if (child->activeSelf()) row = child.get();
  if (row) {
    // Every child of the row pops in, so the row decides how many stars are drawn, while the
    // earned count limits only the chimes.
    int i = 0;
    for (const auto& star : row->children()) {
      const float appear = kFirstStar + kStarGap * static_cast<float>(i);
      const float since = elapsed_ - appear;
      float scale = 0;
      if (since >= 0) {
        // Comes in large and settles to its size.
        const float u = std::min(1.0f, since / kPop);
        scale = 1.0f + 0.6f * (1.0f - u) * (1.0f - u);
      }
      star->transform().SetLocalScale({scale, scale, 1});
      ++i;
    }
  }
  // A loop rather than a single test, so a long frame that passes two star times still plays both
  // chimes. The pitch climbs by 0.12 per star.
  const int due = std::min(StarsShown(elapsed_), stars);
  while (starsPlayed_ < due) {
    juice::Play("audio/star.wav", 0.9f, 1.0f + 0.12f * static_cast<float>(starsPlayed_));
    ++starsPlayed_;
  }

  // Then the reward counts up.
  GameCanvasController* outcome = GameCanvasController::Current();
  const int reward = outcome ? outcome->cargoProfit() : 0;
  // The count starts one star gap after the last star has settled: 1.95 s for three stars. No
  // stars are timed like one, giving 1.05 s.
  const float countFrom = kFirstStar + kStarGap * static_cast<float>(std::max(stars, 1)) + kPop;
  const float u = std::clamp((elapsed_ - countFrom) / kCount, 0.0f, 1.0f);
  // Fast at first, slow at the end: halfway through the time, a reward of 200 already shows 150.
  const float eased = 1.0f - (1.0f - u) * (1.0f - u);
  const int shown = static_cast<int>(std::lround(static_cast<double>(reward) * eased));
  if (outcome && reward > 0) {
    SetLabel(outcome->txtX1Button, std::to_string(shown));
    SetLabel(outcome->txtX2Button, std::to_string(2 * shown));
    const int tick = static_cast<int>(eased * kTicks);
    if (tick > lastTick_ && u < 1) juice::Play("audio/coin.wav", 0.5f, 0.9f + 0.3f * eased);
    lastTick_ = tick;
  }
  if (u >= 1) Finish();
}

// Sets the exact end state, then stops the clock until the next OnEnable. Stars in all rows get
// full size, because OnEnable shrank those of the hidden rows too.
void FinishReveal::Finish() {
  for (const auto& child : object().children())
    for (const auto& star : child->children()) star->transform().SetLocalScale({1, 1, 1});
  if (GameCanvasController* outcome = GameCanvasController::Current()) {
    SetLabel(outcome->txtX1Button, std::to_string(outcome->cargoProfit()));
    SetLabel(outcome->txtX2Button, std::to_string(2 * outcome->cargoProfit()));
  }
  elapsed_ = -1;
}

// ---- lost cargo note ----------------------------------------------------------------------------

void CargoLossNote::OnStart() {
  Show(Note, false);
  // The resting height is taken once, before the note has moved; OnTick works out each position
  // from it, so the movement doesn't add up from one note to the next.
  if (auto* rt = Note ? Note->GetComponent<engine::ui::RectTransform>() : nullptr) baseY_ = rt->anchoredPosition().y;
}

void CargoLossNote::OnTick() {
  const float now = GameSystem::trigerCountPercentageGS;
  const float dt = engine::Time::deltaTime;
  if (settle_ > 0) {
    // The counter fills as the load lands on the bed: no losses to speak of yet.
    settle_ -= dt;
    // Following the value while settling means the first real comparison is made against the
    // settled load, not the initial -1.
    last_ = now;
    return;
  }
  if (juice::Enabled() && !GameSystem::IsGameOver && last_ - now >= 0.5f && Note) {
    auto* label = Note->GetComponent<engine::ui::Text>();
    // A fall from 82 to 70 within one tick shows "-12%". Slower losses under 0.5 per tick raise no
    // note, as `last_` moves along every tick. A new drop while a note stands restarts its time.
    const long drop = std::lround(last_ - now);
    SetLabel(label, "-" + std::to_string(std::max(1L, drop)) + "%");
    Show(Note, true);
    shown_ = 0;
    juice::Play("audio/cargo_lost.wav", 0.9f);
  }
  last_ = now;
  if (shown_ < 0 || !Note) return;
  shown_ += dt;
  const float u = shown_ / kShowSeconds;
  if (u >= 1) {
    Show(Note, false);
    shown_ = -1;
    return;
  }
  if (auto* rt = Note->GetComponent<engine::ui::RectTransform>()) {
    const engine::Vec2 at = rt->anchoredPosition();
    rt->SetAnchoredPosition({at.x, baseY_ - 26.0f * u});
  }
  // Opaque for the first 60% of the time, then a linear fade: at u = 0.8 the alpha is 0.5.
  if (auto* label = Note->GetComponent<engine::ui::Text>()) label->color.a = u < 0.6f ? 1.0f : 1.0f - (u - 0.6f) / 0.4f;
}

// ---- counting number ----------------------------------------------------------------------------

void CountingNumber::OnStart() {
  auto* label = object().GetComponent<engine::ui::Text>();
  if (label && ParseWhole(label->text, shown_)) target_ = from_ = shown_;
  if (label) written_ = label->text;
}

void CountingNumber::OnLateTick() {
  auto* label = object().GetComponent<engine::ui::Text>();
  // With juice off the label is never written, so the game's text stands as set.
  if (!label || !juice::Enabled()) return;
  long value = 0;
  if (!settled_) {
    // What the screen opens with is shown as it is; only later changes are counted.
    settled_ = true;
    if (ParseWhole(label->text, value)) shown_ = from_ = target_ = value;
    written_ = label->text;
    return;
  }
  // Text that differs from `written_` must have come from elsewhere, which is how a new target is
  // told from this component's own steps.
  if (label->text != written_ && ParseWhole(label->text, value)) {
    // The game has put a new number there: count to it from what the player sees now.
    from_ = shown_;
    target_ = value;
    t_ = 0;
    lastTick_ = 0;
  }
  if (t_ < 0) return;
  t_ += engine::Time::unscaledDeltaTime;
  const float u = std::min(1.0f, t_ / kSeconds);
  const float eased = 1.0f - (1.0f - u) * (1.0f - u);
  // From 100 to 150, half the time gives 100 + lround(37.5) = 138. At u = 1 the result is exactly
  // the target.
  shown_ = from_ + std::lround(static_cast<double>(target_ - from_) * eased);
  // Both strings must be set together, or the next tick would take this step for a new target.
  label->text = written_ = std::to_string(shown_);
  const int tick = static_cast<int>(eased * 10);
  if (tick > lastTick_ && u < 1) juice::Play("audio/coin.wav", 0.4f, target_ > from_ ? 1.1f : 0.8f);
  lastTick_ = tick;
  if (u >= 1) t_ = -1;
}
