#pragma once
// The OpenGL 3.3 side of the renderer: GPU copies of meshes and textures, shader variants, the
// shadow map, and the passes of one frame. Lives only while a window's context is current.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/image_io.h"
#include "engine/render/render_system.h"

namespace engine {
class Behaviour;
class Mesh;
class Texture2D;
}  // namespace engine

namespace engine::render {

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  bool Init(std::string& error);
  void SetDrawableSize(int width, int height) {
    drawableWidth_ = width;
    drawableHeight_ = height;
  }
  void RenderFrame(RenderSystem& system, RenderStats& stats);
  void Blit(Texture* src, RenderTexture* dst, Material* material);
  // The window's back buffer as RGBA rows, top to bottom.
  bool ReadBackbuffer(Image& out);
  void ForgetTerrain(const Terrain* terrain);
  // GL name of a texture for the interface layer (0 when it cannot be made).
  unsigned TextureHandle(Texture* texture);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int drawableWidth_ = 1;
  int drawableHeight_ = 1;
};

}  // namespace engine::render
