/*
 * Drives the menu views: cameras that ease round to face a target, a rig that copies its target's
 * pose, and zoom and orbit by touch. GarageTouchArea turns pointer events into a list of fingers
 * that the zoom and both pivots read; PinchZoom needs exactly two fingers there and the pivots
 * exactly one, so one touch gesture never zooms and turns at once. A finger's motion counts only
 * in the frame it arrived. The pivots take it in their late tick and then let the turn die away
 * over the following frames.
 */
#include "game/cameras/menu_cameras.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "game/session/save_data.h"

namespace math = engine::math;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;

namespace {
constexpr const char* kWheelAxis = "Mouse ScrollWheel";
}

VARNOK_COMPONENT(CamSmoothLookAt, engine::Behaviour) {
  t.Field("damping", &CamSmoothLookAt::damping);
  t.Field("minFov", &CamSmoothLookAt::minFov);
  t.Field("maxFov", &CamSmoothLookAt::maxFov);
  t.Field("fovSensitivity", &CamSmoothLookAt::fovSensitivity);
  t.Field("fovDamping", &CamSmoothLookAt::fovDamping);
  t.Field("moveSpeed", &CamSmoothLookAt::moveSpeed);
  t.Field("moveDamping", &CamSmoothLookAt::moveDamping);
}
VARNOK_COMPONENT(CamSmoothLookAtLevelMenu, CamSmoothLookAt) { t.Field("target", &CamSmoothLookAtLevelMenu::target); }
VARNOK_COMPONENT(CamSmoothLookAtDifficultMenu, CamSmoothLookAt) {
  t.Field("target", &CamSmoothLookAtDifficultMenu::target);
}
VARNOK_COMPONENT(ObjMenuSmoothLookAt, CamSmoothLookAt) {
  t.Field("Targets1", &ObjMenuSmoothLookAt::Targets1);
  t.Field("Targets2", &ObjMenuSmoothLookAt::Targets2);
}
VARNOK_COMPONENT(OrbitCamMoveforTarget, engine::Behaviour) { t.Field("Target", &OrbitCamMoveforTarget::Target); }
VARNOK_COMPONENT(GarageTouchArea, engine::Behaviour) {}
VARNOK_COMPONENT(PinchZoom, engine::Behaviour) {
  t.Field("speed", &PinchZoom::speed);
  t.Field("maxIn", &PinchZoom::maxIn);
  t.Field("maxOut", &PinchZoom::maxOut);
  t.Field("touchArea", &PinchZoom::touchArea);
}
VARNOK_COMPONENT(VertPivot, engine::Behaviour) {
  t.Field("rotationSpeed", &VertPivot::rotationSpeed);
  t.Field("lerpSpeed", &VertPivot::lerpSpeed);
  t.Field("minimumTilt", &VertPivot::minimumTilt);
  t.Field("maximumTilt", &VertPivot::maximumTilt);
  t.Field("fading", &VertPivot::fading);
  t.Field("touchArea", &VertPivot::touchArea);
}
VARNOK_COMPONENT(HoriPivot, engine::Behaviour) {
  t.Field("rotationSpeed", &HoriPivot::rotationSpeed);
  t.Field("lerpSpeed", &HoriPivot::lerpSpeed);
  t.Field("fading", &HoriPivot::fading);
  t.Field("touchArea", &HoriPivot::touchArea);
}

// ---- the smooth look-at family ----

void CamSmoothLookAt::OnStart() {
  m_Pos = transform().position();
  m_Camera = GetComponent<engine::Camera>();
  // The saved value is what OnDisable hands back, so wheel zoom does not outlast this view; m_fov
  // is the goal the wheel moves.
  if (m_Camera) m_fov = m_savedFov = m_Camera->fieldOfView;
  // Adds to the constraints already set, so physics cannot turn the object against the look-at.
  if (auto* body = GetComponent<engine::Rigidbody>())
    body->SetConstraints(body->constraints() | engine::RigidbodyConstraints::FreezeRotation);
  started_ = true;
}

void CamSmoothLookAt::OnEnable() {
  // Starts the position goal from where the object stands now; with the old goal, a camera moved
  // while disabled would glide back.
  m_Pos = transform().position();
  // Looks the camera up itself, since m_Camera is not set until OnStart.
  if (auto* cam = GetComponent<engine::Camera>()) m_fov = cam->fieldOfView;
}

