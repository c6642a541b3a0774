/*
 * Turns finger movement over a wheel picture into a signed wheel angle that springs back to zero
 * when let go. Both components measure the finger with TouchAngle and add its sweep with Turn, but
 * at different moments. SteeringWheelControl's pointer handlers only record the finger and the
 * hold flag, and its physics step does the turning, publishing and drawing. SteerByWheel turns
 * inside the drag event, and its tick only recentres and draws. Each needs its centre, taken in
 * OnStart, before an angle means anything.
 */
#include "game/vehicle/steering_wheel.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_dispatcher.h"
#include "engine/ui/rect_transform.h"
#include "game/session/game_system.h"

using engine::Vec2;
using engine::ui::PointerEventData;

VARNOK_COMPONENT(SteeringWheelControl, engine::Behaviour) {
  t.Field("steeringWheel", &SteeringWheelControl::steeringWheel);
  t.Field("maxAngle", &SteeringWheelControl::maxAngle);
  t.Field("wheelFreeSpeed", &SteeringWheelControl::wheelFreeSpeed);
  t.Field("centerDeadZoneRadius", &SteeringWheelControl::centerDeadZoneRadius);
  t.Field("defaultAlpha", &SteeringWheelControl::defaultAlpha);
  t.Field("activeAlpha", &SteeringWheelControl::activeAlpha);
  t.Field("Interactable", &SteeringWheelControl::Interactable);
  t.Handler("SetupListeners", &SteeringWheelControl::SetupListeners);
}

VARNOK_COMPONENT(SteerByWheel, engine::Behaviour) {
  t.Field("UI_Element", &SteerByWheel::UI_Element);
  t.Field("maximumSteeringAngle", &SteerByWheel::maximumSteeringAngle);
  t.Field("wheelReleasedSpeed", &SteerByWheel::wheelReleasedSpeed);
  t.Handler("InitEventsSystem", &SteerByWheel::InitEventsSystem);
  t.Handler("UpdateRect", &SteerByWheel::UpdateRect);
}

namespace steering {
// The angle is the arccosine of the normalised dot product with up. An offset of (10, 0) gives a
// dot of 0 and so 90 degrees, and so does (-10, 0); Turn tells the two sides apart.
float TouchAngle(Vec2 point, Vec2 center) {
  const Vec2 up(0, -1);  // screen y grows downwards
  const Vec2 d = point - center;
  const double denom = glm::length(up) * glm::length(d);
  // At the centre the offset has no direction, and dividing by its zero length would give NaN.
  if (denom < 1e-15) return 0;
  // Rounding can push the quotient just past 1, where acos returns NaN.
  const double c = std::clamp(static_cast<double>(glm::dot(up, d)) / denom, -1.0, 1.0);
  return static_cast<float>(std::acos(c) * 57.29578);
}

float Turn(float wheelAngle, Vec2 touch, Vec2 center, float fromAngle, float toAngle, float deadZone, float maxAngle) {
  // This exit skips the clamp below, so a caller whose limit can change has to clamp the result
  // itself.
  if (glm::length(touch - center) <= deadZone) return wheelAngle;
  // The touch angle grows clockwise on the right half and anticlockwise on the left, so the two
  // signs make every clockwise movement steer right wherever the finger is.
  const float delta = toAngle - fromAngle;
  // Right of the centre, 80 to 90 degrees adds 10. On the left a clockwise move goes up, say 90 to
  // 80, and the negated -10 adds 10 as well.
  wheelAngle += touch.x > center.x ? delta : -delta;
  return engine::math::Clamp(wheelAngle, -maxAngle, maxAngle);
}
}  // namespace steering

// ---- SteeringWheelControl ---------------------------------------------------------------------

float SteeringWheelControl::GetInput() const {
  if (maxAngle == 0) return 0;
  // With maxAngle 500, an angle of 123.4 gives 24.68, rounds to 25 and returns 0.25. An angle of
  // 62.5 gives 12.5, which rounds to the even 12 and returns 0.12.
  return static_cast<float>(engine::math::RoundHalfEven(wheelAngle / maxAngle * 100.0f) / 100.0);
}

