#pragma once
// What the renderer's parts share: the GPU-side records, the pass state and the renderer's private
// state with the steps of a frame. Only the renderer's own files include it.
#include "engine/render/gl_api.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/frustum.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_settings.h"
#include "engine/render/terrain.h"
#include "engine/render/texture.h"
#include "engine/render/tree_lod.h"

namespace engine::render {

struct InstanceData {
  float m[16];
  float p[4];
};
static_assert(sizeof(InstanceData) == 80);

constexpr int kShadowUnit = 15;
constexpr int kMaxLocalLights = 4;
// Materials at or above this render queue are blended and drawn after the opaque ones, far to near,
// and throw no shadow.
constexpr int kTransparentQueue = 2500;

inline bool ValidShaderName(std::string_view n) {
  if (n.empty() || n.size() > 64) return false;
  for (char ch : n)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) return false;
  return true;
}

inline uint64_t Fnv(uint64_t h, std::string_view s) {
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return (h ^ 0xff) * 1099511628211ull;
}

inline void CopyMat(float* dst, const Mat4& m) { std::memcpy(dst, glm::value_ptr(m), sizeof(float) * 16); }

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  uint64_t version = 0;
};

struct GpuTexture {
  GLuint tex = 0;
  uint64_t version = 0;
  int firstLevel = -1;
};

struct GpuTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  uint64_t version = 0;
};

struct Uniform {
  std::string name;
  GLint loc = -1;
  GLenum type = 0;
  Vec4 def{0};
  int unit = -1;
};

struct Program {
  GLuint id = 0;
  bool failed = false;
  bool blend = false;  // "#pragma varnok_blend alpha" in the fragment stage
  std::string name;
  std::vector<std::string> keywords;
  std::vector<Uniform> uniforms;  // the material-facing ones, names starting with '_'
  GLint uView = -1, uProj = -1, uViewProj = -1, uInvViewProj = -1, uCameraPos = -1, uSunDir = -1, uSunColor = -1,
        uAmbient = -1, uFogMode = -1, uFogParams = -1, uFogColor = -1, uShadowMatrix = -1, uShadowParams = -1,
        uShadowRange = -1, uLightCount = -1, uLightPos = -1, uLightColor = -1, uLightSpot = -1, uLightViewProj = -1,
        uTerrainOrigin = -1;
  uint64_t passStamp = 0;
};

struct PassState {
  uint64_t stamp = 0;
  Mat4 view{1}, proj{1}, viewProj{1}, invViewProj{1};
  Vec3 cameraPos{0};
  Vec3 sunDir{0, -1, 0};
  Vec3 sunColor{0};
  Vec3 ambient{0};
  int fogMode = 0;
  Vec3 fogParams{0};
  Vec3 fogColor{0};
  Mat4 shadowMatrix{1};
  Vec4 shadowParams{0};
  Vec2 shadowRange{0};
  int lightCount = 0;
  Vec4 lightPos[kMaxLocalLights];
  Vec4 lightColor[kMaxLocalLights];
  Vec4 lightSpot[kMaxLocalLights];
  Mat4 lightViewProj{1};
};

struct TerrainChunk {
  std::unique_ptr<Mesh> mesh;
  Bounds bounds;  // relative to the terrain's corner
};
struct GpuTerrain {
  uint64_t version = ~0ull;
  std::vector<TerrainChunk> chunks;
  Material material{"Terrain"};
  std::string detailName;
  std::string grainName;
  bool hasGrain = false;
  // One entry per tree kind: its mesh and the outline far trees of that kind are drawn as.
  struct TreeKind {
    std::string meshName;
    std::shared_ptr<const Mesh> mesh;
    std::unique_ptr<Mesh> outline;
  };
  std::vector<TreeKind> kinds;
  bool kindsResolved = false;
  bool anyTreeMesh = false;
  // The terrain's own tree materials: the renderer's, with the terrain's palette when it names one.
  std::string paletteName;
  bool paletteResolved = false;
  Material treeMaterial{"Standard"};
  Material treeFadeMaterial{"Standard"};
  Material billboardMaterial{"TreeBillboard"};
  Material billboardFadeMaterial{"TreeBillboard"};
};

struct DrawItem {
  uint64_t materialId;
  uint64_t meshId;
  bool receive;
  const Material* material;
  const Mesh* mesh;
  Mat4 model;
  Vec4 params;
  float distance;
};
// Where a camera draws: its target, the target's full size and the camera's viewport in it.
struct CameraView {
  RenderTexture* finalTarget = nullptr;
  int fullW = 1, fullH = 1;
  int vx = 0, vy = 0, vw = 1, vh = 1;
  float aspect = 1;
};

