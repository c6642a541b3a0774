#pragma once
// The on-screen steering wheels. SteeringWheelControl is the wheel of the wheel control scheme:
// wound like a real multi-turn wheel up to `maxAngle` either way, it writes its value into
// GameSystem's touch steering channel every physics step and turns back to the centre at a
// constant speed when let go. SteerByWheel is a simpler wheel driven by frame ticks that only
// turns its own picture and offers its value.
#include "engine/core/behaviour.h"
#include "engine/ui/pointer_events.h"

namespace engine::ui {
class Image;
class CanvasGroup;
class RectTransform;
class Graphic;
}  // namespace engine::ui

namespace steering {
// Unsigned angle in degrees between "up on the screen" and `point` - `center`: 0 straight above
// the centre, 180 straight below, the same on both sides; 0 at the centre itself. Points are
// screen pixels with y growing downwards.
float TouchAngle(engine::Vec2 point, engine::Vec2 center);

// How both wheels turn under a finger: the finger's sweep from `fromAngle` to `toAngle` (touch
// angles around `center`) turns the wheel, clockwise steering right on either side of the centre,
// and the result stays within +-maxAngle. A finger within `deadZone` pixels of the centre turns
// nothing: there the touch angle swings wildly for the smallest movement.
float Turn(float wheelAngle, engine::Vec2 touch, engine::Vec2 center, float fromAngle, float toAngle, float deadZone,
           float maxAngle);
}  // namespace steering

class SteeringWheelControl : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Image> steeringWheel;
  float maxAngle = 500;
  float wheelFreeSpeed = 10;       // degrees per physics step
  float centerDeadZoneRadius = 5;  // screen pixels
  float defaultAlpha = 0.5f;
  float activeAlpha = 1;
  bool Interactable = true;

  float wheelAngle = 0;  // degrees, positive clockwise (steering right)
  float wheelTempAngle = 0;
  float wheelNewAngle = 0;
  bool isHold = false;
  engine::Vec2 wheelCenter{0, 0};
  engine::Vec2 touchPos{0, 0};

  // The wheel's value, -1..1 in hundredths (halves to the even hundredth).
  float GetInput() const;
  int GetAngle() const;
  bool isPressed() const { return isHold; }
  void SetupListeners();

  void OnPointerDown(engine::ui::PointerEventData& e);
  void OnDrag(engine::ui::PointerEventData& e);
  void OnEndDrag(engine::ui::PointerEventData& e);

  void OnStart() override;
  void OnPhysicsStep() override;

 private:
  void SetAlpha(float a);
  void ShowRotation();
  engine::Ref<engine::ui::RectTransform> rect_;
  engine::Ref<engine::ui::CanvasGroup> group_;
};

class SteerByWheel : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Graphic> UI_Element;
  float maximumSteeringAngle = 200;
  float wheelReleasedSpeed = 200;   // degrees per second
  float centerDeadZoneRadius = 20;  // screen pixels; fixed for this wheel, not set by scenes

  float wheelAngle = 0;
  float wheelPrevAngle = 0;
  bool wheelBeingHeld = false;
  engine::Vec2 centerPoint{0, 0};

  float GetClampedValue() const { return maximumSteeringAngle != 0 ? wheelAngle / maximumSteeringAngle : 0.0f; }
  float GetAngle() const { return wheelAngle; }
  void InitEventsSystem();
  void UpdateRect();
  void PressEvent(engine::ui::PointerEventData& e);
  void DragEvent(engine::ui::PointerEventData& e);
  void ReleaseEvent(engine::ui::PointerEventData& e);

  void OnStart() override;
  void OnTick() override;

 private:
  engine::Ref<engine::ui::RectTransform> rectT_;
};