// Floor rounds towards minus infinity, so -0.5 gives -1 where a bare cast would give 0.
int SteeringWheelControl::GetAngle() const { return static_cast<int>(std::floor(wheelAngle)); }

void SteeringWheelControl::OnStart() {
  if (!steeringWheel) {
    engine::Log::Write("SteeringWheelControl on " + object().name() + ": no wheel image; the wheel cannot be turned");
    return;
  }
  rect_ = steeringWheel->GetComponent<engine::ui::RectTransform>();
  group_ = steeringWheel->GetComponent<engine::ui::CanvasGroup>();
  // Taken once: the wheel must stay where it is on the screen.
  if (rect_) wheelCenter = rect_->screenPosition();
  // Has no effect before group_ is looked up above, and none at all on a wheel without a
  // CanvasGroup.
  SetAlpha(defaultAlpha);
  SetupListeners();
}

void SteeringWheelControl::SetAlpha(float a) {
  if (group_) group_->alpha = a;
}

void SteeringWheelControl::ShowRotation() {
  // wheelAngle grows clockwise while the z rotation runs the other way, hence the minus.
  if (steeringWheel) steeringWheel->transform().SetEulerAngles(engine::Vec3(0, 0, -wheelAngle));
}

void SteeringWheelControl::SetupListeners() {
  using engine::ui::PointerEventDispatcher;
  using engine::ui::PointerEventKind;
  // The dispatcher has to be on the image already; SteerByWheel adds a missing one itself.
  auto* dispatcher = steeringWheel ? steeringWheel->GetComponent<PointerEventDispatcher>() : nullptr;
  if (!dispatcher) {
    engine::Log::Write("SteeringWheelControl on " + object().name() +
                       ": the wheel image has no pointer event dispatcher; the wheel cannot be turned");
    return;
  }
  dispatcher->RemoveListenersOf(this);  // called twice, it still listens once
  dispatcher->AddListener(
      PointerEventKind::PointerDown, [this](PointerEventData& e) { OnPointerDown(e); }, this);
  dispatcher->AddListener(
      PointerEventKind::Drag, [this](PointerEventData& e) { OnDrag(e); }, this);
  dispatcher->AddListener(
      PointerEventKind::EndDrag, [this](PointerEventData& e) { OnEndDrag(e); }, this);
}

void SteeringWheelControl::OnPointerDown(PointerEventData& e) {
  isHold = true;
  touchPos = e.position;
  // Starting the sweep at the press point keeps the wheel from jumping to the finger. wheelAngle
  // is left alone, so a wheel caught while turning back carries on from where it is.
  wheelTempAngle = steering::TouchAngle(touchPos, wheelCenter);
  e.Use();
}

// Only the position is stored. If several drags arrive between two physics steps, the step sees
// the last one and turns by the whole sweep since the previous step.
void SteeringWheelControl::OnDrag(PointerEventData& e) {
  touchPos = e.position;
  e.Use();
}

void SteeringWheelControl::OnEndDrag(PointerEventData& e) {
  isHold = false;
  e.Use();
}

void SteeringWheelControl::OnPhysicsStep() {
  // The channel gets the angle as it stood before this step: it lags the wheel by one step.
  GameSystem::TouchSteerGS = GetInput();
  if (!isHold) {
    SetAlpha(defaultAlpha);
    if (!engine::math::Approximately(wheelAngle, 0)) {
      // Without this snap the last step would overshoot and the wheel would swing about the
      // centre. At 10 degrees a step, 25 goes to 15, then 5, then 0.
      if (std::fabs(wheelFreeSpeed) > std::fabs(wheelAngle)) {
        wheelAngle = 0;
        return;  // the picture shows the centred wheel from the next step
      }
      wheelAngle += wheelAngle > 0 ? -wheelFreeSpeed : wheelFreeSpeed;
    }
  } else if (Interactable) {
    // While held with Interactable off, neither branch runs: the wheel keeps its angle and alpha
    // and does not turn back.
    SetAlpha(activeAlpha);
    wheelNewAngle = steering::TouchAngle(touchPos, wheelCenter);
    wheelAngle = steering::Turn(wheelAngle, touchPos, wheelCenter, wheelTempAngle, wheelNewAngle, centerDeadZoneRadius,
                                maxAngle);
    // Followed inside the dead zone too, so leaving it does not jump by the angle swept there.
    wheelTempAngle = wheelNewAngle;
  }
  ShowRotation();
}

