#include "engine/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_settings.h"
#include "engine/render/terrain.h"
#include "engine/render/texture.h"
#include "engine/render/frustum.h"
#include "engine/render/tree_lod.h"

namespace engine::render {

namespace {

struct InstanceData {
  float m[16];
  float p[4];
};
static_assert(sizeof(InstanceData) == 80);

constexpr int kShadowUnit = 15;
constexpr int kMaxLocalLights = 4;

bool ValidShaderName(std::string_view n) {
  if (n.empty() || n.size() > 64) return false;
  for (char ch : n)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) return false;
  return true;
}

uint64_t Fnv(uint64_t h, std::string_view s) {
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return (h ^ 0xff) * 1099511628211ull;
}

void CopyMat(float* dst, const Mat4& m) { std::memcpy(dst, glm::value_ptr(m), sizeof(float) * 16); }

}  // namespace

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
        uShadowRange = -1, uLightCount = -1, uLightPos = -1, uLightColor = -1, uLightSpot = -1,
        uLightViewProj = -1, uTerrainOrigin = -1;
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
  std::string treeMeshName;
  std::shared_ptr<const Mesh> treeMesh;
  bool treeMeshResolved = false;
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
  std::unique_ptr<Mesh> billboardQuad;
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

  // ---------------------------------------------------------------------------------------------
  const std::string* Source(const std::string& file) {
    if (auto it = sources.find(file); it != sources.end()) return &it->second;
    std::string text;
    if (!Assets::ReadText("shaders/" + file, text)) return nullptr;
    return &sources.emplace(file, std::move(text)).first->second;
  }

  bool Expand(const std::string& file, std::string& out, int depth, std::string& error) {
    const std::string* src = Source(file);
    if (!src) {
      error = "shaders/" + file + " cannot be read";
      return false;
    }
    size_t start = 0;
    while (start < src->size()) {
      size_t end = src->find('\n', start);
      if (end == std::string::npos) end = src->size();
      std::string_view line(src->data() + start, end - start);
      start = end + 1;
      if (line.rfind("#include \"", 0) == 0) {
        const size_t q = line.find('"', 10);
        const std::string inc(line.substr(10, q == std::string_view::npos ? std::string_view::npos : q - 10));
        if (depth > 4 || !ValidShaderName(inc.substr(0, inc.rfind('.'))) || !Expand(inc, out, depth + 1, error)) {
          if (error.empty()) error = "bad include " + inc;
          return false;
        }
      } else {
        out.append(line);
        out += '\n';
      }
    }
    return true;
  }

  GLuint Compile(GLenum stage, const std::string& text, std::string& error) {
    GLuint s = glCreateShader(stage);
    const char* p = text.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
      error = log;
      glDeleteShader(s);
      return 0;
    }
    return s;
  }

  void Build(Program& p) {
    std::string error;
    std::string header = "#version 330 core\n";
    for (const auto& k : p.keywords) header += "#define " + k + " 1\n";
    std::string vs = header, fs = header;
    std::string vertFile = p.name + ".vert";
    // Image-effect shaders may bring only a fragment stage; they get the full-screen triangle.
    if (!Source(vertFile)) vertFile = "Blit.vert";
    if (!ValidShaderName(p.name)) error = "the shader name is not a plain name";
    else if (Expand(vertFile, vs, 0, error) && Expand(p.name + ".frag", fs, 0, error)) {
      // An effect shader may ask to be blended over what its target holds (accumulation).
      p.blend = fs.find("#pragma varnok_blend alpha") != std::string::npos;
      GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
      GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, error) : 0;
      if (v && f) {
        p.id = glCreateProgram();
        glAttachShader(p.id, v);
        glAttachShader(p.id, f);
        glLinkProgram(p.id);
        GLint ok = 0;
        glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) {
          char log[2048] = {};
          glGetProgramInfoLog(p.id, sizeof(log) - 1, nullptr, log);
          error = log;
          glDeleteProgram(p.id);
          p.id = 0;
        }
      }
      if (v) glDeleteShader(v);
      if (f) glDeleteShader(f);
    }
    if (!p.id) {
      p.failed = true;
      std::string kw;
      for (const auto& k : p.keywords) kw += " " + k;
      Log::Write("Shader " + p.name + (kw.empty() ? "" : " [" + kw.substr(1) + "]") + " cannot be used: " + error);
      return;
    }
    glUseProgram(p.id);
    current = nullptr;
    GLint count = 0;
    glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
    int unit = 0;
    for (GLint i = 0; i < count; ++i) {
      char name[256];
      GLsizei len = 0;
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(p.id, i, sizeof(name), &len, &size, &type, name);
      std::string n(name, len);
      if (auto b = n.find('['); b != std::string::npos) n.resize(b);
      const GLint loc = glGetUniformLocation(p.id, n.c_str());
      if (n == "u_ShadowMap") {
        glUniform1i(loc, kShadowUnit);
        continue;
      }
      if (n.empty() || n[0] != '_') continue;
      Uniform u{n, loc, type, Vec4(0), -1};
      if (type == GL_SAMPLER_2D) {
        u.unit = unit++;
        glUniform1i(loc, u.unit);
      } else if (type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4) {
        float v[4] = {0, 0, 0, 0};
        glGetUniformfv(p.id, loc, v);
        u.def = Vec4(v[0], v[1], v[2], v[3]);
      } else if (type == GL_INT || type == GL_BOOL) {
        GLint v = 0;
        glGetUniformiv(p.id, loc, &v);
        u.def = Vec4(static_cast<float>(v), 0, 0, 0);
      } else {
        continue;
      }
      p.uniforms.push_back(std::move(u));
    }
    auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.uView = loc("u_View");
    p.uProj = loc("u_Proj");
    p.uViewProj = loc("u_ViewProj");
    p.uInvViewProj = loc("u_InvViewProj");
    p.uCameraPos = loc("u_CameraPos");
    p.uSunDir = loc("u_SunDir");
    p.uSunColor = loc("u_SunColor");
    p.uAmbient = loc("u_Ambient");
    p.uFogMode = loc("u_FogMode");
    p.uFogParams = loc("u_FogParams");
    p.uFogColor = loc("u_FogColor");
    p.uShadowMatrix = loc("u_ShadowMatrix");
    p.uShadowParams = loc("u_ShadowParams");
    p.uShadowRange = loc("u_ShadowRange");
    p.uLightCount = loc("u_LightCount");
    p.uLightPos = loc("u_LightPos");
    p.uLightColor = loc("u_LightColor");
    p.uLightSpot = loc("u_LightSpot");
    p.uLightViewProj = loc("u_LightViewProj");
    p.uTerrainOrigin = loc("u_TerrainOrigin");
  }

  // The variant of `shader` for the material's keywords, the global ones and the shadow mode.
  Program* GetProgram(std::string_view shader, const Material* m, bool withShadows) {
    auto& kw = keywordScratch;
    kw.clear();
    if (m)
      for (const auto& k : m->keywords()) kw.push_back(k);
    for (const auto& k : Shader::globalKeywords()) kw.push_back(k);
    if (withShadows && shadowsOn) kw.push_back(softShadows ? "SHADOWS_SOFT" : "SHADOWS_HARD");
    std::sort(kw.begin(), kw.end());
    kw.erase(std::unique(kw.begin(), kw.end()), kw.end());
    uint64_t h = Fnv(1469598103934665603ull, shader);
    for (auto k : kw) h = Fnv(h, k);
    auto& bucket = programs[h];
    for (auto& p : bucket) {
      if (p->name != shader || p->keywords.size() != kw.size()) continue;
      bool same = true;
      for (size_t i = 0; i < kw.size() && same; ++i) same = p->keywords[i] == kw[i];
      if (same) return p->failed ? nullptr : p.get();
    }
    auto p = std::make_unique<Program>();
    p->name = std::string(shader);
    for (auto k : kw) p->keywords.emplace_back(k);
    Build(*p);
    bucket.push_back(std::move(p));
    return bucket.back()->failed ? nullptr : bucket.back().get();
  }

  void Use(Program& p) {
    if (current != &p) {
      glUseProgram(p.id);
      current = &p;
    }
    if (p.passStamp == pass.stamp) return;
    p.passStamp = pass.stamp;
    auto m4 = [](GLint l, const Mat4& m) {
      if (l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(m));
    };
    auto v3 = [](GLint l, const Vec3& v) {
      if (l >= 0) glUniform3fv(l, 1, glm::value_ptr(v));
    };
    m4(p.uView, pass.view);
    m4(p.uProj, pass.proj);
    m4(p.uViewProj, pass.viewProj);
    m4(p.uInvViewProj, pass.invViewProj);
    m4(p.uShadowMatrix, pass.shadowMatrix);
    m4(p.uLightViewProj, pass.lightViewProj);
    v3(p.uCameraPos, pass.cameraPos);
    v3(p.uSunDir, pass.sunDir);
    v3(p.uSunColor, pass.sunColor);
    v3(p.uAmbient, pass.ambient);
    v3(p.uFogParams, pass.fogParams);
    v3(p.uFogColor, pass.fogColor);
    if (p.uFogMode >= 0) glUniform1i(p.uFogMode, pass.fogMode);
    if (p.uShadowParams >= 0) glUniform4fv(p.uShadowParams, 1, glm::value_ptr(pass.shadowParams));
    if (p.uShadowRange >= 0) glUniform2fv(p.uShadowRange, 1, glm::value_ptr(pass.shadowRange));
    if (p.uLightCount >= 0) glUniform1i(p.uLightCount, pass.lightCount);
    if (p.uLightPos >= 0) glUniform4fv(p.uLightPos, kMaxLocalLights, glm::value_ptr(pass.lightPos[0]));
    if (p.uLightColor >= 0) glUniform4fv(p.uLightColor, kMaxLocalLights, glm::value_ptr(pass.lightColor[0]));
    if (p.uLightSpot >= 0) glUniform4fv(p.uLightSpot, kMaxLocalLights, glm::value_ptr(pass.lightSpot[0]));
  }

  static const Material::Value* FindValue(const std::vector<Material::Value>& list, std::string_view n) {
    for (const auto& v : list)
      if (v.name == n) return &v;
    return nullptr;
  }

  void ApplyMaterial(const Program& p, const Material* m, Texture* mainOverride) {
    for (const Uniform& u : p.uniforms) {
      if (u.unit >= 0) {
        Texture* t = nullptr;
        if (mainOverride && u.name == "_MainTex") t = mainOverride;
        else if (m) t = m->GetTexture(u.name);
        glActiveTexture(GL_TEXTURE0 + u.unit);
        glBindTexture(GL_TEXTURE_2D, Handle(t ? t : white.get()));
        continue;
      }
      const Material::Value* v = m ? FindValue(m->values(), u.name) : nullptr;
      if (!v) v = FindValue(Shader::globals(), u.name);
      const Vec4 x = v ? v->v : u.def;
      switch (u.type) {
        case GL_FLOAT: glUniform1f(u.loc, x.x); break;
        case GL_FLOAT_VEC2: glUniform2f(u.loc, x.x, x.y); break;
        case GL_FLOAT_VEC3: glUniform3f(u.loc, x.x, x.y, x.z); break;
        case GL_FLOAT_VEC4: glUniform4f(u.loc, x.x, x.y, x.z, x.w); break;
        default: glUniform1i(u.loc, static_cast<GLint>(x.x)); break;
      }
    }
    glActiveTexture(GL_TEXTURE0);
  }

  // ---- resources ------------------------------------------------------------------------------
  GpuMesh* Upload(const Mesh& mesh) {
    GpuMesh& g = meshes[mesh.id()];
    if (g.vao && g.version == mesh.version()) return &g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      for (int i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(3 + i);
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(16 * i));
        glVertexAttribDivisor(3 + i, 1);
      }
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    } else {
      glBindVertexArray(g.vao);
    }
    std::vector<float> data(mesh.vertices.size() * 8, 0.0f);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
      float* d = &data[i * 8];
      d[0] = mesh.vertices[i].x;
      d[1] = mesh.vertices[i].y;
      d[2] = mesh.vertices[i].z;
      if (i < mesh.normals.size()) {
        d[3] = mesh.normals[i].x;
        d[4] = mesh.normals[i].y;
        d[5] = mesh.normals[i].z;
      }
      if (i < mesh.uv.size()) {
        d[6] = mesh.uv[i].x;
        d[7] = mesh.uv[i].y;
      }
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.indexCount = static_cast<GLsizei>(mesh.indices.size());
    g.version = mesh.version();
    return &g;
  }

  GpuTarget* Target(RenderTexture& rt) {
    GpuTarget& g = targets[rt.id()];
    if (g.fbo && g.version == rt.version()) return &g;
    if (g.fbo) {
      glDeleteFramebuffers(1, &g.fbo);
      glDeleteTextures(1, &g.color);
      if (g.depth) glDeleteRenderbuffers(1, &g.depth);
      g = {};
    }
    glGenFramebuffers(1, &g.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glGenTextures(1, &g.color);
    glBindTexture(GL_TEXTURE_2D, g.color);
    const bool half = rt.format() == RenderTextureFormat::ARGBHalf;
    glTexImage2D(GL_TEXTURE_2D, 0, half ? GL_RGBA16F : GL_RGBA8, rt.width(), rt.height(), 0, GL_RGBA,
                 half ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    const GLint filter = rt.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.color, 0);
    if (rt.depth() > 0) {
      glGenRenderbuffers(1, &g.depth);
      glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, rt.width(), rt.height());
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Write("Render texture " + std::to_string(rt.width()) + "x" + std::to_string(rt.height()) + " is not usable here");
    g.version = rt.version();
    return &g;
  }

  GLuint Handle(Texture* t) {
    if (!t) return 0;
    if (auto* rt = dynamic_cast<RenderTexture*>(t)) return Target(*rt)->color;
    auto* t2 = static_cast<Texture2D*>(t);
    GpuTexture& g = textures[t2->id()];
    const int first = t2->FirstLevelFor(QualitySettings::masterTextureLimit);
    if (g.tex && g.version == t2->version() && g.firstLevel == first) return g.tex;
    if (!g.tex) glGenTextures(1, &g.tex);
    glBindTexture(GL_TEXTURE_2D, g.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only the levels the texture limit keeps go to the GPU: dropping a level saves its memory.
    const int count = t2->mipCount();
    for (int i = first; i < count; ++i) {
      const TextureSize s = t2->levelSize(i);
      glTexImage2D(GL_TEXTURE_2D, i - first, GL_RGBA8, s.width, s.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t2->level(i).data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, count - 1 - first);
    const bool mips = t2->mipmaps() && count - first > 1;
    GLint minF = GL_LINEAR, magF = GL_LINEAR;
    if (t2->filterMode == FilterMode::Point) minF = magF = GL_NEAREST;
    else if (mips) minF = t2->filterMode == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minF);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magF);
    const GLint wrap = t2->wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = t2->version();
    g.firstLevel = first;
    return g.tex;
  }

  void FreeReleased() {
    for (uint64_t id : Mesh::TakeReleased()) {
      auto it = meshes.find(id);
      if (it == meshes.end()) continue;
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      meshes.erase(it);
    }
    for (uint64_t id : Texture::TakeReleased()) {
      if (auto it = textures.find(id); it != textures.end()) {
        glDeleteTextures(1, &it->second.tex);
        textures.erase(it);
      }
      if (auto it = targets.find(id); it != targets.end()) {
        glDeleteFramebuffers(1, &it->second.fbo);
        glDeleteTextures(1, &it->second.color);
        if (it->second.depth) glDeleteRenderbuffers(1, &it->second.depth);
        targets.erase(it);
      }
    }
  }

  void EnsureShadowMap(int size) {
    if (shadowTex && shadowSize == size) return;
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    shadowSize = size;
  }

  // ---- drawing --------------------------------------------------------------------------------
  void Draw(const GpuMesh& g, size_t count, int triangles) {
    glBindVertexArray(g.vao);
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
    stats->drawCalls++;
    stats->instances += static_cast<int>(count);
    stats->triangles += triangles * static_cast<int>(count);
  }

  void UploadInstances() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)), instances.data());
  }

  // Draws runs of items sharing material and mesh as one instanced call each.
  void DrawItems(const std::vector<DrawItem>& items, Program* depthOnly) {
    size_t i = 0;
    while (i < items.size()) {
      size_t j = i + 1;
      while (j < items.size() && items[j].meshId == items[i].meshId &&
             (depthOnly || (items[j].materialId == items[i].materialId && items[j].receive == items[i].receive)))
        ++j;
      const DrawItem& first = items[i];
      Program* p = depthOnly ? depthOnly : GetProgram(first.material->shader, first.material, true);
      if (p) {
        Use(*p);
        if (!depthOnly) {
          ApplyMaterial(*p, first.material, nullptr);
          for (const Uniform& u : p->uniforms)
            if (u.name == "_ReceiveShadows") glUniform1f(u.loc, first.receive ? 1.0f : 0.0f);
        }
        instances.clear();
        for (size_t k = i; k < j; ++k) {
          InstanceData d;
          CopyMat(d.m, items[k].model);
          std::memcpy(d.p, glm::value_ptr(items[k].params), sizeof(d.p));
          instances.push_back(d);
        }
        UploadInstances();
        Draw(*Upload(*first.mesh), instances.size(), static_cast<int>(first.mesh->triangleCount()));
      }
      i = j;
    }
  }

  GpuTerrain& TerrainData(const Terrain& t) {
    GpuTerrain& g = terrains[&t];
    if (g.version == t.version()) return g;
    g.chunks.clear();
    g.version = t.version();
    const int cols = t.gridColumns(), rows = t.gridRows();
    const auto& grid = t.grid();
    // At most 256 quads a side reach the GPU; bigger maps are stepped through.
    const int step = std::max(1, static_cast<int>(std::ceil((std::max(cols, rows) - 1) / 256.0)));
    const int qx = (cols - 1) / step, qz = (rows - 1) / step;
    constexpr int kChunk = 64;
    auto height = [&](int x, int z) {
      x = std::clamp(x, 0, cols - 1);
      z = std::clamp(z, 0, rows - 1);
      return grid[static_cast<size_t>(z) * cols + x] * t.size.y;
    };
    const float dx = t.size.x / std::max(1, cols - 1), dz = t.size.z / std::max(1, rows - 1);
    for (int cz = 0; cz < qz; cz += kChunk)
      for (int cx = 0; cx < qx; cx += kChunk) {
        const int nx = std::min(kChunk, qx - cx), nz = std::min(kChunk, qz - cz);
        auto m = std::make_unique<Mesh>();
        m->name = "terrain chunk";
        for (int z = 0; z <= nz; ++z)
          for (int x = 0; x <= nx; ++x) {
            const int gx = (cx + x) * step, gz = (cz + z) * step;
            m->vertices.push_back({gx * dx, height(gx, gz), gz * dz});
            const float hl = height(gx - 1, gz), hr = height(gx + 1, gz), hd = height(gx, gz - 1), hu = height(gx, gz + 1);
            m->normals.push_back(glm::normalize(Vec3((hl - hr) / (2 * dx), 1.0f, (hd - hu) / (2 * dz))));
            m->uv.push_back({static_cast<float>(gx) / (cols - 1), static_cast<float>(gz) / (rows - 1)});
          }
        const uint32_t stride = nx + 1;
        for (int z = 0; z < nz; ++z)
          for (int x = 0; x < nx; ++x) {
            const uint32_t a = z * stride + x;
            // Engine winding for an upward face: cross(b - a, c - a) points down.
            m->indices.insert(m->indices.end(), {a, a + 1, a + stride, a + 1, a + stride + 1, a + stride});
          }
        m->RecalculateBounds();
        TerrainChunk c;
        c.bounds = m->bounds();
        c.mesh = std::move(m);
        g.chunks.push_back(std::move(c));
      }
    return g;
  }

  void DrawTerrain(const Terrain& t, const Frustum& f, bool shadowPass) {
    GpuTerrain& g = TerrainData(t);
    Program* p = shadowPass ? GetProgram("TerrainShadow", nullptr, false) : GetProgram("Terrain", nullptr, true);
    if (!p) return;
    Use(*p);
    const Vec3 origin = t.GetPosition();
    if (p->uTerrainOrigin >= 0) glUniform3fv(p->uTerrainOrigin, 1, glm::value_ptr(origin));
    if (!shadowPass) {
      Material& m = g.material;
      m.SetColor("_GrassColor", t.grassColor);
      m.SetColor("_RockColor", t.rockColor);
      m.SetFloat("_DetailTiling", std::max(0.01f, t.detailTiling));
      if (g.detailName != t.detailTexture || !m.GetTexture("_DetailTex")) {
        g.detailName = t.detailTexture;
        auto tex = t.detailTexture.empty() ? nullptr : Texture2D::Load(t.detailTexture);
        m.SetTexture("_DetailTex", std::shared_ptr<Texture>(tex ? tex : white));
      }
      ApplyMaterial(*p, &m, nullptr);
    }
    for (const TerrainChunk& c : g.chunks) {
      const Bounds b{c.bounds.min + origin, c.bounds.max + origin};
      if (!f.Visible(b)) continue;
      const GpuMesh* gm = Upload(*c.mesh);
      glBindVertexArray(gm->vao);
      glDrawElements(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr);
      stats->drawCalls++;
      stats->triangles += gm->indexCount / 3;
    }
  }

  void BuildTreeMeshItems(const Terrain& t, const Mesh& treeMesh) {
    treeMeshes.clear();
    const auto& trees = t.treeInstances();
    for (const TreePick& n : near) {
      const TreeInstance& tr = trees[n.index];
      const Vec3 p = t.TreeWorldPosition(tr);
      // A turn per tree from its index, so a forest is not a parade of clones.
      const float yaw = static_cast<float>((n.index * 2654435761u) % 360u) * math::kDeg2Rad;
      Mat4 m = glm::translate(Mat4(1), p) * glm::rotate(Mat4(1), yaw, Vec3(0, 1, 0)) *
               glm::scale(Mat4(1), Vec3(tr.widthScale, tr.heightScale, tr.widthScale));
      const Material& mat = n.fade > 0 ? treeFadeMaterial : treeMaterial;
      treeMeshes.push_back({mat.id(), treeMesh.id(), true, &mat, &treeMesh, m,
                            Vec4(tr.color.r, tr.color.g, tr.color.b, n.fade), n.distance});
    }
    std::stable_partition(treeMeshes.begin(), treeMeshes.end(), [](const DrawItem& d) { return d.params.w <= 0; });
  }

  void DrawBillboards(const Terrain& t) {
    if (far.empty()) return;
    const auto& trees = t.treeInstances();
    glDisable(GL_CULL_FACE);
    for (int fading = 0; fading < 2; ++fading) {
      Material& mat = fading ? billboardFadeMaterial : billboardMaterial;
      instances.clear();
      for (const TreePick& fp : far) {
        if ((fp.fade < 1) != (fading == 1)) continue;
        const TreeInstance& tr = trees[fp.index];
        const Vec3 pos = t.TreeWorldPosition(tr);
        InstanceData d{};
        d.m[0] = pos.x;
        d.m[1] = pos.y;
        d.m[2] = pos.z;
        d.m[3] = kTreeWidth * tr.widthScale;
        d.m[4] = kTreeHeight * tr.heightScale;
        d.m[5] = fp.fade;
        d.p[0] = tr.color.r;
        d.p[1] = tr.color.g;
        d.p[2] = tr.color.b;
        d.p[3] = 1;
        instances.push_back(d);
      }
      if (instances.empty()) continue;
      Program* p = GetProgram("TreeBillboard", &mat, true);
      if (!p) continue;
      Use(*p);
      ApplyMaterial(*p, &mat, nullptr);
      UploadInstances();
      Draw(*Upload(*billboardQuad), instances.size(), static_cast<int>(billboardQuad->triangleCount()));
    }
    glEnable(GL_CULL_FACE);
    stats->treeBillboards += static_cast<int>(far.size());
  }

  void BindTarget(RenderTexture* rt, int x, int y, int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, rt ? Target(*rt)->fbo : 0);
    glViewport(x, y, w, h);
  }

  void SetupLights(RenderSystem& system, Light* sun, const Vec3& camPos) {
    if (sun) {
      pass.sunDir = glm::normalize(sun->direction());
      pass.sunColor = Vec3(sun->color.r, sun->color.g, sun->color.b) * std::max(0.0f, sun->intensity);
    } else {
      pass.sunDir = Vec3(0, -1, 0);
      pass.sunColor = Vec3(0);
    }
    const Color a = RenderSettings::ambientLight;
    pass.ambient = Vec3(a.r, a.g, a.b) * RenderSettings::ambientIntensity;
    pass.fogMode = RenderSettings::fog ? static_cast<int>(RenderSettings::fogMode) : 0;
    pass.fogParams = Vec3(RenderSettings::fogDensity, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance);
    pass.fogColor = Vec3(RenderSettings::fogColor.r, RenderSettings::fogColor.g, RenderSettings::fogColor.b);
    localLights.clear();
    for (Light* l : system.lights()) {
      if (l->type == LightType::Directional || l->intensity <= 0) continue;
      const float d = glm::distance(const_cast<Light*>(l)->transform().position(), camPos) - l->range;
      localLights.push_back({d, l});
    }
    std::sort(localLights.begin(), localLights.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    pass.lightCount = static_cast<int>(std::min<size_t>(localLights.size(), kMaxLocalLights));
    for (int i = 0; i < pass.lightCount; ++i) {
      Light* l = localLights[i].second;
      pass.lightPos[i] = Vec4(l->transform().position(), std::max(0.01f, l->range));
      pass.lightColor[i] = Vec4(l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1);
      pass.lightSpot[i] = l->type == LightType::Spot
                              ? Vec4(glm::normalize(l->direction()), std::cos(l->spotAngle * 0.5f * math::kDeg2Rad))
                              : Vec4(0, 0, 1, -2);
    }
  }

  // Fits the shadow map around the part of the view within the shadow distance.
  bool SetupShadows(Camera& cam, Light* sun, float aspect) {
    shadowsOn = false;
    const float dist = std::min(QualitySettings::shadowDistance, cam.farClipPlane);
    const ShadowMode mode = SunShadowMode(sun);
    if (mode == ShadowMode::Off || dist <= 0) return false;
    softShadows = mode == ShadowMode::Soft;
    const int size = QualitySettings::ShadowMapSize(QualitySettings::shadowResolution);
    // The view slice from the near plane to the shadow distance, wrapped in a sphere so the map
    // does not swim as the camera turns.
    const Mat4 view = cam.worldToCameraMatrix();
    Mat4 proj;
    const float n = std::max(0.01f, cam.nearClipPlane);
    const float f = std::max(n + 0.1f, dist);
    if (cam.orthographic) proj = glm::ortho(-cam.orthographicSize * aspect, cam.orthographicSize * aspect, -cam.orthographicSize, cam.orthographicSize, n, f);
    else proj = glm::perspective(std::clamp(cam.fieldOfView, 0.01f, 179.0f) * math::kDeg2Rad, aspect, n, f);
    const Mat4 inv = glm::inverse(proj * view);
    Vec3 corners[8];
    Vec3 centre(0);
    for (int i = 0; i < 8; ++i) {
      Vec4 c = inv * Vec4((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1, 1);
      corners[i] = Vec3(c) / c.w;
      centre += corners[i];
    }
    centre /= 8.0f;
    float radius = 0;
    for (const Vec3& c : corners) radius = std::max(radius, glm::distance(c, centre));
    radius = std::ceil(radius);
    const Vec3 dir = glm::normalize(sun->direction());
    const Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Mat4 lightView = glm::lookAt(Vec3(0), dir, up);
    Vec3 c = Vec3(lightView * Vec4(centre, 1));
    const float texel = 2 * radius / size;
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    constexpr float kCasterReach = 200;  // casters this far towards the sun still throw shadows
    const Mat4 lightProj = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, -c.z - radius - kCasterReach,
                                      -c.z + radius);
    pass.lightViewProj = lightProj * lightView;
    const Mat4 bias = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
    pass.shadowMatrix = bias * pass.lightViewProj;
    pass.shadowParams = Vec4(texel, std::clamp(sun->shadowStrength, 0.0f, 1.0f), std::max(0.0f, sun->shadowNormalBias) * texel,
                             std::max(0.0f, sun->shadowBias) * texel * 2 + 0.002f * radius);
    pass.shadowRange = Vec2(dist, 1.0f / size);
    EnsureShadowMap(size);
    shadowsOn = true;
    return true;
  }

  void ShadowPass(RenderSystem& system, Camera& cam) {
    const Frustum lf = Frustum::From(pass.lightViewProj);
    casters.clear();
    for (MeshRenderer* r : system.renderers()) {
      if (!r->castShadows || !cam.DrawsLayer(r->object().layer)) continue;
      auto mesh = r->sharedMesh();
      auto mat = r->sharedMaterial();
      if (!mesh || !mat || mat->renderQueue >= 2500) continue;
      const Mat4 model = r->transform().localToWorld();
      if (!lf.Visible(mesh->bounds().Transformed(model))) continue;
      casters.push_back({0, mesh->id(), false, mat.get(), mesh.get(), model, Vec4(1), 0});
    }
    std::sort(casters.begin(), casters.end(), [](const DrawItem& a, const DrawItem& b) { return a.meshId < b.meshId; });
    stats->shadowCasters += static_cast<int>(casters.size() + treeMeshes.size());
    pass.stamp++;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    // State left by whatever drew last (the interface, an effect) must not decide what casts.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glDisable(GL_CULL_FACE);  // thin shapes (sheet metal, leaves) must cast from either side
    if (Program* p = GetProgram("ShadowDepth", nullptr, false)) {
      DrawItems(casters, p);
      if (!treeMeshes.empty()) DrawItems(treeMeshes, p);
    }
    for (Terrain* t : system.terrains())
      if (t->castShadows && cam.DrawsLayer(t->object().layer)) DrawTerrain(*t, lf, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    const GLint filter = softShadows ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glActiveTexture(GL_TEXTURE0);
  }

  void RenderCamera(RenderSystem& system, Camera& cam) {
    stats->cameras++;
    RenderTexture* finalTarget = cam.targetTexture;
    const int fullW = finalTarget ? finalTarget->width() : owner.drawableWidth_;
    const int fullH = finalTarget ? finalTarget->height() : owner.drawableHeight_;
    const int vx = static_cast<int>(std::lround(cam.rect.x * fullW)), vy = static_cast<int>(std::lround(cam.rect.y * fullH));
    const int vw = std::max(1, static_cast<int>(std::lround(cam.rect.z * fullW)));
    const int vh = std::max(1, static_cast<int>(std::lround(cam.rect.w * fullH)));
    const float aspect = static_cast<float>(vw) / vh;

    effects.clear();
    for (const auto& c : cam.object().components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->isActiveAndEnabled() && b->HasRenderImage()) effects.push_back(b);

    const Vec3 camPos = cam.transform().position();
    pass.view = cam.worldToCameraMatrix();
    pass.proj = cam.ProjectionFor(aspect);
    pass.viewProj = pass.proj * pass.view;
    pass.invViewProj = glm::inverse(pass.viewProj);
    pass.cameraPos = camPos;
    const Frustum frustum = Frustum::From(pass.viewProj);
    Light* sun = system.Sun();
    SetupLights(system, sun, camPos);

    // Trees first: the nearest ones are meshes that also cast shadows.
    const Terrain* treeTerrain = nullptr;
    std::shared_ptr<const Mesh> treeMesh;
    treeMeshes.clear();
    near.clear();
    far.clear();
    for (Terrain* t : system.terrains()) {
      if (!cam.DrawsLayer(t->object().layer)) continue;
      GpuTerrain& g = TerrainData(*t);
      if (!g.treeMeshResolved || g.treeMeshName != t->treeMesh) {
        g.treeMeshName = t->treeMesh;
        g.treeMesh = t->treeMesh.empty() ? nullptr : meshes::Get(t->treeMesh);
        g.treeMeshResolved = true;
      }
      treeMesh = g.treeMesh;
      PickTrees(*t, camPos, pass.viewProj, treeMesh != nullptr, near, far);
      if (treeMesh) BuildTreeMeshItems(*t, *treeMesh);
      treeTerrain = t;
      break;  // one terrain with trees per scene is what the levels use
    }

    if (SetupShadows(cam, sun, aspect)) ShadowPass(system, cam);
    else pass.shadowParams = Vec4(0);

    RenderTexture* sceneTarget = effects.empty() ? finalTarget : RenderTexture::GetTemporary(vw, vh, 24);
    if (sceneTarget && sceneTarget != finalTarget) BindTarget(sceneTarget, 0, 0, vw, vh);
    else BindTarget(finalTarget, vx, vy, vw, vh);
    pass.stamp++;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    const bool partial = !effects.empty() ? false : (vx != 0 || vy != 0 || vw != fullW || vh != fullH);
    if (partial) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(vx, vy, vw, vh);
    }
    Color clear = cam.backgroundColor;
    if (cam.clearFlags == CameraClearFlags::Skybox && RenderSettings::fog) clear = RenderSettings::fogColor;
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    if (cam.clearFlags == CameraClearFlags::Skybox || cam.clearFlags == CameraClearFlags::SolidColor)
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    else if (cam.clearFlags == CameraClearFlags::Depth)
      glClear(GL_DEPTH_BUFFER_BIT);
    if (partial) glDisable(GL_SCISSOR_TEST);

    // Opaque renderers, grouped for instancing.
    opaque.clear();
    transparent.clear();
    for (MeshRenderer* r : system.renderers()) {
      if (!cam.DrawsLayer(r->object().layer)) continue;
      auto mesh = r->sharedMesh();
      auto mat = r->sharedMaterial();
      if (!mesh || !mat) continue;
      const Mat4 model = r->transform().localToWorld();
      const Bounds wb = mesh->bounds().Transformed(model);
      if (!frustum.Visible(wb)) continue;
      const float d = glm::distance(wb.center(), camPos);
      DrawItem item{mat->id(), mesh->id(), r->receiveShadows, mat.get(), mesh.get(), model, Vec4(1, 1, 1, 0), d};
      (mat->renderQueue >= 2500 ? transparent : opaque).push_back(item);
    }
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
      if (a.materialId != b.materialId) return a.materialId < b.materialId;
      if (a.meshId != b.meshId) return a.meshId < b.meshId;
      return a.receive < b.receive;
    });
    DrawItems(opaque, nullptr);

    for (Terrain* t : system.terrains())
      if (cam.DrawsLayer(t->object().layer)) DrawTerrain(*t, frustum, false);
    if (!treeMeshes.empty()) {
      DrawItems(treeMeshes, nullptr);
      stats->treeMeshes += static_cast<int>(treeMeshes.size());
    }
    if (treeTerrain) DrawBillboards(*treeTerrain);

    if (cam.clearFlags == CameraClearFlags::Skybox && RenderSettings::skybox) {
      Material* sky = RenderSettings::skybox.get();
      if (Program* p = GetProgram(sky->shader, sky, false)) {
        Use(*p);
        ApplyMaterial(*p, sky, nullptr);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        stats->drawCalls++;
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
      }
    }

    if (!transparent.empty()) {
      std::sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      for (size_t i = 0; i < transparent.size(); ++i) {
        // One at a time, far to near: blending needs the order more than it needs batching.
        const DrawItem one = transparent[i];
        opaque.clear();
        opaque.push_back(one);
        DrawItems(opaque, nullptr);
      }
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }

    if (!effects.empty()) RunEffects(cam, sceneTarget, finalTarget, vx, vy, vw, vh);
  }

  void RunEffects(Camera& cam, RenderTexture* scene, RenderTexture* finalTarget, int vx, int vy, int vw, int vh) {
    RenderTexture* src = scene;
    for (Behaviour* b : effects) {
      RenderTexture* dst = RenderTexture::GetTemporary(vw, vh, 0);
      try {
        b->OnRenderImage(*src, *dst);
      } catch (const std::exception& e) {
        Log::Write("Image effect on " + cam.object().Path() + " failed: " + e.what());
        BlitInto(src, dst, nullptr);
      } catch (...) {
        Log::Write("Image effect on " + cam.object().Path() + " failed");
        BlitInto(src, dst, nullptr);
      }
      RenderTexture::ReleaseTemporary(src);
      src = dst;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, finalTarget ? Target(*finalTarget)->fbo : 0);
    glViewport(vx, vy, vw, vh);
    BlitCurrent(src, nullptr);
    RenderTexture::ReleaseTemporary(src);
  }

  // Draws src over the bound target's viewport through the material (or a plain copy).
  void BlitCurrent(Texture* src, Material* material) {
    Material* m = material ? material : &blitMaterial;
    Program* p = GetProgram(m->shader, m, false);
    if (!p) return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (m->renderQueue >= 2500 || p->blend) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
    Use(*p);
    ApplyMaterial(*p, m, src ? src : white.get());
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (stats) stats->drawCalls++;
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
  }

  void BlitInto(Texture* src, RenderTexture* dst, Material* material) {
    if (dst) BindTarget(dst, 0, 0, dst->width(), dst->height());
    else BindTarget(nullptr, 0, 0, owner.drawableWidth_, owner.drawableHeight_);
    BlitCurrent(src, material);
  }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>(*this)) {}

