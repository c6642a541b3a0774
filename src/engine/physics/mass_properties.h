#pragma once
// A compound body's mass properties from its parts: each part takes a share of the mass by its
// volume; the centre of mass and the inertia tensor follow, and the tensor is turned into principal
// axes and moments. Pure, so it can be checked against hand-worked bodies.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <glm/mat3x3.hpp>

#include "engine/core/math.h"

namespace engine {

struct MassPart {
  Vec3 position{0, 0, 0};  // the part's centre in the body's frame
  glm::mat3 rotation{1};   // the part's axes in the body's frame
  float volume = 0;
};

struct MassProperties {
  Vec3 centerOfMass{0, 0, 0};
  glm::mat3 principalAxes{1};  // columns: the axes the inertia below is about
  Vec3 principalInertia{0, 0, 0};
};

// Moments of inertia of part `index` about its own axes when it weighs `mass`.
using PartInertia = std::function<Vec3(size_t index, float mass)>;

// Parts without volume share the mass equally. A given centre of mass or inertia replaces the one
// worked out from the parts (the axes stay the body's own when the inertia is given). A body with
// no parts is a small ball: a tenth of its mass on each axis.
MassProperties ComputeMassProperties(float mass, const std::vector<MassPart>& parts, const PartInertia& partInertia,
                                     std::optional<Vec3> centerOfMass = std::nullopt,
                                     std::optional<Vec3> inertia = std::nullopt);

}  // namespace engine
