#pragma once
// The two chase cameras of a level. Both run in the late tick, after the truck has moved, and follow
// the truck where it is drawn this frame, so an interpolated truck does not judder in view. Both
// keep a clear line to the truck: ground, rocks, trunks and tree crowns pull them in.
#include "engine/core/behaviour.h"

// Trails behind the direction the truck is actually moving (also when it slides or reverses), and
// keeps its heading while the truck stands or creeps.
class CamSmoothFollow : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> target;
  float distance = 10;
  float height = 5;
  float targetHeightRatio = 0.5f;
  float heightDamping = 2;
  float rotationDamping = 3;
  bool followVelocity = true;
  float velocityDamping = 5;

  engine::Vec3 lastPos{0, 0, 0};
  engine::Vec3 currentVelocity{0, 0, 0};
  float wantedRotationAngle = 0;
  bool reset = true;

  void OnLateTick() override;

 private:
  float followHeight_ = 0;
  float seen_ = -1;  // how far out the camera stood last frame, once it has stood anywhere
};

// Trails behind the truck's heading.
class SmoothFollowCS : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> target;
  float distance = 10;
  float height = 5;
  float heightDamping = 2;
  float rotationDamping = 3;

  void OnLateTick() override;

 private:
  float followHeight_ = 0;
  float seen_ = -1;
};
