#pragma once
// Triangle meshes: the built-in shapes (box, cylinder, sphere, plane, capsule, quad), meshes read
// from OBJ files under assets/, and the axis-aligned bounds the renderer culls with.
//
// Winding: seen from outside, a front face's corners run counter-clockwise on screen. In the
// engine's axes (x right, y up, z forward) that means cross(b - a, c - a) points into the surface.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  void Encapsulate(const Vec3& p);
  // The box around these bounds after `m` (a box that holds the turned box, not a tight fit).
  Bounds Transformed(const Mat4& m) const;
};

class Mesh {
 public:
  Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  ~Mesh();

  std::string name;
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  std::vector<uint32_t> indices;

  // Identity for the GPU cache; a copy is a new mesh.
  uint64_t id() const { return id_; }
  // Bumped by MarkChanged so the renderer uploads the new data.
  uint64_t version() const { return version_; }
  void MarkChanged();
  void RecalculateNormals();
  void RecalculateBounds();
  const Bounds& bounds() const { return bounds_; }
  size_t triangleCount() const { return indices.size() / 3; }

  // Meshes destroyed since the last call; the renderer frees their buffers.
  static std::vector<uint64_t> TakeReleased();

 private:
  uint64_t id_;
  uint64_t version_ = 1;
  Bounds bounds_;
};

namespace meshes {

// Sizes follow the usual unit shapes: box 1 m, sphere 1 m across, cylinder and capsule 2 m tall
// and 1 m across, plane 10 m square. All are centred on the origin except the plane (y = 0).
Mesh Box(const Vec3& size = Vec3(1, 1, 1));
Mesh Plane(const Vec2& size = Vec2(10, 10), int segments = 10);
Mesh Quad(const Vec2& size = Vec2(1, 1));  // faces -z (towards a camera looking along +z)
Mesh Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
Mesh Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
Mesh Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int rings = 8);

// Wavefront OBJ (v, vn, vt, f with polygons fanned into triangles, negative indices allowed).
// OBJ files are right-handed, so x is mirrored on the way in. False with `error` on bad input.
bool ParseObj(std::string_view text, Mesh& out, std::string& error);

// "box", "cube", "plane", "quad", "sphere", "cylinder", "cylinder_smooth" (96 sides instead of
// 24), "capsule", or a file under assets/ ("meshes/truck.obj"). Shared and cached; nullptr with a
// log line when it cannot be had.
std::shared_ptr<const Mesh> Get(std::string_view name);
void ClearCache();

}  // namespace meshes
}  // namespace engine
