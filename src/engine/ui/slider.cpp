/*
 * Converts pointer positions and focus moves into values, and values back into anchors for the
 * handle and fill. Input goes through PositionAlong, which gives a share of the track with the
 * direction already applied; each class turns that into a value, and SetValue cleans it, drops
 * repeats and notifies. UpdateVisuals is the way back and must mirror for reversed directions just
 * as PositionAlong does. It also cleans value again, since that field is public and can be written
 * without SetValue. The stored direction is a plain int and is clamped to 0..3 before each cast.
 */
#include "engine/ui/slider.h"

#include <cmath>

#include "engine/core/log.h"

namespace engine::ui {
namespace {

bool Horizontal(SliderDirection d) { return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft; }
bool Reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }

// The rectangle a handle or fill moves in: the parent of the handle (or the fill), else the
// slider itself.
const RectTransform* Track(const Component& owner, const RectTransform* handle, const RectTransform* fill) {
  for (const RectTransform* r : {handle, fill}) {
    // The parent is used because the handle itself moves with the value and would be a shifting
    // ruler. A missing parent, or one without a rectangle, passes the choice on to the next
    // candidate.
    if (r && r->object().parent())
      if (const RectTransform* p = r->object().parent()->GetComponent<RectTransform>()) return p;
  }
  return owner.GetComponent<RectTransform>();
}

void SetAxis(Vec2& v, bool horizontal, float x) { (horizontal ? v.x : v.y) = x; }

// A keyboard or gamepad move on a bar: +1 or -1 when it runs along the bar (towards its larger
// or smaller values), 0 when it crosses it and so moves the focus instead.
int StepAlong(int direction, MoveDirection dir) {
  const auto d = static_cast<SliderDirection>(math::Clamp(direction, 0, 3));
  const bool along = Horizontal(d) ? (dir == MoveDirection::Left || dir == MoveDirection::Right)
                                   : (dir == MoveDirection::Up || dir == MoveDirection::Down);
  if (!along) return 0;
  // Right and Up count as forward, and a reversed bar flips that: on RightToLeft, Left gives +1
  // and Right gives -1.
  return (dir == MoveDirection::Right || dir == MoveDirection::Up) != Reversed(d) ? 1 : -1;
}

void Notify(const EventList& list, const std::vector<std::function<void(float)>>& listeners, float value,
            const Object& o) {
  // InvokeSafely takes listeners without arguments, so it gets an empty list here and those that
  // want the value run below.
  InvokeSafely(list, {}, "value change", o);
  // The copy keeps the loop valid if a listener adds another one; the new one is first called at
  // the next change.
  const auto snapshot = listeners;
  for (const auto& fn : snapshot) {
    try {
      if (fn) fn(value);
    } catch (const std::exception& ex) {
      Log::Write("ui: value listener of " + o.Path() + " failed: " + ex.what());
    }
  }
}

}  // namespace

float PositionAlong(const RectTransform& track, Vec2 screen, SliderDirection dir, bool& ok) {
  Vec2 local;
  ok = track.ScreenToLocal(screen, local);
  const Rect r = track.rect();
  float n = 0;
  // With a track from -100 and 200 wide, a local x of 50 gives 0.75, or 0.25 when reversed. A
  // point beyond the ends gives less than 0 or more than 1, so callers must limit the result. A
  // track of no length gives 0 before reversing.
  if (Horizontal(dir)) n = r.width != 0 ? (local.x - r.x) / r.width : 0;
  else n = r.height != 0 ? (local.y - r.y) / r.height : 0;
  if (Reversed(dir)) n = 1 - n;
  ok = ok && std::isfinite(n);
  return n;
}

// ---- Slider -------------------------------------------------------------------------------------