// ---- SteerByWheel -----------------------------------------------------------------------------

void SteerByWheel::OnStart() {
  if (!UI_Element) {
    engine::Log::Write("SteerByWheel on " + object().name() + ": no wheel graphic; the wheel cannot be turned");
    return;
  }
  // Must come before UpdateRect, which does nothing without the rect.
  rectT_ = UI_Element->GetComponent<engine::ui::RectTransform>();
  InitEventsSystem();
  UpdateRect();
}

void SteerByWheel::InitEventsSystem() {
  using engine::ui::PointerEventDispatcher;
  using engine::ui::PointerEventKind;
  if (!UI_Element) return;
  auto* dispatcher = UI_Element->GetComponent<PointerEventDispatcher>();
  if (!dispatcher) dispatcher = UI_Element->object().AddComponent<PointerEventDispatcher>();
  dispatcher->RemoveListenersOf(this);
  dispatcher->AddListener(
      PointerEventKind::PointerDown, [this](PointerEventData& e) { PressEvent(e); }, this);
  dispatcher->AddListener(
      PointerEventKind::Drag, [this](PointerEventData& e) { DragEvent(e); }, this);
  dispatcher->AddListener(
      PointerEventKind::PointerUp, [this](PointerEventData& e) { ReleaseEvent(e); }, this);
}

// The midpoint of two opposite corners is the centre: (100, 100) and (300, 300) give (200, 200).
// It is a snapshot, so it has to be taken again if the wheel moves or changes size on the screen.
void SteerByWheel::UpdateRect() {
  if (!rectT_) return;
  const auto corners = rectT_->GetScreenCorners();
  centerPoint = (corners[0] + corners[2]) * 0.5f;
}

void SteerByWheel::PressEvent(PointerEventData& e) {
  wheelBeingHeld = true;
  wheelPrevAngle = steering::TouchAngle(e.position, centerPoint);
}

void SteerByWheel::DragEvent(PointerEventData& e) {
  const float now = steering::TouchAngle(e.position, centerPoint);
  wheelAngle = steering::Turn(wheelAngle, e.position, centerPoint, wheelPrevAngle, now, centerDeadZoneRadius,
                              maximumSteeringAngle);
  // Limited inside the dead zone too, so a limit lowered while held takes effect at once.
  wheelAngle = engine::math::Clamp(wheelAngle, -maximumSteeringAngle, maximumSteeringAngle);
  // Stored last, after Turn has used the old value; otherwise the next drag would count this sweep
  // again.
  wheelPrevAngle = now;
}

void SteerByWheel::ReleaseEvent(PointerEventData& e) {
  // Applies the movement up to the release point before the hold ends and OnTick starts turning
  // the wheel back.
  DragEvent(e);
  wheelBeingHeld = false;
}

void SteerByWheel::OnTick() {
  if (!wheelBeingHeld && !engine::math::Approximately(wheelAngle, 0)) {
    // Scaled by frame time, so the return takes equally long at any frame rate: 200 degrees per
    // second over a 0.02 s frame is 4 degrees. With 3 degrees left, that step would pass the
    // centre, so the angle becomes 0.
    const float step = wheelReleasedSpeed * engine::Time::deltaTime;
    if (std::fabs(step) > std::fabs(wheelAngle)) wheelAngle = 0;
    else wheelAngle += wheelAngle > 0 ? -step : step;
  }
  // Drawn every tick, held or not, because DragEvent changes the angle without touching the
  // picture.
  if (UI_Element) UI_Element->transform().SetLocalRotation(engine::math::FromEuler(engine::Vec3(0, 0, -wheelAngle)));
}
