#pragma once
// What a behaviour learns about a new contact in OnCollisionEnter: who was hit, how hard, where.
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Collider;
class Rigidbody;
class Object;

// One point of contact. `normal` points from the other collider towards this side, so pushing
// this body along it separates the two. `separation` is negative while they overlap.
struct ContactPoint {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 1, 0};
  float separation = 0;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// Delivered once per new pair of touching colliders, to both sides. The struct is only valid
// during the call: copy what you need.
struct Collision {
  // Velocity of the other side relative to this one at the first contact, taken before the
  // solver separated them, so it tells how hard they met.
  Vec3 relativeVelocity{0, 0, 0};
  std::vector<ContactPoint> contacts;
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other collider's body, null for static geometry
  Object* object = nullptr;        // the other body's object, or the other collider's object
  Collider* thisCollider = nullptr;
  Rigidbody* thisRigidbody = nullptr;
};

}  // namespace engine
