#pragma once
// Sliders and scrollbars: a value the player drags along a track, shown by a fill and a handle.
#include <functional>
#include <vector>

#include "engine/ui/selectable.h"

namespace engine::ui {

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  int direction = static_cast<int>(SliderDirection::LeftToRight);
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  float value = 0;  // read freely; write with SetValue so listeners hear of it
  EventList onValueChanged;

  void SetValue(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float n);
  void AddValueListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }

  // Places the fill and the handle for the value (the UI does it every frame).
  void UpdateVisuals();
  void OnPointerDown(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override {}
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override {}
  void OnMove(MoveDirection dir) override;

 private:
  void DragTo(Vec2 screen);
  float Clean(float v) const;
  std::vector<std::function<void(float)>> listeners_;
};

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  Ref<RectTransform> handleRect;
  int direction = static_cast<int>(SliderDirection::BottomToTop);
  float value = 0;        // 0..1
  float size = 0.2f;      // share of the track the handle covers
  int numberOfSteps = 0;  // 0: continuous
  EventList onValueChanged;

  void SetValue(float v);
  void AddValueListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }
  void UpdateVisuals();
  void OnPointerDown(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override {}
  void OnMove(MoveDirection dir) override;

 private:
  void DragTo(Vec2 screen, bool keepGrip);
  float Clean(float v) const;
  std::vector<std::function<void(float)>> listeners_;
  float grip_ = 0;  // where on the handle the pointer took hold, as a share of the track
};

// The track rectangle's screen point as a 0..1 position along a direction.
float PositionAlong(const RectTransform& track, Vec2 screen, SliderDirection dir, bool& ok);

}  // namespace engine::ui
