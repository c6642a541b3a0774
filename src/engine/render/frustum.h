#pragma once
// The six planes of a view volume, for culling boxes and spheres before they reach the GPU.
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine::render {

struct Frustum {
  Vec4 planes[6];  // xyz inward normal, w offset: inside when dot(n, p) + w >= 0

  static Frustum From(const Mat4& viewProjection) {
    Frustum f;
    const Mat4& m = viewProjection;
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    f.planes[0] = r3 + r0;
    f.planes[1] = r3 - r0;
    f.planes[2] = r3 + r1;
    f.planes[3] = r3 - r1;
    f.planes[4] = r3 + r2;
    f.planes[5] = r3 - r2;
    for (auto& p : f.planes) p /= std::max(1e-12f, glm::length(Vec3(p)));
    return f;
  }
  bool Visible(const Bounds& b) const {
    const Vec3 c = b.center(), e = b.extents();
    for (const auto& p : planes) {
      const Vec3 n(p);
      if (glm::dot(n, c) + glm::dot(glm::abs(n), e) + p.w < 0) return false;
    }
    return true;
  }
  bool VisibleSphere(const Vec3& c, float r) const {
    for (const auto& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

}  // namespace engine::render
