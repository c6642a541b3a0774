/*
 * Moves a content rectangle behind a viewport by drag, wheel, inertia or scrollbars. Each route
 * measures content and view in the viewport's own space, turns its wish into a delta there, and
 * applies it through MoveContent; drag, wheel and the frame update then pull the content back with
 * Clamp. velocity_ is shared: dragging builds it, UpdateScroll spends it, and hitting an edge or
 * setting a position clears it per axis. UpdateScroll runs last in that chain, writing the result
 * back to the scrollbars.
 */
#include "engine/ui/scroll_rect.h"

#include <cmath>
#include <memory>

#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/slider.h"

namespace engine::ui {
namespace {

// Axis 0 is x and any other value y, so the horizontal and vertical code can share one path.
float Axis(const Vec2& v, int a) { return a == 0 ? v.x : v.y; }
float& AxisRef(Vec2& v, int a) { return a == 0 ? v.x : v.y; }

// A screen point in an object's own space.
bool ScreenToSpace(const Object& o, Vec2 screen, Vec2& local) {
  Rect r;
  Affine2 m;
  Canvas* c = nullptr;
  // Fails for an object under no canvas, and below for a collapsed transform, which has no
  // inverse; the output is then left untouched.
  if (!ResolveLayout(o, r, m, c)) return false;
  Affine2 inv;
  if (!(c->CanvasToScreen(Screen::width, Screen::height) * m).Inverse(inv)) return false;
  local = inv.Apply(screen);
  return true;
}

}  // namespace

// Without an explicit viewport the element's own rectangle is the window.
const RectTransform* ScrollRect::view() const { return viewport ? viewport.get() : GetComponent<RectTransform>(); }

ScrollRect::Bounds ScrollRect::Measure() const {
  Bounds b;
  const RectTransform* v = view();
  if (!content || !v) return b;
  Rect vr, cr;
  Affine2 vm, cm;
  Canvas *vc = nullptr, *cc = nullptr;
  if (!ResolveLayout(v->object(), vr, vm, vc) || !ResolveLayout(content->object(), cr, cm, cc)) return b;
  Affine2 vinv;
  if (!vm.Inverse(vinv)) return b;
  // Content space to canvas space, then back into the view's space, so both rectangles can be
  // compared directly.
  const Affine2 toView = vinv * cm;
  const Vec2 corners[4] = {cr.min(), Vec2(cr.x, cr.y + cr.height), cr.max(), Vec2(cr.x + cr.width, cr.y)};
  Vec2 lo = toView.Apply(corners[0]), hi = lo;
  // A turned or scaled content is no longer axis-aligned in the view, so the box around all four
  // moved corners is taken.
  for (const Vec2& c : corners) {
    const Vec2 p = toView.Apply(c);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  b.view = vr;
  b.content = Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  b.ok = true;
  return b;
}

void ScrollRect::MoveContent(Vec2 delta) {
  if (!content || (delta.x == 0 && delta.y == 0)) return;
  // The delta is in the viewport's space; the content's position is in its parent's.
  const RectTransform* v = view();
  const Object* parent = content->object().parent();
  Vec2 d = delta;
  // A parent that is the viewport already shares its space. Otherwise the delta goes through
  // canvas space as a vector, leaving translation out: 10 units in the view become 5 under a
  // parent scaled by 2. If a layout or inverse fails, the delta is used as it is.
  if (v && parent && parent != &v->object()) {
    Rect r;
    Affine2 vm, pm;
    Canvas* c = nullptr;
    Affine2 pinv;
    if (ResolveLayout(v->object(), r, vm, c) && ResolveLayout(*parent, r, pm, c) && pm.Inverse(pinv))
      d = pinv.ApplyVector(vm.ApplyVector(delta));
  }
  content->SetAnchoredPosition(content->anchoredPosition() + d);
}

// Share of the hidden length lying below or left of the view: 0 shows the left or bottom end, 1
// the right or top. With a view of 0..100 and content of -50..250, hidden is 200 and the result 50
// / 200 = 0.25. It is not clamped here.
float ScrollRect::Normalized(int axis) const {
  const Bounds b = Measure();
  if (!b.ok) return 0;
  const float hidden = Axis(b.content.size(), axis) - Axis(b.view.size(), axis);
  if (hidden <= 0) return 0;
  return (Axis(b.view.min(), axis) - Axis(b.content.min(), axis)) / hidden;
}

void ScrollRect::SetNormalized(int axis, float v) {
  const Bounds b = Measure();
  // A NaN would pass through the clamp into the content's position and stay there.
  if (!b.ok || !std::isfinite(v)) return;
  const float hidden = Axis(b.content.size(), axis) - Axis(b.view.size(), axis);
  if (hidden <= 0) return;  // everything is in view already
  // Inverse of Normalized: for view 0..100, content -50..250 and v = 1, the wanted minimum is
  // -200, so the content moves by -150.
  const float wantMin = Axis(b.view.min(), axis) - math::Clamp01(v) * hidden;
  Vec2 delta(0, 0);
  AxisRef(delta, axis) = wantMin - Axis(b.content.min(), axis);
  MoveContent(delta);
  AxisRef(velocity_, axis) = 0;
}

float ScrollRect::horizontalNormalizedPosition() const { return Normalized(0); }
float ScrollRect::verticalNormalizedPosition() const { return Normalized(1); }
void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetNormalized(0, v); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalized(1, v); }

void ScrollRect::Clamp() {
  if (movementType != Clamped) return;
  const Bounds b = Measure();
  if (!b.ok) return;
  Vec2 delta(0, 0);
  for (int a = 0; a < 2; ++a) {
    const float cMin = Axis(b.content.min(), a), cMax = Axis(b.content.max(), a);
    const float vMin = Axis(b.view.min(), a), vMax = Axis(b.view.max(), a);
    float d = 0;
    // Example: view 0..100 and content 20..320 leave a gap of 20 at the low edge, so d is -20.
    // Equal sizes land here too and end up aligned.
    if (cMax - cMin >= vMax - vMin) {  // larger: the content must cover the view
      if (cMin > vMin) d = vMin - cMin;
      else if (cMax < vMax) d = vMax - cMax;
    } else {  // smaller: it must stay inside
      if (cMin < vMin) d = vMin - cMin;
      else if (cMax > vMax) d = vMax - cMax;
    }
    AxisRef(delta, a) = d;
    // Speed into an edge is dropped, on that axis only, so the other one keeps coasting.
    if (d != 0) AxisRef(velocity_, a) = 0;
  }
  MoveContent(delta);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  const RectTransform* v = view();
  // From where the finger went down, so the content sticks to it from the first pixel.
  if (!content || !v || !ScreenToSpace(v->object(), e.pressPosition, dragStartLocal_)) return;
  dragging_ = true;
  contentStart_ = content->anchoredPosition();
  lastDragLocal_ = dragStartLocal_;
  // Touching the content stops any coasting left from an earlier drag.
  velocity_ = Vec2(0, 0);
}

void ScrollRect::OnDrag(PointerEventData& e) {
  const RectTransform* v = view();
  Vec2 local;
  if (!dragging_ || !content || !v || !ScreenToSpace(v->object(), e.position, local)) return;
  Vec2 step = local - lastDragLocal_;
  if (!horizontal) step.x = 0;
  if (!vertical) step.y = 0;
  MoveContent(step);
  Clamp();
  // A frame time of zero would make the division below blow up, so a 60th of a second stands in.
  const float dt = Time::unscaledDeltaTime > 0 ? Time::unscaledDeltaTime : 1.0f / 60.0f;
  // Averaging with the previous value smooths uneven frames: from rest, a step of 10 in 1/60 s
  // gives 300 units a second, not 600.
  velocity_ = velocity_ * 0.5f + (step / dt) * 0.5f;
  // Follows the finger even when Clamp held the content back, so reversing direction moves it at
  // once.
  lastDragLocal_ = local;
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::Scroll(Vec2 notches) {
  // Layout space has y up: a positive vertical notch moves the content down and reveals what is
  // above.
  Vec2 d(notches.x, -notches.y);
  if (!vertical && horizontal && d.x == 0) d.x = notches.y;  // a plain wheel scrolls sideways lists too
  if (!horizontal) d.x = 0;
  if (!vertical) d.y = 0;
  MoveContent(d * scrollSensitivity);
  Clamp();
}

void ScrollRect::UpdateScroll(float dt) {
  Scrollbar* bars[2] = {horizontalScrollbar, verticalScrollbar};
  // A scrollbar moved by the player or by code since we last wrote it moves the content.
  for (int a = 0; a < 2; ++a)
    if (bars[a] && barSynced_[a] >= 0 && bars[a]->value != barSynced_[a]) SetNormalized(a, bars[a]->value);

  if (!dragging_ && inertia && (velocity_.x != 0 || velocity_.y != 0)) {
    MoveContent(velocity_ * dt);
    // The rate is the share of speed left after one second, so the decay does not depend on frame
    // rate: 0.25 over half a second leaves 0.5.
    velocity_ *= std::pow(math::Clamp01(decelerationRate), dt);
    if (glm::length(velocity_) < 1) velocity_ = Vec2(0, 0);
  } else if (!inertia && !dragging_) {
    velocity_ = Vec2(0, 0);
  }
  Clamp();

  // Measured after all movement; a view or content that cannot be laid out yet leaves barSynced_
  // negative, so the initial value still counts later.
  const Bounds b = Measure();
  for (int a = 0; a < 2; ++a) {
    Scrollbar* bar = bars[a];
    if (!bar || !b.ok) continue;
    const float cs = Axis(b.content.size(), a);
    bar->size = cs > 0 ? math::Clamp01(Axis(b.view.size(), a) / cs) : 1.0f;
    if (barSynced_[a] < 0 && bar->value != 0 && Axis(b.content.size(), a) > Axis(b.view.size(), a)) {
      // A value given to the bar before the first frame (by the scene or a start hook) wins.
      SetNormalized(a, bar->value);
    }
    // Read afresh, since SetNormalized above may have moved the content after b was measured.
    bar->value = math::Clamp01(Normalized(a));
    // Remembering exactly what was written lets the next update tell an outside change from our
    // own.
    barSynced_[a] = bar->value;
  }
}

VARNOK_COMPONENT(ScrollRect, engine::Component) {
  t.Field("content", &ScrollRect::content);
  t.Field("viewport", &ScrollRect::viewport);
  t.Field("horizontal", &ScrollRect::horizontal);
  t.Field("vertical", &ScrollRect::vertical);
  t.Field("movementType", &ScrollRect::movementType);
  t.Field("inertia", &ScrollRect::inertia);
  t.Field("decelerationRate", &ScrollRect::decelerationRate);
  t.Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
  t.Field("horizontalScrollbar", &ScrollRect::horizontalScrollbar);
  t.Field("verticalScrollbar", &ScrollRect::verticalScrollbar);
}

}  // namespace engine::ui