void CamSmoothLookAt::OnDisable() {
  // Before its start there is nothing saved to give back.
  if (started_ && m_Camera) m_Camera->fieldOfView = m_savedFov;
}

void CamSmoothLookAt::OnLateTick() {
  engine::Object* target = CurrentTarget();
  if (!target) return;
  const float dt = engine::Time::deltaTime;
  const auto* targetBody = target->GetComponent<engine::Rigidbody>();
  // A body is aimed at by its centre of mass, anything else by its origin.
  const Vec3 aim = targetBody ? targetBody->worldCenterOfMass() : target->transform().position();

  engine::Transform& t = transform();
  Vec3 flatForward = t.forward();
  flatForward.y = 0;
  // Looking straight up or down leaves no flat direction, and normalising a zero vector would put
  // NaN into m_Pos for good.
  flatForward = glm::length(flatForward) > 1e-6f ? glm::normalize(flatForward) : Vec3(0);
  m_Pos += (t.right() + t.up() + flatForward) * moveSpeed * dt;
  // The clamp keeps a long frame from overshooting: damping 5 over 0.5 s would give a weight of
  // 2.5.
  t.SetPosition(math::Lerp(t.position(), m_Pos, math::Clamp01(moveDamping * dt)));
  const Vec3 look = aim - t.position();
  if (glm::length(look) > 1e-6f) t.SetRotation(math::Slerp(t.rotation(), math::LookRotation(look), dt * damping));

  if (m_Camera) {
    // The wheel moves only the goal, held within the limits; the lens eases after it.
    m_fov = math::Clamp(m_fov - engine::Input::GetAxis(kWheelAxis) * fovSensitivity, minFov, maxFov);
    m_Camera->fieldOfView = math::Lerp(m_Camera->fieldOfView, m_fov, fovDamping * dt);
  }
}

void ObjMenuSmoothLookAt::OnTick() {
  // Only a stored 2 picks Targets2; a missing key reads as 0 and gives Targets1.
  target_ = engine::Prefs::GetInt(SaveKeys::kDifficult, 0) == 2 ? Targets2 : Targets1;
}

// ---- the rig ----

void OrbitCamMoveforTarget::OnStart() { LocalTransform = &transform(); }

void OrbitCamMoveforTarget::OnTick() {
  if (!Target || !LocalTransform) return;
  LocalTransform->SetPosition(Target->transform().position());
  LocalTransform->SetRotation(Target->transform().rotation());
}

// ---- the garage's touch area ----

void GarageTouchArea::OnPointerDown(engine::ui::PointerEventData& e) {
  // One entry per pointer id: a repeated press would otherwise make one finger count as two.
  for (const Finger& f : fingers_)
    if (f.id == e.pointerId) return;
  Finger f;
  f.id = e.pointerId;
  f.position = e.position;
  fingers_.push_back(f);
}

void GarageTouchArea::OnPointerUp(engine::ui::PointerEventData& e) {
  std::erase_if(fingers_, [&](const Finger& f) { return f.id == e.pointerId; });
}

void GarageTouchArea::OnDrag(engine::ui::PointerEventData& e) {
  for (Finger& f : fingers_) {
    // A pointer that was not pressed on this area has no entry, so its drags are ignored.
    if (f.id != e.pointerId) continue;
    // Several moves of one finger within a frame add up to that frame's motion.
    if (f.deltaFrame != engine::Time::frameCount) f.delta = Vec2(0);
    f.delta += e.position - f.position;
    f.position = e.position;
    f.deltaFrame = engine::Time::frameCount;
  }
}

void GarageTouchArea::OnTick() {
  // Held time is counted in ticks, not seconds, and grows whether or not the finger moves.
  for (Finger& f : fingers_) ++f.heldTicks;
}

Vec2 GarageTouchArea::DeltaOf(const Finger& f) const {
  // A finger at rest sends no drag and keeps its old delta; the frame stamp stops that being read
  // again.
  return f.deltaFrame == engine::Time::frameCount ? f.delta : Vec2(0);
}

// ---- zoom ----