float Slider::Clean(float v) const {
  // Clamping cannot be relied on to remove NaN, so any non-finite input becomes minValue first.
  if (!std::isfinite(v)) v = minValue;
  // The ends are sorted because minValue may be set above maxValue.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = math::Clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::SetValue(float v) {
  v = Clean(v);
  // Compared after cleaning, so dragging a whole-number slider from 3 to 3.2 notifies nobody.
  if (v == value) return;
  // Stored before notifying, so a listener that reads the slider sees the new value.
  value = v;
  Notify(onValueChanged, listeners_, value, object());
}

float Slider::normalizedValue() const {
  // An empty range has no position to express and would divide by zero.
  if (maxValue == minValue) return 0;
  return math::InverseLerp(minValue, maxValue, value);
}

// On a range of 10..30, 0.25 sets 15; n outside 0..1 lands on the nearer end.
void Slider::SetNormalizedValue(float n) { SetValue(math::LerpUnclamped(minValue, maxValue, math::Clamp01(n))); }

void Slider::UpdateVisuals() {
  // Corrects a value written straight to the field, without telling the listeners.
  value = Clean(value);
  const auto dir = static_cast<SliderDirection>(math::Clamp(direction, 0, 3));
  const bool h = Horizontal(dir), rev = Reversed(dir);
  const float n = normalizedValue();
  // A fill that is the slider's own rectangle is left alone, or the slider would resize itself.
  if (fillRect && fillRect != GetComponent<RectTransform>()) {
    // At n = 0.3 the fill spans 0..0.3, or 0.7..1 when reversed. The anchors on the other axis are
    // not touched.
    SetAxis(fillRect->anchorMin, h, rev ? 1 - n : 0);
    SetAxis(fillRect->anchorMax, h, rev ? 1 : n);
  }
  if (handleRect) {
    // Both anchors get the same number, so the handle is pinned to a point and its anchors do not
    // stretch it along the track.
    SetAxis(handleRect->anchorMin, h, rev ? 1 - n : n);
    SetAxis(handleRect->anchorMax, h, rev ? 1 - n : n);
  }
}

void Slider::DragTo(Vec2 screen) {
  const RectTransform* track = Track(*this, handleRect, fillRect);
  if (!track) return;
  bool ok = false;
  const float n = PositionAlong(*track, screen, static_cast<SliderDirection>(math::Clamp(direction, 0, 3)), ok);
  // When the point cannot be mapped, the value stays as it is.
  if (ok) SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) DragTo(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
  // Checked on each drag event, so switching the slider off in mid-drag stops it from following.
  if (IsInteractable()) DragTo(e.position);
}

void Slider::OnMove(MoveDirection dir) {
  const int sign = StepAlong(direction, dir);
  // A move across the bar goes to the base class, which shifts the focus. So does a move on a
  // slider that is not interactable.
  if (sign == 0 || !IsInteractable()) {
    Selectable::OnMove(dir);
    return;
  }
  const float step = wholeNumbers ? 1.0f : (maxValue - minValue) * 0.1f;
  SetValue(value + static_cast<float>(sign) * step);
}

// ---- Scrollbar ----------------------------------------------------------------------------------

