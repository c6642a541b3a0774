/*
 * Turns the mesh name and material description into shared objects on first use and caches them in
 * the renderer. The accessors go through Resolve, which fills only empty slots; Refresh empties
 * them so that the fields are read again.
 */
#include "engine/render/mesh_renderer.h"

#include <unordered_map>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

namespace {
// Materials by their description, so equal descriptions share one material (and one draw).
std::unordered_map<std::string, std::shared_ptr<Material>>& SharedMaterials() {
  static std::unordered_map<std::string, std::shared_ptr<Material>> cache;
  return cache;
}
}  // namespace

void MeshRenderer::Resolve() const {
  if (resolved_) return;
  // Set before loading, so a mesh that cannot be had is not requested again on each call, only
  // after Refresh.
  resolved_ = true;
  if (!mesh_) mesh_ = meshes::Get(mesh);
  if (!material_) {
    const std::string key = material.dump();
    auto& cache = SharedMaterials();
    if (auto it = cache.find(key); it != cache.end()) {
      material_ = it->second;
    } else {
      auto m = std::make_shared<Material>("Standard");
      std::string error;
      if (!m->ReadJson(material, error)) {
        Log::Write("MeshRenderer on " + object().Path() + ": bad material (" + error + "); drawing it plain");
        m = std::make_shared<Material>("Standard");
      }
      // The plain fallback is cached under the bad description as well, so the problem is logged
      // once and not for every renderer that uses it.
      cache[key] = m;
      material_ = m;
    }
  }
}

std::shared_ptr<const Mesh> MeshRenderer::sharedMesh() const {
  Resolve();
  return mesh_;
}
// May be called before Resolve, which keeps a mesh it finds here; Refresh drops it and returns to
// the named one.
void MeshRenderer::SetMesh(std::shared_ptr<const Mesh> m) { mesh_ = std::move(m); }
std::shared_ptr<Material> MeshRenderer::sharedMaterial() const {
  Resolve();
  return material_;
}
void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  // Resolving first marks the renderer as done, so no later call replaces m with the described
  // material.
  Resolve();
  material_ = std::move(m);
  ownMaterial_ = false;
}
Material& MeshRenderer::instanceMaterial() {
  Resolve();
  if (!ownMaterial_) {
    // The copy has its own id. The returned reference can dangle after Refresh or
    // SetSharedMaterial, which release this renderer's hold on it.
    material_ = std::make_shared<Material>(*material_);
    ownMaterial_ = true;
  }
  return *material_;
}

Bounds MeshRenderer::worldBounds() const {
  auto m = sharedMesh();
  const Transform& t = const_cast<MeshRenderer*>(this)->transform();
  if (!m) {
    const Vec3 p = t.position();
    return {p, p};
  }
  return m->bounds().Transformed(t.localToWorld());
}

void MeshRenderer::Refresh() {
  resolved_ = false;
  mesh_.reset();
  material_.reset();
  ownMaterial_ = false;
}

VARNOK_COMPONENT(MeshRenderer, engine::Component) {
  t.Field("mesh", &MeshRenderer::mesh);
  t.Field("material", &MeshRenderer::material, &Material::CheckJson);
  t.Field("castShadows", &MeshRenderer::castShadows);
  t.Field("receiveShadows", &MeshRenderer::receiveShadows);
}

}  // namespace engine