struct GlRenderer::Impl {
  GlRenderer& owner;
  explicit Impl(GlRenderer& o) : owner(o) {}

  std::unordered_map<uint64_t, GpuMesh> meshes;
  std::unordered_map<uint64_t, GpuTexture> textures;
  std::unordered_map<uint64_t, GpuTarget> targets;
  std::unordered_map<uint64_t, std::vector<std::unique_ptr<Program>>> programs;
  std::unordered_map<std::string, std::string> sources;
  std::unordered_map<const Terrain*, GpuTerrain> terrains;

  GLuint instanceVbo = 0;
  GLuint emptyVao = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  std::shared_ptr<Texture2D> white;
  std::shared_ptr<Texture2D> treePalette;
  std::unique_ptr<Mesh> billboardQuad;  // the outline of a tree kind without a mesh
  // Dithered cross-fading costs the early depth test, so only trees in the fade band use it.
  Material treeMaterial{"Standard"};
  Material treeFadeMaterial{"Standard"};
  Material billboardFadeMaterial{"TreeBillboard"};
  Material billboardMaterial{"TreeBillboard"};
  Material blitMaterial{"Blit"};

  PassState pass;
  const Program* current = nullptr;
  RenderStats* stats = nullptr;

  // Scratch lists reused every frame so drawing does not allocate once warmed up.
  std::vector<Camera*> cameras;
  std::vector<DrawItem> opaque, transparent, casters, treeMeshes;
  std::vector<TreePick> near, far;
  std::vector<InstanceData> instances;
  std::vector<Behaviour*> effects;
  std::vector<std::string_view> keywordScratch;
  std::vector<std::pair<float, Light*>> localLights;
  bool shadowsOn = false;
  bool softShadows = false;

  // Shader programs (gl_shader_programs.cpp).
  const std::string* Source(const std::string& file);
  bool Expand(const std::string& file, std::string& out, int depth, std::string& error);
  GLuint Compile(GLenum stage, const std::string& text, std::string& error);
  void Build(Program& p);
  Program* GetProgram(std::string_view shader, const Material* m, bool withShadows);
  void Use(Program& p);
  static const Material::Value* FindValue(const std::vector<Material::Value>& list, std::string_view n);
  void ApplyMaterial(const Program& p, const Material* m, Texture* mainOverride);

  // Uploads and releases (gl_uploads.cpp).
  GpuMesh* Upload(const Mesh& mesh);
  GpuTarget* Target(RenderTexture& rt);
  GLuint Handle(Texture* t);
  void FreeReleased();

  // Shadows (gl_shadows.cpp).
  void EnsureShadowMap(int size);
  bool SetupShadows(Camera& cam, Light* sun, float aspect);
  void ShadowPass(RenderSystem& system, Camera& cam);

  // Terrain and trees (gl_terrain_trees.cpp).
  GpuTerrain& TerrainData(const Terrain& t);
  void DrawTerrain(const Terrain& t, const Frustum& f, bool shadowPass);
  const Terrain* PickCameraTrees(RenderSystem& system, Camera& cam, const Vec3& camPos);
  void ResolveTreeKinds(const Terrain& t, GpuTerrain& g);
  void BuildTreeMeshItems(const Terrain& t, const GpuTerrain& g);
  void DrawBillboards(const Terrain& t);

  // Drawing and a camera's pass, step by step (gl_renderer.cpp).
  void Draw(const GpuMesh& g, size_t count, int triangles);
  void UploadInstances();
  void DrawItems(const std::vector<DrawItem>& items, Program* depthOnly);
  void BindTarget(RenderTexture* rt, int x, int y, int w, int h);
  void SetupLights(RenderSystem& system, Light* sun, const Vec3& camPos);
  CameraView ViewOf(const Camera& cam) const;
  void CollectEffects(Camera& cam);
  void SetupCameraPass(Camera& cam, float aspect);
  RenderTexture* BeginScenePass(Camera& cam, const CameraView& v);
  void CollectRenderers(RenderSystem& system, Camera& cam, const Frustum& frustum, const Vec3& camPos);
  void DrawSky(Camera& cam);
  void DrawTransparent();
  void RenderCamera(RenderSystem& system, Camera& cam);

  // Image effects and blits (gl_effects.cpp).
  void RunEffects(Camera& cam, RenderTexture* scene, RenderTexture* finalTarget, int vx, int vy, int vw, int vh);
  void BlitCurrent(Texture* src, Material* material);
  void BlitInto(Texture* src, RenderTexture* dst, Material* material);
};

}  // namespace engine::render
