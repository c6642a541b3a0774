#pragma once
// Colliders: the shapes a body or the static world is made of. Colliders on a body's object and on
// its children form one compound body; colliders without a body above them are static geometry.
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Rigidbody;
namespace physics_detail {
struct ColliderState;
}

// Friction and bounciness of a surface. Touching surfaces use the average of both sides.
struct PhysicMaterial {
  float friction = 0.6f;
  float bounciness = 0.0f;
};

class Collider : public Component {
 public:
  ~Collider() override;

  // ---- editor-set ----
  // The physics world takes a changed value over at the next step. The fields are written through
  // setters so that it hears of changes instead of comparing every collider every step.
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool v) { Assign(isTrigger_, v); }
  // Local offset of the shape on its object.
  const Vec3& center() const { return center_; }
  void SetCenter(const Vec3& v) { Assign(center_, v); }
  // Named entry of "materials" in assets/physics.json; empty: friction and bounciness below.
  const std::string& material() const { return material_; }
  void SetMaterial(const std::string& v) { Assign(material_, v); }
  float friction() const { return friction_; }
  void SetFriction(float v) { Assign(friction_, v); }
  float bounciness() const { return bounciness_; }
  void SetBounciness(float v) { Assign(bounciness_, v); }

  // The body this collider moves with (null for static geometry). Valid after the first step or
  // any physics query since it was enabled.
  Rigidbody* attachedRigidbody() const;
  PhysicMaterial sharedMaterial() const;  // resolved material
  // World-space box around the shape as Bullet sees it; zero-size when not in the world.
  void GetBounds(Vec3& min, Vec3& max) const;

  // Changes made through the setters, and of the object's layer, are taken over at the next step
  // by themselves. Meshes and height fields have public data of their own: call this after
  // changing their points, heights or asset from code.
  void MarkShapeChanged();

  physics_detail::ColliderState* state() const { return state_; }

 protected:
  void Enabled() override;
  void Disabled() override;
  void Destroyed() override;

  // Writes a watched field: a new value is announced to the physics world.
  template <class T> void Assign(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Changed();
  }
  void Changed();

 private:
  friend struct physics_detail::ColliderState;
  physics_detail::ColliderState* state_ = nullptr;
  bool isTrigger_ = false;
  Vec3 center_{0, 0, 0};
  std::string material_;
  float friction_ = 0.6f;
  float bounciness_ = 0.0f;
};

class BoxCollider : public Collider {
 public:
  const Vec3& size() const { return size_; }
  void SetSize(const Vec3& v) { Assign(size_, v); }

 private:
  Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float v) { Assign(radius_, v); }

 private:
  float radius_ = 0.5f;
};

// Axis of the capsule in the object's frame.
enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

class CapsuleCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float v) { Assign(radius_, v); }
  // End to end, caps included.
  float height() const { return height_; }
  void SetHeight(float v) { Assign(height_, v); }
  CapsuleDirection direction() const { return direction_; }
  void SetDirection(CapsuleDirection v) { Assign(direction_, v); }

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  CapsuleDirection direction_ = CapsuleDirection::Y;
};

// A mesh as a collider. Convex: the hull of the points, usable on moving bodies. Not convex: an
// exact triangle mesh for static or kinematic geometry (a dynamic body cannot carry one).
// The mesh comes from `vertices` + `triangles`, or from `mesh`: an asset path to a JSON file
// {"vertices": [[x, y, z], ...], "triangles": [i0, i1, i2, ...]}.
class MeshCollider : public Collider {
 public:
  bool convex() const { return convex_; }
  void SetConvex(bool v) { Assign(convex_, v); }
  std::string mesh;
  std::vector<Vec3> vertices;
  std::vector<int> triangles;

 private:
  bool convex_ = false;
};

// A height field: a grid of `columns` x `rows` heights (row-major, x across, z along), scaled to
// cover `size` (x extent, y height of 1.0, z extent), with the object's position at the (0, 0)
// corner of the grid and its lowest possible point. `heights` are 0..1. The heights come from the
// field, or from `heightMap`, read like the terrain renderer reads it: a grey image (PNG, 8 or
// 16 bit), a raw 16-bit little-endian file (columns x rows, or a square when those are 0), or a
// JSON file {"columns": c, "rows": r, "heights": [...]}.
class HeightFieldCollider : public Collider {
 public:
  int columns() const { return columns_; }
  void SetColumns(int v) { Assign(columns_, v); }
  int rows() const { return rows_; }
  void SetRows(int v) { Assign(rows_, v); }
  const Vec3& size() const { return size_; }
  void SetSize(const Vec3& v) { Assign(size_, v); }
  std::vector<float> heights;
  std::string heightMap;

  // Height in world units at a local (x, z) of the field, bilinear between samples; 0 outside.
  // The collision surface is two triangles per cell: the same on the grid lines, a little off
  // inside a cell where the ground bends.
  float SampleHeight(float localX, float localZ) const;

 private:
  int columns_ = 0;
  int rows_ = 0;
  Vec3 size_{100, 10, 100};
};

// The terrain's collider: a height field that, given no data of its own, takes the height map
// and size of the Terrain on its object.
class TerrainCollider : public HeightFieldCollider {};

}  // namespace engine
