/*
 * Works out where elements lie by climbing to the outermost canvas and composing each level's
 * layout on the way back down. Nothing is cached, so a query reflects the current anchors and
 * transforms but costs a walk up the parents. Screen queries then add the canvas-to-screen map,
 * and each query has its own fallback for an element under no canvas.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/screen.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

// Writes `out` only on success. `out` must be a different object from this one, since its axes are
// written while this one's are still being read.
bool Affine2::Inverse(Affine2& out) const {
  const float det = ax.x * ay.y - ay.x * ax.y;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
  const float inv = 1.0f / det;
  out.ax = Vec2(ay.y * inv, -ax.y * inv);
  out.ay = Vec2(-ay.x * inv, ax.x * inv);
  // Undoing p' = A p + t gives A⁻¹p' - A⁻¹t. With scale 2 and t = (10, 0), the new t is (-5, 0),
  // so (14, 0) maps back to (2, 0).
  out.t = -(out.ax * t.x + out.ay * t.y);
  return true;
}

Affine2 Affine2::FromTransform(Vec2 position, const Quat& rotation, Vec2 scale) {
  // The screen is an orthographic view down the z axis: a tilt about x or y foreshortens the
  // element, a turn about z rotates it.
  const Vec3 x = rotation * Vec3(scale.x, 0, 0);
  // Dropping z from the rotated axes produces the foreshortening: a 60 degree tilt about y halves
  // the x axis, while scale (2, 1) turned 90 degrees about z gives axes (0, 2) and (-1, 0).
  const Vec3 y = rotation * Vec3(0, scale.y, 0);
  return {Vec2(x.x, x.y), Vec2(y.x, y.y), position};
}

ElementLayout LayoutIn(const Object& object, const RectTransform* rt, const Rect& parent) {
  static const Vec2 kZero(0, 0), kOne(1, 1), kHalf(0.5f, 0.5f);
  const Vec2 aMin = rt ? rt->anchorMin : kZero;
  const Vec2 aMax = rt ? rt->anchorMax : kOne;
  const Vec2 piv = rt ? rt->pivot : kHalf;
  const Vec2 delta = rt ? rt->sizeDelta : kZero;
  const Transform& tf = object.transform();

  const Vec2 minPt = parent.min() + aMin * parent.size();
  const Vec2 maxPt = parent.min() + aMax * parent.size();
  // sizeDelta is added to the span between the anchors. In a parent of 800 by 600 centred on 0,
  // anchors (0, 0) and (1, 0) with sizeDelta (-20, 50) give 780 by 50; a pivot of (0.5, 0) then
  // puts the reference at (0, -300) and the rect's corner at (-390, 0).
  const Vec2 size = (maxPt - minPt) + delta;
  const Vec2 reference = minPt + (maxPt - minPt) * piv;
  const Vec2 position = reference + Vec2(tf.localPosition().x, tf.localPosition().y);

  ElementLayout out;
  out.rect = Rect{-piv.x * size.x, -piv.y * size.y, size.x, size.y};
  out.toParent = Affine2::FromTransform(position, tf.localRotation(), Vec2(tf.localScale().x, tf.localScale().y));
  return out;
}

namespace {
bool Resolve(const Object& o, Rect& rect, Affine2& toCanvas, Canvas*& canvas);
}  // namespace

bool ResolveLayout(const Object& o, Rect& rect, Affine2& toCanvas, Canvas*& canvas) {
  // Resolve sets the canvas only when it reaches the root, so clearing it first makes failure
  // leave nullptr.
  canvas = nullptr;
  return Resolve(o, rect, toCanvas, canvas);
}

namespace {

// Lays the chain from the canvas down to `o` out on demand; O(depth), for queries from code.
bool Resolve(const Object& o, Rect& rect, Affine2& toCanvas, Canvas*& canvas) {
  if (Canvas* c = o.GetComponent<Canvas>()) {
    // The outermost canvas decides; a canvas nested in another is laid out like any element.
    bool nested = false;
    for (const Object* p = o.parent(); p; p = p->parent())
      if (p->GetComponent<Canvas>()) nested = true;
    if (!nested) {
      canvas = c;
      rect = c->rootRect();
      // Canvas space starts here, so the outermost canvas object's own position, rotation and
      // scale do not enter the layout.
      toCanvas = Affine2{};
      return true;
    }
  }
  if (!o.parent()) return false;
  Rect parentRect;
  Affine2 parentToCanvas;
  if (!Resolve(*o.parent(), parentRect, parentToCanvas, canvas)) return false;
  const ElementLayout l = LayoutIn(o, o.GetComponent<RectTransform>(), parentRect);
  rect = l.rect;
  // The right-hand map applies first: element to parent, then parent to canvas.
  toCanvas = parentToCanvas * l.toParent;
  return true;
}

}  // namespace

RectTransform::RectTransform() = default;

Vec2 RectTransform::anchoredPosition() const {
  return Vec2(transform().localPosition().x, transform().localPosition().y);
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
  // Keeps z, which the 2D layout does not use.
  transform().SetLocalPosition(Vec3(p.x, p.y, transform().localPosition().z));
}

void RectTransform::SetSizeWithCurrentAnchors(Vec2 size) {
  Rect parentRect;
  Affine2 ignored;
  Canvas* c = nullptr;
  Vec2 parentSize(0, 0);
  if (object().parent() && Resolve(*object().parent(), parentRect, ignored, c)) parentSize = parentRect.size();
  // Solves LayoutIn's size formula for sizeDelta: width 300 with anchors 0 and 1 in a parent 800
  // wide gives -500. Without a canvas the parent counts as zero-sized, so sizeDelta becomes the
  // size itself.
  sizeDelta = size - (anchorMax - anchorMin) * parentSize;
}

Rect RectTransform::rect() const {
  Rect r;
  Affine2 m;
  Canvas* c = nullptr;
  if (Resolve(object(), r, m, c)) return r;
  // Under no canvas there is no anchor span to add, so sizeDelta alone is the size.
  return Rect{-pivot.x * sizeDelta.x, -pivot.y * sizeDelta.y, sizeDelta.x, sizeDelta.y};
}

Affine2 RectTransform::localToCanvas() const {
  Rect r;
  Affine2 m;
  Canvas* c = nullptr;
  // The result is ignored on purpose: on failure `m` is still the identity.
  Resolve(object(), r, m, c);
  return m;
}

Canvas* RectTransform::canvas() const {
  Rect r;
  Affine2 m;
  Canvas* c = nullptr;
  Resolve(object(), r, m, c);
  return c;
}

std::array<Vec2, 4> RectTransform::GetScreenCorners() const {
  Rect r;
  Affine2 m;
  Canvas* c = nullptr;
  std::array<Vec2, 4> out{};
  // Under no canvas all four corners are (0, 0), the same value a real corner could have; canvas()
  // tells the two apart.
  if (!Resolve(object(), r, m, c)) return out;
  const Affine2 toScreen = c->CanvasToScreen(Screen::width, Screen::height) * m;
  out[0] = toScreen.Apply(Vec2(r.x, r.y));
  out[1] = toScreen.Apply(Vec2(r.x, r.y + r.height));
  out[2] = toScreen.Apply(Vec2(r.x + r.width, r.y + r.height));
  out[3] = toScreen.Apply(Vec2(r.x + r.width, r.y));
  return out;
}

Vec2 RectTransform::screenPosition() const {
  Rect r;
  Affine2 m;
  Canvas* c = nullptr;
  if (!Resolve(object(), r, m, c)) return Vec2(0, 0);
  // The pivot is the origin of the element's own space, hence (0, 0).
  return (c->CanvasToScreen(Screen::width, Screen::height) * m).Apply(Vec2(0, 0));
}

Vec2 RectTransform::screenCenter() const {
  Rect r;
  Affine2 m;
  Canvas* c = nullptr;
  if (!Resolve(object(), r, m, c)) return Vec2(0, 0);
  return (c->CanvasToScreen(Screen::width, Screen::height) * m).Apply(r.center());
}

bool RectTransform::ScreenToLocal(Vec2 screen, Vec2& local) const {
  Rect r;
  Affine2 m;
  Canvas* c = nullptr;
  if (!Resolve(object(), r, m, c)) return false;
  Affine2 inv;
  if (!(c->CanvasToScreen(Screen::width, Screen::height) * m).Inverse(inv)) return false;
  local = inv.Apply(screen);
  return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  Vec2 local;
  // Testing in the element's own space keeps the check exact for rotated elements. A collapsed
  // element, or one under no canvas, contains no point.
  return ScreenToLocal(screen, local) && rect().Contains(local);
}

VARNOK_COMPONENT(RectTransform, engine::Component) {
  t.Field("anchorMin", &RectTransform::anchorMin);
  t.Field("anchorMax", &RectTransform::anchorMax);
  t.Field("pivot", &RectTransform::pivot);
  t.Field("sizeDelta", &RectTransform::sizeDelta);
  t.Field("anchoredPosition", &RectTransform::anchoredPositionField);
}

}  // namespace engine::ui

namespace engine {

Json FieldCodec<ui::AnchoredPositionField>::Get(const ui::AnchoredPositionField& f) {
  return FieldCodec<Vec2>::Get(f.owner->anchoredPosition());
}

SetError FieldCodec<ui::AnchoredPositionField>::Set(ui::AnchoredPositionField& f, const Json& j, const RefResolver* r) {
  Vec2 v;
  // Decoded into a local first, so a bad value leaves the object where it was.
  if (auto e = FieldCodec<Vec2>::Set(v, j, r); !e.empty()) return e;
  f.owner->SetAnchoredPosition(v);
  return {};
}

}  // namespace engine
