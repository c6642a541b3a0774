#pragma once
// The menu and garage cameras: the smooth look-at family that eases a camera towards where it
// wants to be while it turns to its target and eases its field of view (wheel zoom), the rig that
// rides on a target, the wheel-and-pinch zoom, and the orbit pivots. The garage's touch area
// turns a finger or mouse drag into an orbit and a two-finger pinch into a zoom; a touch that
// began anywhere else (on a button) never reaches it.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/ui/pointer_events.h"

namespace engine {
class Camera;
}

// The family's common part; the three members differ only in how they pick their target.
class CamSmoothLookAt : public engine::Behaviour {
 public:
  float damping = 6;
  float minFov = 10;
  float maxFov = 60;
  float fovSensitivity = 20;
  float fovDamping = 4;
  float moveSpeed = 2;
  float moveDamping = 5;

  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnLateTick() override;

  float wantedFov() const { return m_fov; }
  float savedFov() const { return m_savedFov; }
  engine::Vec3 wantedPosition() const { return m_Pos; }

 protected:
  virtual engine::Object* CurrentTarget() = 0;

 private:
  engine::Vec3 m_Pos{0, 0, 0};
  float m_fov = 60;
  float m_savedFov = 60;
  bool started_ = false;
  engine::Ref<engine::Camera> m_Camera;
};

class CamSmoothLookAtLevelMenu : public CamSmoothLookAt {
 public:
  engine::Ref<engine::Object> target;

 protected:
  engine::Object* CurrentTarget() override { return target; }
};

class CamSmoothLookAtDifficultMenu : public CamSmoothLookAt {
 public:
  engine::Ref<engine::Object> target;

 protected:
  engine::Object* CurrentTarget() override { return target; }
};

// Frames the hard view ("Targets2") while the stored "Difficult" is 2, the easy one otherwise.
class ObjMenuSmoothLookAt : public CamSmoothLookAt {
 public:
  engine::Ref<engine::Object> Targets1;
  engine::Ref<engine::Object> Targets2;

  void OnTick() override;
  engine::Object* target() const { return target_; }

 protected:
  engine::Object* CurrentTarget() override { return target_; }

 private:
  engine::Ref<engine::Object> target_;
};

// The rig rides on its target: its world position and rotation every frame tick.
class OrbitCamMoveforTarget : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> Target;

  void OnStart() override;
  void OnTick() override;

 private:
  engine::Ref<engine::Transform> LocalTransform;
};

// Where fingers and the mouse that went down on the garage's own screen area are. Buttons lie
// on top of it, so a touch that begins on one never arrives here.
class GarageTouchArea : public engine::Behaviour,
                        public engine::ui::IPointerDownHandler,
                        public engine::ui::IPointerUpHandler,
                        public engine::ui::IDragHandler {
 public:
  struct Finger {
    int id = 0;
    engine::Vec2 position{0, 0};
    engine::Vec2 delta{0, 0};  // motion this frame, pixels
    int heldTicks = 0;         // frame ticks since it went down
    int deltaFrame = -1;
  };

  void OnPointerDown(engine::ui::PointerEventData& e) override;
  void OnPointerUp(engine::ui::PointerEventData& e) override;
  void OnDrag(engine::ui::PointerEventData& e) override;
  void OnTick() override;
  void OnDisable() override { fingers_.clear(); }

  int touchCount() const { return static_cast<int>(fingers_.size()); }
  // The finger's motion this frame (zero when it did not move).
  engine::Vec2 DeltaOf(const Finger& f) const;
  const std::vector<Finger>& fingers() const { return fingers_; }

 private:
  std::vector<Finger> fingers_;
};

// Zoom of the camera on the same object: the wheel, and a two-finger pinch on the touch area.
class PinchZoom : public engine::Behaviour {
 public:
  float speed = 1;
  int maxIn = 40;
  int maxOut = 80;
  engine::Ref<GarageTouchArea> touchArea;  // without one the pinch sleeps

  void OnTick() override;

  static constexpr float kMinPinchPixels = 5;  // change of the fingers' distance
  static constexpr float kMinFingerSpeed = 5;  // pixels per second, each finger

 private:
  float lastDistance_ = -1;
};

// The orbit rig's tilt and turn: speeds from a one-finger drag that fade away, the tilt held
// within its limits.
class VertPivot : public engine::Behaviour {
 public:
  float rotationSpeed = 3;
  float lerpSpeed = 2;
  float minimumTilt = -15;
  float maximumTilt = 70;
  float fading = 1.1f;
  engine::Ref<GarageTouchArea> touchArea;  // without one the drag sleeps

  void OnStart() override;
  void OnLateTick() override;

  float rotationY = 0;
  float vertSpeed = 0;
  float horiSpeed = 0;

  // Screen pixels of drag to one unit of speed.
  static constexpr float kPixelsToSpeed = 0.1f;
  static constexpr int kHeldTicksBeforeDrag = 3;

 private:
  engine::Quat startRotation_{1, 0, 0, 0};
};

// The turn-only pivot: a one-finger drag's horizontal motion turns it about the vertical, fading.
class HoriPivot : public engine::Behaviour {
 public:
  float rotationSpeed = 3;
  float lerpSpeed = 2;
  float fading = 1.1f;
  engine::Ref<GarageTouchArea> touchArea;

  void OnLateTick() override;

  float speed = 0;
  int lastTouch = 0;
};
