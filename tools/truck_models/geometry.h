#pragma once
// Just enough geometry to build the truck models: a vector type, a triangle list with normals,
// and the shapes the trucks are made of. Everything is built in the game's axes (x right, y up,
// z forward) and written as Wavefront OBJ, which is right-handed: x is mirrored on the way out, as
// the game mirrors it on the way in.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace trucks {

constexpr float kPi = 3.14159265358979f;

struct V {
  float x = 0, y = 0, z = 0;
};
inline V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V operator*(V a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline V operator-(V a) { return {-a.x, -a.y, -a.z}; }
inline float Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Length(V a) { return std::sqrt(Dot(a, a)); }
inline V Normalize(V a) {
  const float l = Length(a);
  return l > 1e-9f ? a * (1.0f / l) : V{0, 1, 0};
}

class MeshData {
 public:
  // One triangle with a normal per corner. `outward` says which side is the outside; the corners
  // are put in the order the game draws as a front face, so no caller has to think about winding.
  void Tri(V a, V b, V c, V na, V nb, V nc, V outward);
  void Tri(V a, V b, V c, V n) { Tri(a, b, c, n, n, n, n); }
  // A flat four-cornered face (corners in order round its edge) facing `n`.
  void Quad(V a, V b, V c, V d, V n);
  // An axis-aligned box.
  void Box(V center, V size);
  // A prism: a convex outline in the (z, y) plane, given in order round its edge, stretched
  // from x0 to x1. Flat faces throughout: this is how the cabs and bonnets get their slopes.
  void PrismX(const std::vector<std::pair<float, float>>& zy, float x0, float x1);
  // A flat disc facing `n` (+x or -x, +z or -z: any axis direction).
  void Disc(V center, V n, float radius, int segments);
  // A closed cylinder along x, smooth round its side.
  void CylinderX(V center, float radius, float length, int segments);
  // A closed cylinder along y.
  void CylinderY(V center, float radius, float length, int segments);
  // A closed cylinder along z.
  void CylinderZ(V center, float radius, float length, int segments);

  size_t triangles() const { return idx_.size() / 3; }
  bool WriteObj(const std::string& path, const std::string& comment) const;

 private:
  uint32_t Vert(V p, V n);
  std::vector<V> pos_, nrm_;
  std::vector<uint32_t> idx_;
};

}  // namespace trucks