float Scrollbar::Clean(float v) const {
  if (!std::isfinite(v)) v = 0;
  v = math::Clamp01(v);
  // Five steps give the stops 0, 0.25, 0.5, 0.75 and 1: 0.3 becomes round(1.2) / 4 = 0.25. One
  // step or fewer leaves the value continuous.
  if (numberOfSteps > 1)
    v = std::round(v * static_cast<float>(numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
  return v;
}

void Scrollbar::SetValue(float v) {
  v = Clean(v);
  if (v == value) return;
  value = v;
  Notify(onValueChanged, listeners_, value, object());
}

void Scrollbar::UpdateVisuals() {
  value = Clean(value);
  size = math::Clamp01(size);
  if (!handleRect) return;
  const auto dir = static_cast<SliderDirection>(math::Clamp(direction, 0, 3));
  const bool h = Horizontal(dir);
  // The handle's near edge can travel only 1 - size. With value 0.5 and size 0.2 it covers
  // 0.4..0.6.
  float lo = value * (1 - size), hi = lo + size;
  if (Reversed(dir)) {
    // hi is overwritten on the next line, so the new low end is kept aside first. A reversed bar
    // at value 0 with size 0.2 covers 0.8..1.
    const float l = 1 - hi;
    hi = 1 - lo;
    lo = l;
  }
  SetAxis(handleRect->anchorMin, h, lo);
  SetAxis(handleRect->anchorMax, h, hi);
}

void Scrollbar::DragTo(Vec2 screen, bool keepGrip) {
  const RectTransform* track = Track(*this, handleRect, nullptr);
  if (!track) return;
  bool ok = false;
  const float p = PositionAlong(*track, screen, static_cast<SliderDirection>(math::Clamp(direction, 0, 3)), ok);
  if (!ok) return;
  const float centre = p - (keepGrip ? grip_ : 0.0f);
  // The inverse of the placement in UpdateVisuals: with size 0.2 and a centre of 0.6, the near
  // edge is 0.5 and the value 0.5 / 0.8 = 0.625. A handle that fills the track has no travel, so
  // the value is 0.
  SetValue(size < 1 ? (centre - size * 0.5f) / (1 - size) : 0.0f);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  // Taking hold of the handle keeps the grip; a press on the track jumps the handle there.
  const RectTransform* track = Track(*this, handleRect, nullptr);
  bool ok = false;
  const float p =
      track ? PositionAlong(*track, e.position, static_cast<SliderDirection>(math::Clamp(direction, 0, 3)), ok) : 0;
  // Needs no mirroring, because PositionAlong has already turned p into the bar's own direction.
  const float start = value * (1 - size);
  if (ok && p >= start && p <= start + size) {
    // Pressing at 0.45 on a handle covering 0.4..0.6 stores -0.05. DragTo subtracts it and gets
    // the centre 0.5 back, so the handle does not jump when the drag starts.
    grip_ = p - (start + size * 0.5f);
  } else {
    // Later drags then keep the handle centred under the pointer.
    grip_ = 0;
    DragTo(e.position, false);
  }
}

// Nothing to do here: OnPointerDown has already set the grip.
void Scrollbar::OnBeginDrag(PointerEventData&) {}

void Scrollbar::OnDrag(PointerEventData& e) {
  if (IsInteractable()) DragTo(e.position, true);
}

void Scrollbar::OnMove(MoveDirection dir) {
  const int sign = StepAlong(direction, dir);
  if (sign == 0 || !IsInteractable()) {
    Selectable::OnMove(dir);
    return;
  }
  // A stepped bar moves by exactly one stop, 0.25 with five steps; a smaller step could be rounded
  // back to the same stop.
  const float step = numberOfSteps > 1 ? 1.0f / static_cast<float>(numberOfSteps - 1) : 0.1f;
  SetValue(value + static_cast<float>(sign) * step);
}

VARNOK_COMPONENT(Slider, Selectable) {
  t.Field("fillRect", &Slider::fillRect);
  t.Field("handleRect", &Slider::handleRect);
  t.Field("direction", &Slider::direction);
  t.Field("minValue", &Slider::minValue);
  t.Field("maxValue", &Slider::maxValue);
  t.Field("wholeNumbers", &Slider::wholeNumbers);
  t.Field("value", &Slider::value);
  t.Field("onValueChanged", &Slider::onValueChanged);
}

VARNOK_COMPONENT(Scrollbar, Selectable) {
  t.Field("handleRect", &Scrollbar::handleRect);
  t.Field("direction", &Scrollbar::direction);
  t.Field("value", &Scrollbar::value);
  t.Field("size", &Scrollbar::size);
  t.Field("numberOfSteps", &Scrollbar::numberOfSteps);
  t.Field("onValueChanged", &Scrollbar::onValueChanged);
}

}  // namespace engine::ui
