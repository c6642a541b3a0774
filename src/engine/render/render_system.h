#pragma once
// The renderer as an engine system: it keeps the live cameras, lights, mesh renderers and
// terrains of its world, and draws them each frame once a window has given it a GL context.
// Headless worlds keep the lists (game code asks for the main camera) and never draw.
#include <memory>
#include <vector>

#include "engine/core/world.h"

namespace engine {

class Camera;
class Light;
class Material;
class MeshRenderer;
class RenderTexture;
class Terrain;
class Texture;

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int instances = 0;
  int cameras = 0;
  int treeMeshes = 0;
  int treeBillboards = 0;
  int shadowCasters = 0;
};

namespace render {
class GlRenderer;
}

class RenderSystem : public System {
 public:
  explicit RenderSystem(World& world);
  ~RenderSystem() override;

  void Render() override;
  void EndFrame() override;
  void ComponentActiveChanged(Component& c, bool live) override;
  void ComponentDestroyed(Component& c) override;

  // Live components, in the order they became live (cameras: see SortedCameras).
  const std::vector<Camera*>& cameras() const { return cameras_; }
  const std::vector<Light*>& lights() const { return lights_; }
  const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
  const std::vector<Terrain*>& terrains() const { return terrains_; }
  // Live cameras by depth (lowest first), ties in the order they became live.
  std::vector<Camera*> SortedCameras() const;
  // RenderSettings::sun when set and live, else the brightest live directional light.
  Light* Sun() const;

  // The window hands over its GL context (current on this thread) and takes it back.
  bool AttachContext();
  void DetachContext();
  bool drawing() const { return gl_ != nullptr; }
  render::GlRenderer* gl() const { return gl_.get(); }
  const RenderStats& lastFrameStats() const { return stats_; }

  static RenderSystem* Of(const World* world);

 private:
  World& world_;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<MeshRenderer*> renderers_;
  std::vector<Terrain*> terrains_;
  std::unique_ptr<render::GlRenderer> gl_;
  RenderStats stats_;
};

// Drawing calls image effects make from OnRenderImage.
class Graphics {
 public:
  // Copies src into dst.
  static void Blit(Texture* src, RenderTexture* dst);
  // Draws src through the material into dst: src is the material's "_MainTex" for the draw.
  static void Blit(Texture* src, RenderTexture* dst, Material& material);
  static const RenderStats& lastFrameStats();
};

}  // namespace engine