GlRenderer::~GlRenderer() {
  Impl& d = *impl_;
  for (auto& [id, g] : d.meshes) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
  }
  for (auto& [id, t] : d.textures) glDeleteTextures(1, &t.tex);
  for (auto& [id, t] : d.targets) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  }
  for (auto& [h, bucket] : d.programs)
    for (auto& p : bucket)
      if (p->id) glDeleteProgram(p->id);
  if (d.instanceVbo) glDeleteBuffers(1, &d.instanceVbo);
  if (d.emptyVao) glDeleteVertexArrays(1, &d.emptyVao);
  if (d.shadowTex) glDeleteTextures(1, &d.shadowTex);
  if (d.shadowFbo) glDeleteFramebuffers(1, &d.shadowFbo);
  d.terrains.clear();
  RenderTexture::ReleaseAllTemporaries();
  // The GL names above are gone with the context's objects; what the lists still hold is stale.
  Mesh::TakeReleased();
  Texture::TakeReleased();
}

bool GlRenderer::Init(std::string& error) {
  Impl& d = *impl_;
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is needed, this context offers " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10);
    return false;
  }
  glGenBuffers(1, &d.instanceVbo);
  glGenVertexArrays(1, &d.emptyVao);
  d.white = Texture2D::White();
  // Tree mesh colours by texture coordinate: bark on the left half, leaves on the right.
  const uint8_t palette[8] = {92, 64, 38, 255, 41, 92, 31, 255};
  d.treePalette = Texture2D::FromRgba(2, 1, palette, false);
  d.treePalette->filterMode = FilterMode::Point;
  d.treePalette->wrapMode = WrapMode::Clamp;
  d.treeMaterial.SetTexture("_MainTex", std::shared_ptr<Texture>(d.treePalette));
  d.treeMaterial.SetFloat("_Glossiness", 0.05f);
  d.treeFadeMaterial = d.treeMaterial;
  d.treeFadeMaterial.EnableKeyword("CROSS_FADE");
  d.billboardMaterial.SetColor("_LeafColor", Color{41 / 255.f, 92 / 255.f, 31 / 255.f, 1});
  d.billboardMaterial.SetColor("_TrunkColor", Color{92 / 255.f, 64 / 255.f, 38 / 255.f, 1});
  d.billboardMaterial.SetFloat("_CrownBase", 1.5f / kTreeHeight);
  d.billboardMaterial.SetFloat("_TrunkWidth", 0.2f / kTreeWidth);
  d.billboardFadeMaterial = d.billboardMaterial;
  d.billboardFadeMaterial.EnableKeyword("CROSS_FADE");
  // The billboard is the tree's outline (a triangle of leaves over a strip of trunk) rather than
  // a quad with holes, so no fragment is shaded only to be thrown away. z marks leaves (1).
  const float crown = 1.5f / kTreeHeight, trunk = 0.2f / kTreeWidth;
  d.billboardQuad = std::make_unique<Mesh>();
  d.billboardQuad->vertices = {{-0.5f, crown, 1},  {0.5f, crown, 1},         {0, 1, 1},
                               {-trunk, 0, 0},     {trunk, 0, 0},            {trunk, crown + 0.02f, 0},
                               {-trunk, crown + 0.02f, 0}};
  d.billboardQuad->normals.assign(7, Vec3(0, 0, -1));
  for (const Vec3& v : d.billboardQuad->vertices) d.billboardQuad->uv.push_back({v.x + 0.5f, v.y});
  d.billboardQuad->indices = {0, 1, 2, 3, 4, 5, 3, 5, 6};
  d.billboardQuad->RecalculateBounds();
  // The core shaders must build here, so a broken install says so at start rather than drawing black.
  for (const char* name : {"Standard", "Terrain", "Sky", "Blit", "ShadowDepth"}) {
    if (!d.GetProgram(name, nullptr, false)) {
      error = std::string("shader ") + name + " does not build (see the log)";
      return false;
    }
  }
  return true;
}

