#pragma once
// Draws a mesh with a material at its object's transform. Renderers that share mesh and material
// are drawn together in one instanced call, so a yard of identical crates costs about one crate.
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace engine {

class Material;
class Mesh;
struct Bounds;

class MeshRenderer : public Component {
 public:
  // A built-in shape ("box", "cylinder", "sphere", "plane", "capsule", "quad") or an OBJ file
  // under assets/ ("meshes/truck.obj").
  std::string mesh = "box";
  // Material description (Material::ReadJson). Renderers with equal descriptions share one
  // material, which is what lets them be drawn together.
  Json material = Json::object();
  bool castShadows = true;
  bool receiveShadows = true;

  std::shared_ptr<const Mesh> sharedMesh() const;
  void SetMesh(std::shared_ptr<const Mesh> m);
  // The material shared with every renderer of the same description.
  std::shared_ptr<Material> sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own copy, made on first call: changing it touches no other renderer.
  Material& instanceMaterial();

  // World-space bounds of the mesh; empty bounds at the object's position without a mesh.
  Bounds worldBounds() const;

  // Drops cached mesh and material so the fields are read again (after code changes them).
  void Refresh();

 private:
  void Resolve() const;
  mutable bool resolved_ = false;
  mutable std::shared_ptr<const Mesh> mesh_;
  mutable std::shared_ptr<Material> material_;
  bool ownMaterial_ = false;
};

}  // namespace engine
