/*
 * Keeps a shared list of the enabled selectables and turns pointer, hover and focus events into
 * press state, tint and focus moves, with Button adding actions on top. The pointer handlers
 * record which pointer ids hold an element; StateColor reduces that and the other flags to one
 * colour, and UpdateTint eases the graphic towards it. Focus requests go to the current UiSystem,
 * and a directional move first picks its target from the shared list. Button relies on call order:
 * it updates the base press state before its own press or release action, so listeners see the new
 * state.
 */
#include "engine/ui/selectable.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/component_cast.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// Built on first use, so it exists whenever the first component is enabled. It holds raw pointers,
// which is why Disabled must take each one out again.
std::vector<Selectable*>& Live() {
  static std::vector<Selectable*> live;
  return live;
}

// Alpha is scaled with the colour and nothing is clamped: a multiplier of 2 turns the default
// disabled alpha of 0.5 into 1.
Color Scale(const Color& c, float m) { return Color{c.r * m, c.g * m, c.b * m, c.a * m}; }

Color Mix(const Color& a, const Color& b, float t) {
  return Color{math::LerpUnclamped(a.r, b.r, t), math::LerpUnclamped(a.g, b.g, t), math::LerpUnclamped(a.b, b.b, t),
               math::LerpUnclamped(a.a, b.a, t)};
}

// Screen-space box of an element, for navigation.
bool ScreenBox(const Selectable& s, Vec2& lo, Vec2& hi) {
  const RectTransform* rt = s.GetComponent<RectTransform>();
  if (!rt || !rt->canvas()) return false;
  const auto c = rt->GetScreenCorners();
  // Starting from a real corner and growing over the rest gives the upright box that encloses a
  // rotated element too.
  lo = hi = c[0];
  for (const Vec2& p : c) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return true;
}

}  // namespace

void InvokeSafely(const EventList& list, const std::vector<std::function<void()>>& listeners, const char* what,
                  const Object& owner) {
  // Copy the listeners: one of them may add another.
  const auto snapshot = listeners;
  // The event list runs before the code listeners and in its own try, so a std::exception from it
  // is logged and the listeners still get their turn. A listener added during the run is first
  // called the next time.
  try {
    list.Invoke();
  } catch (const std::exception& ex) {
    Log::Write(std::string("ui: ") + what + " action of " + owner.Path() + " failed: " + ex.what());
  }
  for (const auto& fn : snapshot) {
    try {
      if (fn) fn();
    } catch (const std::exception& ex) {
      Log::Write(std::string("ui: ") + what + " listener of " + owner.Path() + " failed: " + ex.what());
    }
  }
}

// ---- Selectable ---------------------------------------------------------------------------------

const std::vector<Selectable*>& Selectable::all() { return Live(); }

void Selectable::Enabled() { Live().push_back(this); }

void Selectable::Disabled() {
  // Leaves the list before the UI is told, so a search of the list made in response cannot return
  // this element.
  std::erase(Live(), this);
  pressedBy_.clear();
  hovered_ = false;
  if (UiSystem* ui = UiSystem::Current()) ui->SelectableGone(*this);
}

Graphic* Selectable::graphic() const { return targetGraphic ? targetGraphic.get() : Find<Graphic>(object()); }

bool Selectable::IsInteractable() const { return interactable && GroupsAllowInteraction(object()); }

bool Selectable::isPressedBy(int id) const {
  return std::find(pressedBy_.begin(), pressedBy_.end(), id) != pressedBy_.end();
}

void Selectable::Select() {
  if (UiSystem* ui = UiSystem::Current()) ui->SetSelected(&object());
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (!IsInteractable()) return;
  // Each id is held once, so a single release removes it. With two fingers down, the element stays
  // pressed until both have lifted.
  if (!isPressedBy(e.pointerId)) pressedBy_.push_back(e.pointerId);
  if (navigation != NavNone) Select();
}

// There is no interactable test here, unlike on the way down: an element switched off while held
// must still forget the pointer.
void Selectable::OnPointerUp(PointerEventData& e) { std::erase(pressedBy_, e.pointerId); }

// The order of the tests is the priority: disabled, pressed, selected, hovered, normal. An element
// both selected and hovered shows selectedColor.
Color Selectable::StateColor() const {
  if (!IsInteractable()) return Scale(disabledColor, colorMultiplier);
  if (isPressed()) return Scale(pressedColor, colorMultiplier);
  if (selected_) return Scale(selectedColor, colorMultiplier);
  if (hovered_) return Scale(highlightedColor, colorMultiplier);
  return Scale(normalColor, colorMultiplier);
}

void Selectable::UpdateTint(float dt) {
  if (transition == ColorTint && tintStarted_ && fade_ >= 1) {
    // Settled, and the state has not changed: nothing to write.
    if (StateColor() == to_) return;
  }
  Graphic* g = graphic();
  if (!g) return;
  if (transition != ColorTint) {
    g->tint = Color::White();
    return;
  }
  const Color want = StateColor();
  if (!tintStarted_) {
    // The first state shows at once; a button does not fade in when its screen opens.
    tintStarted_ = true;
    from_ = to_ = want;
    fade_ = 1;
  } else if (!(want == to_)) {
    // Starts from the tint on screen, not from the old target, so a change in the middle of a fade
    // does not jump.
    from_ = g->tint;
    to_ = want;
    fade_ = 0;
  }
  // A new fade already advances in the call that starts it: with fadeDuration 0.1 and dt 0.025,
  // fade_ becomes about 0.25 at once. A duration of zero or less finishes immediately and avoids
  // the division.
  if (fade_ < 1) fade_ = fadeDuration > 0 ? std::min(1.0f, fade_ + dt / fadeDuration) : 1.0f;
  g->tint = Mix(from_, to_, fade_);
}