void GlRenderer::RenderFrame(RenderSystem& system, RenderStats& stats) {
  Impl& d = *impl_;
  stats = {};
  d.stats = &stats;
  d.FreeReleased();
  d.cameras.clear();
  for (Camera* c : system.cameras()) d.cameras.push_back(c);
  std::stable_sort(d.cameras.begin(), d.cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  if (d.cameras.empty()) {
    // Nothing looks at the world: show black rather than whatever the last frame left.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableWidth_, drawableHeight_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (Camera* c : d.cameras) d.RenderCamera(system, *c);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableWidth_, drawableHeight_);
  glBindVertexArray(0);
  glUseProgram(0);
  d.current = nullptr;
  RenderTexture::EndFrameTemporaries();
}

void GlRenderer::Blit(Texture* src, RenderTexture* dst, Material* material) {
  impl_->BlitInto(src, dst, material);
}

bool GlRenderer::ReadBackbuffer(Image& out) {
  const int w = drawableWidth_, h = drawableHeight_;
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> rows(out.rgba.size());
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL reads bottom-up; images are stored top-down. Alpha is forced opaque for viewers.
  for (int y = 0; y < h; ++y) std::memcpy(&out.rgba[static_cast<size_t>(y) * w * 4], &rows[static_cast<size_t>(h - 1 - y) * w * 4], static_cast<size_t>(w) * 4);
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

void GlRenderer::ForgetTerrain(const Terrain* terrain) { impl_->terrains.erase(terrain); }

unsigned GlRenderer::TextureHandle(Texture* texture) { return impl_->Handle(texture); }

}  // namespace engine::render
