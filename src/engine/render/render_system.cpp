/*
 * Tracks the live render components of one world and hands frames to the GL renderer while a
 * context is attached. Activity changes feed four lists of plain pointers, which the camera and
 * sun queries read and the renderer reaches through the system passed to RenderFrame. Without a
 * renderer the lists still work, but nothing is drawn. The Graphics functions find the current
 * world's system and forward to its renderer.
 */
#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/frame_order.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_settings.h"
#include "engine/render/terrain.h"
#include "engine/render/texture.h"

namespace engine {

namespace {
// Ignores components that are not a T. Repeated notices are harmless: a second "live" adds no
// duplicate, and removing something absent does nothing. erase keeps the others in the order they
// became live.
template <class T> void Track(std::vector<T*>& list, Component& c, bool live) {
  T* t = dynamic_cast<T*>(&c);
  if (!t) return;
  auto it = std::find(list.begin(), list.end(), t);
  if (live && it == list.end()) list.push_back(t);
  if (!live && it != list.end()) list.erase(it);
}
}  // namespace

RenderSystem::RenderSystem(World& world) : world_(world) { QualitySettings::EnsureLoaded(); }

RenderSystem::~RenderSystem() { DetachContext(); }

RenderSystem* RenderSystem::Of(const World* world) { return world ? world->GetSystem<RenderSystem>() : nullptr; }

void RenderSystem::ComponentActiveChanged(Component& c, bool live) {
  Track(cameras_, c, live);
  Track(lights_, c, live);
  Track(renderers_, c, live);
  Track(terrains_, c, live);
}

// The lists, the sun and the renderer refer to components by plain pointer, so all of them must
// let go here. The dynamic_casts need the complete object, so this has to be called before the
// component's destructor runs.
void RenderSystem::ComponentDestroyed(Component& c) {
  ComponentActiveChanged(c, false);
  if (RenderSettings::sun == &c) RenderSettings::sun = nullptr;
  if (auto* t = dynamic_cast<Terrain*>(&c); t && gl_) gl_->ForgetTerrain(t);
}

std::vector<Camera*> RenderSystem::SortedCameras() const {
  std::vector<Camera*> out = cameras_;
  // Sorts a copy, leaving cameras_ in live order. Depths 1, 0, 0 come out as the two zeros in live
  // order, then 1.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

// A chosen sun that is not in lights_ is passed over for the automatic choice. The strict
// comparison keeps the earliest light when intensities tie; the result is null without a live
// directional light.
Light* RenderSystem::Sun() const {
  if (RenderSettings::sun && std::find(lights_.begin(), lights_.end(), RenderSettings::sun) != lights_.end())
    return RenderSettings::sun;
  Light* best = nullptr;
  for (Light* l : lights_)
    if (l->type == LightType::Directional && (!best || l->intensity > best->intensity)) best = l;
  return best;
}

bool RenderSystem::AttachContext() {
  if (gl_) return true;
  auto gl = std::make_unique<render::GlRenderer>();
  std::string error;
  if (!gl->Init(error)) {
    Log::Write("Renderer cannot start: " + error);
    return false;
  }
  // Stored after Init has succeeded, so a failed start leaves drawing() false and a later call can
  // try again.
  gl_ = std::move(gl);
  return true;
}

void RenderSystem::DetachContext() { gl_.reset(); }

void RenderSystem::Render() {
  if (world_.headless() || !gl_) return;
  gl_->RenderFrame(*this, stats_);
}

void RenderSystem::EndFrame() {
  if (!gl_) {
    // Nothing on the GPU to free: drop the notices so a long headless run does not pile them up.
    Mesh::TakeReleased();
    Texture::TakeReleased();
  }
}

VARNOK_SYSTEM(RenderSystem, frame_order::kRender);

// ---- Graphics ---------------------------------------------------------------------------------

namespace {
// Null without a current world, a render system or an attached context; both Blit overloads then
// do nothing.
render::GlRenderer* CurrentGl() {
  RenderSystem* rs = RenderSystem::Of(World::Current());
  return rs ? rs->gl() : nullptr;
}
}  // namespace

void Graphics::Blit(Texture* src, RenderTexture* dst) {
  if (auto* gl = CurrentGl()) gl->Blit(src, dst, nullptr);
}

void Graphics::Blit(Texture* src, RenderTexture* dst, Material& material) {
  if (auto* gl = CurrentGl()) gl->Blit(src, dst, &material);
}

const RenderStats& Graphics::lastFrameStats() {
  // Static because a reference is returned; without a render system the caller reads zeros.
  static const RenderStats none;
  RenderSystem* rs = RenderSystem::Of(World::Current());
  return rs ? rs->lastFrameStats() : none;
}

}  // namespace engine
