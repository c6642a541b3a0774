#pragma once
// Rect layout of on-screen elements: anchors in the parent's rectangle, a pivot, a size, and the
// object's own transform for position (x, y of its local position), rotation and scale.
//
// Layout space is the canvas's, in reference units with y up and the origin at the screen's
// centre; screen space is pixels with y down from the top-left corner, like pointer positions.
#include <array>

#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace engine::ui {

class Canvas;
class RectTransform;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: the lower-left corner
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

// p' = ax * p.x + ay * p.y + t
struct Affine2 {
  Vec2 ax{1, 0}, ay{0, 1}, t{0, 0};
  Vec2 Apply(Vec2 p) const { return ax * p.x + ay * p.y + t; }
  Vec2 ApplyVector(Vec2 v) const { return ax * v.x + ay * v.y; }
  Affine2 operator*(const Affine2& inner) const {  // this after inner
    return {ApplyVector(inner.ax), ApplyVector(inner.ay), Apply(inner.t)};
  }
  // False for a collapsed transform (a scale of 0), which nothing can hit.
  bool Inverse(Affine2& out) const;
  // Translation, then the rotation's effect on the screen plane, then scale.
  static Affine2 FromTransform(Vec2 position, const Quat& rotation, Vec2 scale);
};

// Where the anchoredPosition field lives: the object's local position, so code that moves the
// transform and scene files that set the field agree.
struct AnchoredPositionField {
  RectTransform* owner = nullptr;
};

class RectTransform : public Component {
 public:
  RectTransform();

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};

  Vec2 anchoredPosition() const;
  void SetAnchoredPosition(Vec2 p);
  // Fixed size along both axes; with anchors apart this changes sizeDelta accordingly.
  void SetSizeWithCurrentAnchors(Vec2 size);

  // The element's rectangle in its own space (the pivot is the origin), as laid out now.
  Rect rect() const;
  // Local space to canvas space, as laid out now (walks up to the canvas).
  Affine2 localToCanvas() const;
  // The canvas this element is drawn on; nullptr outside any canvas.
  Canvas* canvas() const;
  // Screen corners in pixels: lower-left, upper-left, upper-right, lower-right of the rect.
  std::array<Vec2, 4> GetScreenCorners() const;
  Vec2 screenPosition() const;  // the pivot on the screen
  Vec2 screenCenter() const;    // the rect's centre on the screen
  bool ContainsScreenPoint(Vec2 screen) const;
  // A screen point in the element's own space; false when the element is collapsed.
  bool ScreenToLocal(Vec2 screen, Vec2& local) const;

  AnchoredPositionField anchoredPositionField{this};
};

// How one object sits in its parent's rectangle. Objects without a RectTransform fill their
// parent, offset by their local position, so plain grouping objects need no setup.
struct ElementLayout {
  Rect rect;
  Affine2 toParent;
};
ElementLayout LayoutIn(const Object& object, const RectTransform* rt, const Rect& parentRect);
// Lays the chain from the outermost canvas down to `object` out now: its rectangle, its space to
// canvas space, and the canvas. False when the object is under no canvas.
bool ResolveLayout(const Object& object, Rect& rect, Affine2& toCanvas, Canvas*& canvas);

}  // namespace engine::ui

namespace engine {
template <> struct FieldCodec<ui::AnchoredPositionField> {
  static constexpr FieldKind kind = FieldKind::Vec2;
  static Json Get(const ui::AnchoredPositionField& f);
  static SetError Set(ui::AnchoredPositionField& f, const Json& j, const RefResolver*);
};
}  // namespace engine