void PinchZoom::OnTick() {
  auto* cam = GetComponent<engine::Camera>();
  if (!cam) return;
  const float lo = static_cast<float>(maxIn), hi = static_cast<float>(maxOut);
  const float wheel = engine::Input::GetAxis(kWheelAxis);
  // Each tick with wheel motion steps by `speed`, however far the wheel turned.
  if (wheel < 0) cam->fieldOfView = math::Clamp(cam->fieldOfView + speed, lo, hi);
  else if (wheel > 0) cam->fieldOfView = math::Clamp(cam->fieldOfView - speed, lo, hi);

  if (!touchArea || touchArea->touchCount() != 2) {
    // Forgets the gap, so the next pinch is not measured against where the last one ended.
    lastDistance_ = -1;
    return;
  }
  const auto& fingers = touchArea->fingers();
  const float distance = glm::length(fingers[0].position - fingers[1].position);
  // Unscaled, so finger speed in pixels per second ignores the game's time scale; the floor avoids
  // dividing by zero.
  const float dt = std::max(engine::Time::unscaledDeltaTime, 1e-6f);
  const float speed0 = glm::length(touchArea->DeltaOf(fingers[0])) / dt;
  const float speed1 = glm::length(touchArea->DeltaOf(fingers[1])) / dt;
  // The first tick with two fingers only records the gap to measure from.
  if (lastDistance_ < 0) {
    lastDistance_ = distance;
    return;
  }
  // Fingers apart zoom in. The distance is measured from the last step, so a slow pinch adds up
  // to a step too, while a wobble of a few pixels stays a wobble.
  const float change = distance - lastDistance_;
  if (speed0 >= kMinFingerSpeed && speed1 >= kMinFingerSpeed && std::fabs(change) >= kMinPinchPixels) {
    cam->fieldOfView = math::Clamp(cam->fieldOfView + (change > 0 ? -speed : speed), lo, hi);
    lastDistance_ = distance;
  }
}

// ---- orbit pivots ----

namespace {
// The drag's motion this frame when exactly one finger lies on the area and has been held long
// enough to be a drag rather than a tap.
bool OneFingerDrag(const GarageTouchArea* area, Vec2& motion) {
  if (!area || area->touchCount() != 1) return false;
  const auto& f = area->fingers()[0];
  if (f.heldTicks <= VertPivot::kHeldTicksBeforeDrag) return false;
  motion = area->DeltaOf(f);
  // A resting finger reports no drag, so callers let their speed fade instead of setting it to
  // zero.
  return motion != Vec2(0);
}
}  // namespace

// The tilt is rebuilt from this rotation every frame, so it never accumulates.
void VertPivot::OnStart() { startRotation_ = transform().localRotation(); }

void VertPivot::OnLateTick() {
  const float dt = engine::Time::deltaTime;
  Vec2 motion;
  if (OneFingerDrag(touchArea, motion)) {
    horiSpeed = motion.x * kPixelsToSpeed;
    vertSpeed = -motion.y * kPixelsToSpeed;
  }
  // Two decays per frame: at dt * lerpSpeed = 0.1 a speed of 10 drops to 9, then to about 7.8.
  vertSpeed = math::Lerp(vertSpeed, 0.0f, dt * lerpSpeed) / 1.15f;
  horiSpeed = math::Lerp(horiSpeed, 0.0f, dt * lerpSpeed) / 1.15f;
  // Kept negative and turned about -X below: tilts of 10 to 60 hold rotationY in -60 to -10, which
  // comes out as +10 to +60 about X. minimumTilt must not exceed maximumTilt.
  rotationY = math::Clamp(rotationY + vertSpeed * rotationSpeed * -0.8f, -maximumTilt, -minimumTilt);
  // The tilt is held within its limits; the turn about the vertical lasts only while the drag's
  // speed does (the rig's turn that stays is the parent pivot's).
  transform().SetLocalRotation(startRotation_ * glm::angleAxis(rotationY * math::kDeg2Rad, Vec3(-1, 0, 0)));
  if (horiSpeed != 0) transform().Rotate(Vec3(0, horiSpeed * rotationSpeed, 0), true);
}

void HoriPivot::OnLateTick() {
  Vec2 motion;
  if (OneFingerDrag(touchArea, motion)) speed = motion.x * VertPivot::kPixelsToSpeed;
  lastTouch = engine::Input::touchCount();
  // Fades once per frame, before turning: with fading 2, a speed of 8 turns by 4, 2, 1. It must be
  // above 1 for the spin to die out. Nothing resets the rotation here, so the turn stays.
  speed /= fading;
  if (speed != 0) transform().Rotate(Vec3(0, speed * rotationSpeed, 0), true);
}
