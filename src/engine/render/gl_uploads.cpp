// GPU copies of meshes, textures and render targets, made on first use and freed when the
// resource is gone.
#include "engine/render/gl_api.h"

#include "engine/render/gl_renderer_internal.h"

namespace engine::render {

GpuMesh* GlRenderer::Impl::Upload(const Mesh& mesh) {
  GpuMesh& g = meshes[mesh.id()];
  // A vao of 0 marks an entry the lookup has just created.
  if (g.vao && g.version == mesh.version()) return &g;
  // Names and attribute layout are made once per mesh. A newer version only refills the same
  // buffers, so the vertex array stays valid.
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glEnableVertexAttribArray(0);
    // Each vertex is 32 bytes: position at 0, normal at 12, uv at 24. The packing loop below must
    // keep to the same layout.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
    // glVertexAttribPointer records the buffer bound at the time of the call, so the instance
    // buffer has to be bound before these five attributes are described.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Five vec4s fill locations 3 to 7 from byte offsets 0 to 64. The divisor of 1 advances them
    // once per instance, not per vertex.
    for (int i = 0; i < 5; ++i) {
      glEnableVertexAttribArray(3 + i);
      glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(16 * i));
      glVertexAttribDivisor(3 + i, 1);
    }
    // The index buffer binding is stored in the vertex array, so the other branch gets it back
    // just by binding g.vao.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  } else {
    glBindVertexArray(g.vao);
  }
  // Zero-filled, so a mesh with fewer normals or uvs than vertices uploads zeros for the rest.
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
  // The array buffer binding is not part of the vertex array, and the setup above leaves
  // instanceVbo bound, so g.vbo must be bound again before the upload.
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  // Unbound so that a later index buffer binding cannot change this mesh's vertex array.
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(mesh.indices.size());
  g.version = mesh.version();
  return &g;
}

// A rebuild leaves the new framebuffer bound while a cached hit binds nothing, so callers have to
// bind what they need themselves.
GpuTarget* GlRenderer::Impl::Target(RenderTexture& rt) {
  GpuTarget& g = targets[rt.id()];
  if (g.fbo && g.version == rt.version()) return &g;
  // Size or format may have changed, so everything is deleted and the entry zeroed; a stale depth
  // name would otherwise survive when the new version has no depth.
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
  // An incomplete target is logged but still cached with its version, so the message appears once
  // per version.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::Write("Render texture " + std::to_string(rt.width()) + "x" + std::to_string(rt.height()) +
               " is not usable here");
  g.version = rt.version();
  return &g;
}

GLuint GlRenderer::Impl::Handle(Texture* t) {
  if (!t) return 0;
  if (auto* rt = dynamic_cast<RenderTexture*>(t)) return Target(*rt)->color;
  // Whatever is not a RenderTexture is taken to be a Texture2D without a check; another Texture
  // subclass would need its own branch above.
  auto* t2 = static_cast<Texture2D*>(t);
  GpuTexture& g = textures[t2->id()];
  // Depends on a quality setting, so changing the texture limit uploads the texture again even
  // when its version is the same.
  const int first = t2->FirstLevelFor(QualitySettings::masterTextureLimit);
  if (g.tex && g.version == t2->version() && g.firstLevel == first) return g.tex;
  if (!g.tex) glGenTextures(1, &g.tex);
  glBindTexture(GL_TEXTURE_2D, g.tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Only the levels the texture limit keeps go to the GPU: dropping a level saves its memory.
  const int count = t2->mipCount();
  // Kept levels are renumbered from 0. With 10 levels and first 2, levels 2 to 9 become 0 to 7,
  // and GL_TEXTURE_MAX_LEVEL below is set to 7.
  for (int i = first; i < count; ++i) {
    const TextureSize s = t2->levelSize(i);
    glTexImage2D(GL_TEXTURE_2D, i - first, GL_RGBA8, s.width, s.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t2->level(i).data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, count - 1 - first);
  // With one level left there is nothing to blend between, so a plain filter is used. Filter and
  // wrap are written only during an upload.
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

// Needs the GL context current. Ids that were never uploaded are not in the maps and are skipped.
void GlRenderer::Impl::FreeReleased() {
  for (uint64_t id : Mesh::TakeReleased()) {
    auto it = meshes.find(id);
    if (it == meshes.end()) continue;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    meshes.erase(it);
  }
  // A released id may belong to a plain texture or a render texture, so both maps are searched.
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

}  // namespace engine::render
