/*
 * Works out a body's centre of mass, principal axes and principal inertia from its parts. Mass is
 * shared out by volume, the centre is the weighted mean of the part positions, and the parts'
 * tensors are summed about it and diagonalized. A centre or inertia given by the caller replaces
 * the computed one.
 */
#include "engine/physics/mass_properties.h"

#include <LinearMath/btMatrix3x3.h>

namespace engine {

namespace {

btMatrix3x3 ToBt(const glm::mat3& m) {
  // glm is column-major: m[column][row].
  return btMatrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

// Bullet indexes by row first and glm by column first, hence the swapped indices.
glm::mat3 FromBt(const btMatrix3x3& m) {
  glm::mat3 out;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) out[col][row] = m[row][col];
  return out;
}

}  // namespace

MassProperties ComputeMassProperties(float mass, const std::vector<MassPart>& parts, const PartInertia& partInertia,
                                     std::optional<Vec3> centerOfMass, std::optional<Vec3> inertia) {
  float totalVolume = 0;
  for (const MassPart& p : parts) totalVolume += p.volume;
  // Volumes 1 and 3 with mass 8 get 2 and 6. If all volumes are zero, the parts share equally.
  // With no parts it is never called, so there is no division by zero.
  auto share = [&](const MassPart& p) {
    return totalVolume > 0 ? p.volume / totalVolume : 1.0f / static_cast<float>(parts.size());
  };
  btVector3 com(0, 0, 0);
  if (centerOfMass) {
    com = btVector3(centerOfMass->x, centerOfMass->y, centerOfMass->z);
  } else {
    for (const MassPart& p : parts) com += btVector3(p.position.x, p.position.y, p.position.z) * share(p);
  }
  // Each part's own tensor turned into the body's axes, moved to the centre of mass (parallel axes).
  btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (size_t i = 0; i < parts.size(); ++i) {
    const MassPart& p = parts[i];
    const float mi = mass * share(p);
    const Vec3 li = partInertia(i, mi);
    const btMatrix3x3 r = ToBt(p.rotation);
    btMatrix3x3 diag(li.x, 0, 0, 0, li.y, 0, 0, 0, li.z);
    btMatrix3x3 rotated = r * diag * r.transpose();
    const btVector3 d = btVector3(p.position.x, p.position.y, p.position.z) - com;
    const float dd = d.dot(d);
    // Parallel-axis term per unit mass. For d = (2, 0, 0) and a part mass of 3 it adds 0, 12 and
    // 12 on the diagonal.
    btMatrix3x3 shift(dd - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), dd - d.y() * d.y(),
                      -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(), dd - d.z() * d.z());
    for (int row = 0; row < 3; ++row) tensor[row] += rotated[row] + shift[row] * mi;
  }
  btMatrix3x3 principalAxes = btMatrix3x3::getIdentity();
  // Fallback when there are neither parts nor a given inertia: mass 10 gives 1 on each axis, so
  // the inertia is not zero for a positive mass.
  btVector3 principal(mass * 0.1f, mass * 0.1f, mass * 0.1f);
  // A given inertia is taken along the body's own axes: `principalAxes` stays identity and the
  // summed tensor is unused.
  if (inertia) {
    principal = btVector3(inertia->x, inertia->y, inertia->z);
  } else if (!parts.empty()) {
    // Rotates the tensor in place until it is near diagonal, in at most 32 steps, and leaves the
    // rotation in `principalAxes`. The diagonal may only be read afterwards.
    tensor.diagonalize(principalAxes, 1e-6f, 32);
    principal = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
  }
  MassProperties out;
  out.centerOfMass = Vec3(com.x(), com.y(), com.z());
  out.principalAxes = FromBt(principalAxes);
  out.principalInertia = Vec3(principal.x(), principal.y(), principal.z());
  return out;
}

}  // namespace engine
