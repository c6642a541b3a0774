#pragma once
// Pointer events on UI elements. A component on an element implements the handlers it needs; the
// UI system delivers each pointer (the mouse, every touch finger) separately, so two fingers on two
// elements work at once. Positions are in screen pixels, y down from the top-left corner.
#include "engine/core/math.h"

namespace engine::ui {

struct PointerEventData {
  int pointerId = 0;         // -1 the mouse, 0.. touch fingers, as the platform numbers them
  Vec2 position{0, 0};       // current screen position
  Vec2 delta{0, 0};          // since the last event of this pointer
  Vec2 pressPosition{0, 0};  // where it went down
  bool used = false;         // a handler marks it used to stop further handling
  void Use() { used = true; }
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};
class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};

}  // namespace engine::ui
