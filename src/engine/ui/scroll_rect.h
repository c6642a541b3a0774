#pragma once
// A scroll view: content larger than its viewport, dragged by a pointer or the mouse wheel, with
// optional scrollbars that follow it and move it. Normalised positions run 0..1: horizontally
// 0 shows the content's left edge, vertically 0 shows its bottom.
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

class Scrollbar;

class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  enum MovementType { Unrestricted = 0, Clamped = 2 };

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // its own rectangle when not set
  bool horizontal = true;
  bool vertical = true;
  int movementType = Clamped;
  bool inertia = true;
  float decelerationRate = 0.135f;  // share of the speed left after one second
  float scrollSensitivity = 30;     // reference units per wheel notch
  Ref<Scrollbar> horizontalScrollbar;
  Ref<Scrollbar> verticalScrollbar;

  float horizontalNormalizedPosition() const;
  float verticalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float v);
  void SetVerticalNormalizedPosition(float v);
  Vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = Vec2(0, 0); }

  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void Scroll(Vec2 notches);

  // Inertia, clamping and the scrollbars; the UI runs it once a frame before layout.
  void UpdateScroll(float realDeltaSeconds);

 private:
  struct Bounds {
    Rect view, content;  // both in the viewport's space
    bool ok = false;
  };
  Bounds Measure() const;
  const RectTransform* view() const;
  void MoveContent(Vec2 delta);
  void Clamp();
  void SetNormalized(int axis, float v);
  float Normalized(int axis) const;

  bool dragging_ = false;
  Vec2 dragStartLocal_{0, 0};
  Vec2 contentStart_{0, 0};
  Vec2 lastDragLocal_{0, 0};
  Vec2 velocity_{0, 0};
  float barSynced_[2] = {-1, -1};  // the scrollbar values we last wrote
};

}  // namespace engine::ui