Selectable* Selectable::FindSelectable(MoveDirection dir) const {
  // Explicit links are returned as they are set, without a search or an interactable test; a null
  // result makes OnMove leave the focus where it is.
  if (navigation == NavExplicit) {
    switch (dir) {
      case MoveDirection::Left: return selectOnLeft;
      case MoveDirection::Right: return selectOnRight;
      case MoveDirection::Up: return selectOnUp;
      case MoveDirection::Down: return selectOnDown;
    }
  }
  const bool horizontal = dir == MoveDirection::Left || dir == MoveDirection::Right;
  if (navigation == NavNone || (navigation == NavHorizontal && !horizontal) ||
      (navigation == NavVertical && horizontal))
    return nullptr;
  // Screen space, y down.
  const Vec2 d = dir == MoveDirection::Left    ? Vec2(-1, 0)
                 : dir == MoveDirection::Right ? Vec2(1, 0)
                 : dir == MoveDirection::Up    ? Vec2(0, -1)
                                               : Vec2(0, 1);
  Vec2 lo, hi;
  if (!ScreenBox(*this, lo, hi)) return nullptr;
  const Vec2 centre = (lo + hi) * 0.5f;
  // d has one non-zero component, so only that half extent is added. For a box from (100, 40) to
  // (200, 80) and a move right, this is (200, 60).
  const Vec2 from = centre + d * (hi - lo) * 0.5f;  // the edge we leave through
  Selectable* best = nullptr;
  float bestScore = 0;
  for (Selectable* s : Live()) {
    if (s == this || !s->IsInteractable() || s->navigation == NavNone) continue;
    Vec2 slo, shi;
    if (!ScreenBox(*s, slo, shi)) continue;
    const Vec2 v = (slo + shi) * 0.5f - from;
    const float along = glm::dot(d, v);
    // Drops candidates whose centre is not past the edge. It also keeps v from being zero, so the
    // division below is defined.
    if (along <= 0) continue;
    // Near and straight ahead beats far or off to the side.
    const float score = along / glm::dot(v, v);
    // A centre 100 straight ahead scores 100 / 10000 = 0.01; one 100 ahead and 100 aside scores
    // 100 / 20000 = 0.005 and loses. On a tie the element enabled earlier stays, as the comparison
    // is strict.
    if (!best || score > bestScore) {
      best = s;
      bestScore = score;
    }
  }
  return best;
}

void Selectable::OnMove(MoveDirection dir) {
  if (Selectable* next = FindSelectable(dir)) next->Select();
}

// ---- Button -------------------------------------------------------------------------------------

void Button::OnPointerDown(PointerEventData& e) {
  // Tested here as well as in the base, whose early return would not stop the press action below.
  if (!IsInteractable()) return;
  Selectable::OnPointerDown(e);
  InvokeSafely(onPress, pressListeners_, "press", object());
}

void Button::OnPointerUp(PointerEventData& e) {
  // A held button is always released, even if it stopped being interactable meanwhile:
  // a pedal must not stay down.
  const bool wasPressed = isPressedBy(e.pointerId);
  // The base call erases the id, so whether this pointer held the button has to be read before it.
  Selectable::OnPointerUp(e);
  if (wasPressed) InvokeSafely(onRelease, releaseListeners_, "release", object());
}

void Button::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) Click();
}

void Button::OnSubmit() {
  if (IsInteractable()) Click();
}

// Does not test interactability itself: the pointer and submit paths do so first, while a direct
// call runs the actions regardless.
void Button::Click() {
  InvokeSafely(onClick, clickListeners_, "click", object());
  // Pedals and held buttons have no click action; a sound on their release would be noise.
  if (clickObserver && (!onClick.empty() || !clickListeners_.empty())) clickObserver(*this);
}

VARNOK_COMPONENT(Selectable, engine::Component) {
  t.Field("interactable", &Selectable::interactable);
  t.Field("transition", &Selectable::transition);
  t.Field("targetGraphic", &Selectable::targetGraphic);
  t.Field("normalColor", &Selectable::normalColor);
  t.Field("highlightedColor", &Selectable::highlightedColor);
  t.Field("pressedColor", &Selectable::pressedColor);
  t.Field("selectedColor", &Selectable::selectedColor);
  t.Field("disabledColor", &Selectable::disabledColor);
  t.Field("colorMultiplier", &Selectable::colorMultiplier);
  t.Field("fadeDuration", &Selectable::fadeDuration);
  t.Field("navigation", &Selectable::navigation);
  t.Field("selectOnUp", &Selectable::selectOnUp);
  t.Field("selectOnDown", &Selectable::selectOnDown);
  t.Field("selectOnLeft", &Selectable::selectOnLeft);
  t.Field("selectOnRight", &Selectable::selectOnRight);
  t.Handler("Select", &Selectable::Select);
}

VARNOK_COMPONENT(Button, Selectable) {
  t.Field("onClick", &Button::onClick);
  t.Field("onPress", &Button::onPress);
  t.Field("onRelease", &Button::onRelease);
  t.Handler("Click", &Button::Click);
}

}  // namespace engine::ui
