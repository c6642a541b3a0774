#include "engine/core/math.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

namespace engine::math {

double RoundHalfEven(double v, int digits) {
  // Halves that are exact in binary (0.125 -> 12.5 hundredths) go to the even neighbour; values
  // like 0.135, stored a hair above the half, round up, as they do in every such library.
  const double scale = std::pow(10.0, digits);
  return std::nearbyint(v * scale) / scale;
}

float DeltaAngle(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  const Vec3 d = target - current;
  const float len = glm::length(d);
  if (len <= maxDelta || len == 0.0f) return target;
  return current + d / len * maxDelta;
}

Quat FromEuler(const Vec3& deg) {
  const Quat qy = glm::angleAxis(deg.y * kDeg2Rad, Vec3(0, 1, 0));
  const Quat qx = glm::angleAxis(deg.x * kDeg2Rad, Vec3(1, 0, 0));
  const Quat qz = glm::angleAxis(deg.z * kDeg2Rad, Vec3(0, 0, 1));
  return qy * qx * qz;
}

Vec3 ToEuler(const Quat& q) {
  // Inverse of FromEuler (Y * X * Z order).
  const glm::mat4 m = glm::mat4_cast(q);
  float y, x, z;
  glm::extractEulerAngleYXZ(m, y, x, z);
  auto wrap = [](float d) {
    d = std::fmod(d, 360.0f);
    return d < 0 ? d + 360.0f : d;
  };
  return {wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg)};
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }
Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  if (glm::length(forward) < 1e-6f) return Quat(1, 0, 0, 0);
  // glm's quatLookAt looks down -z; our forward is +z.
  return glm::quatLookAtLH(glm::normalize(forward), up);
}

}  // namespace engine::math
