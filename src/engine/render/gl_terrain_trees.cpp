// Terrain drawn in chunks, and its trees: near ones as meshes, far ones as billboards.
#include "engine/render/gl_api.h"

#include "engine/render/gl_renderer_internal.h"

namespace engine::render {

// Chunks are cached under the terrain's address and rebuilt whole when its version() differs from
// the one stored. The tree kinds, palette and materials in the same GpuTerrain are left alone
// here; ResolveTreeKinds keeps those current.
GpuTerrain& GlRenderer::Impl::TerrainData(const Terrain& t) {
  GpuTerrain& g = terrains[&t];
  if (g.version == t.version()) return g;
  g.chunks.clear();
  g.version = t.version();
  const int cols = t.gridColumns(), rows = t.gridRows();
  const auto& grid = t.grid();
  // At most 256 quads a side reach the GPU; bigger maps are stepped through.
  const int step = std::max(1, static_cast<int>(std::ceil((std::max(cols, rows) - 1) / 256.0)));
  // Quads per side after stepping. A side of 1025 samples has 1024 quads, so step is 4 and qx is
  // 256, which the loops below cut into four chunks of 64.
  const int qx = (cols - 1) / step, qz = (rows - 1) / step;
  constexpr int kChunk = 64;
  // Grid rows run along x, cols samples each. The clamp lets the normals below ask for neighbours
  // at -1 or cols without leaving the grid.
  auto height = [&](int x, int z) {
    x = std::clamp(x, 0, cols - 1);
    z = std::clamp(z, 0, rows - 1);
    return grid[static_cast<size_t>(z) * cols + x] * t.size.y;
  };
  // Spacing of grid samples, not of vertices: a vertex multiplies it by gx, which already includes
  // step. The max keeps a one-sample side from dividing by zero.
  const float dx = t.size.x / std::max(1, cols - 1), dz = t.size.z / std::max(1, rows - 1);
  for (int cz = 0; cz < qz; cz += kChunk)
    for (int cx = 0; cx < qx; cx += kChunk) {
      const int nx = std::min(kChunk, qx - cx), nz = std::min(kChunk, qz - cz);
      auto m = std::make_unique<Mesh>();
      m->name = "terrain chunk";
      // Both loops include the end, as nx quads need nx + 1 vertices. Neighbouring chunks repeat
      // their shared border from the same samples, so heights and normals agree there and no crack
      // shows.
      for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x) {
          const int gx = (cx + x) * step, gz = (cz + z) * step;
          m->vertices.push_back({gx * dx, height(gx, gz), gz * dz});
          // Slopes come from the samples next to the vertex in the full grid, whatever step is.
          // With hl 2, hr 4 and dx 1 the x part is -1 before normalizing, so the normal leans
          // towards the lower side.
          const float hl = height(gx - 1, gz), hr = height(gx + 1, gz), hd = height(gx, gz - 1),
                      hu = height(gx, gz + 1);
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

// Serves both passes: ShadowPass hands in the light's frustum and asks for the depth program,
// which needs no material. The frustum given decides which chunks are drawn.
void GlRenderer::Impl::DrawTerrain(const Terrain& t, const Frustum& f, bool shadowPass) {
  GpuTerrain& g = TerrainData(t);
  Program* p = shadowPass ? GetProgram("TerrainShadow", nullptr, false) : GetProgram("Terrain", nullptr, true);
  if (!p) return;
  Use(*p);
  const Vec3 origin = t.GetPosition();
  // Chunk vertices are local to the terrain, so its world position is handed over separately and
  // is not baked into the meshes.
  if (p->uTerrainOrigin >= 0) glUniform3fv(p->uTerrainOrigin, 1, glm::value_ptr(origin));
  if (!shadowPass) {
    Material& m = g.material;
    m.SetColor("_GrassColor", t.grassColor);
    m.SetColor("_RockColor", t.rockColor);
    m.SetFloat("_DetailTiling", std::max(0.01f, t.detailTiling));
    // Loads only when the name changes or no texture is set yet. A failed load leaves white in the
    // slot, which also keeps the same name from being tried again on each draw.
    if (g.detailName != t.detailTexture || !m.GetTexture("_DetailTex")) {
      g.detailName = t.detailTexture;
      auto tex = t.detailTexture.empty() ? nullptr : Texture2D::Load(t.detailTexture);
      m.SetTexture("_DetailTex", std::shared_ptr<Texture>(tex ? tex : white));
    }
    if (g.grainName != t.grainTexture || !m.GetTexture("_GrainTex")) {
      g.grainName = t.grainTexture;
      auto tex = t.grainTexture.empty() ? nullptr : Texture2D::Load(t.grainTexture);
      // Kept because white fills the slot when there is no grain, so the slot alone cannot tell;
      // _GrainAmount is set from this flag on each camera draw.
      g.hasGrain = tex != nullptr;
      m.SetTexture("_GrainTex", std::shared_ptr<Texture>(tex ? tex : white));
    }
    m.SetFloat("_GrainTiling", std::max(0.01f, t.grainTiling));
    m.SetFloat("_GrainDistance", std::max(0.01f, t.grainDistance));
    m.SetFloat("_GrainAmount", g.hasGrain ? 1.0f : 0.0f);
    ApplyMaterial(*p, &m, nullptr);
  }
  for (const TerrainChunk& c : g.chunks) {
    const Bounds b{c.bounds.min + origin, c.bounds.max + origin};
    if (!f.Visible(b)) continue;
    // Upload unbinds the vertex array after filling buffers, so the bind has to come after it.
    const GpuMesh* gm = Upload(*c.mesh);
    glBindVertexArray(gm->vao);
    glDrawElements(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr);
    stats->drawCalls++;
    stats->triangles += gm->indexCount / 3;
  }
}

void GlRenderer::Impl::ResolveTreeKinds(const Terrain& t, GpuTerrain& g) {
  const int count = t.treeKindCount();
  bool same = g.kindsResolved && static_cast<int>(g.kinds.size()) == count;
  // Stops at the first kind whose mesh name differs; one difference rebuilds the whole list.
  for (int k = 0; same && k < count; ++k) same = g.kinds[k].meshName == t.TreeMeshName(k);
  if (!same) {
    g.kinds.clear();
    g.anyTreeMesh = false;
    for (int k = 0; k < count; ++k) {
      GpuTerrain::TreeKind kind;
      kind.meshName = t.TreeMeshName(k);
      // A kind with no mesh stays in the list with null mesh and outline, so that tr.kind still
      // indexes it; DrawBillboards then falls back to billboardQuad.
      kind.mesh = kind.meshName.empty() ? nullptr : meshes::Get(kind.meshName);
      if (kind.mesh) kind.outline = TreeOutline(*kind.mesh);
      g.anyTreeMesh |= kind.mesh != nullptr;
      g.kinds.push_back(std::move(kind));
    }
    g.kindsResolved = true;
  }
  if (!g.paletteResolved || g.paletteName != t.treePalette) {
    g.paletteName = t.treePalette;
    // Marked before the load, so a palette that fails is logged once per name and not on each
    // call.
    g.paletteResolved = true;
    std::shared_ptr<Texture> palette = treePalette;
    if (!t.treePalette.empty()) {
      if (auto tex = Texture2D::Load(t.treePalette)) {
        // Point sampling keeps neighbouring palette colours from blending. Handle reads both modes
        // when it uploads the texture.
        tex->filterMode = FilterMode::Point;
        tex->wrapMode = WrapMode::Clamp;
        palette = tex;
      } else {
        Log::Write("Terrain on " + const_cast<Terrain&>(t).object().Path() + ": tree palette '" + t.treePalette +
                   "' cannot be loaded; the trees keep the default colours");
      }
    }
    // Each terrain gets its own copies of the shared materials, so setting its palette does not
    // recolour another terrain's trees.
    g.treeMaterial = treeMaterial;
    g.treeMaterial.SetTexture("_MainTex", palette);
    g.treeFadeMaterial = treeFadeMaterial;
    g.treeFadeMaterial.SetTexture("_MainTex", palette);
    g.billboardMaterial = billboardMaterial;
    g.billboardMaterial.SetTexture("_MainTex", palette);
    g.billboardFadeMaterial = billboardFadeMaterial;
    g.billboardFadeMaterial.SetTexture("_MainTex", palette);
  }
}

// Picks the trees of the first terrain the camera draws: which are near meshes, which far billboards.
// One terrain with trees per scene is what the levels use. Returns that terrain, or none.
const Terrain* GlRenderer::Impl::PickCameraTrees(RenderSystem& system, Camera& cam, const Vec3& camPos) {
  // Cleared up front because the loop may find no terrain, and ShadowPass and DrawBillboards would
  // otherwise draw the last camera's trees.
  treeMeshes.clear();
  near.clear();
  far.clear();
  for (Terrain* t : system.terrains()) {
    if (!cam.DrawsLayer(t->object().layer())) continue;
    GpuTerrain& g = TerrainData(*t);
    // Must precede PickTrees, which takes anyTreeMesh, and BuildTreeMeshItems, which reads the
    // kinds and materials set here.
    ResolveTreeKinds(*t, g);
    PickTrees(*t, camPos, pass.viewProj, g.anyTreeMesh, near, far);
    BuildTreeMeshItems(*t, g);
    return t;
  }
  return nullptr;
}

// The items keep bare pointers to the meshes and materials in g, so they hold only until
// ResolveTreeKinds rebuilds those.
void GlRenderer::Impl::BuildTreeMeshItems(const Terrain& t, const GpuTerrain& g) {
  treeMeshes.clear();
  const auto& trees = t.treeInstances();
  for (const TreePick& n : near) {
    const TreeInstance& tr = trees[n.index];
    const Mesh* mesh = g.kinds[static_cast<size_t>(tr.kind)].mesh.get();
    // A kind without a mesh is drawn by its outline only, however near.
    if (!mesh) continue;
    const Vec3 p = t.TreeWorldPosition(tr);
    // A turn per tree from its index, so a forest is not a parade of clones.
    const float yaw = static_cast<float>((n.index * 2654435761u) % 360u) * math::kDeg2Rad;
    // Applied right to left: scale, turn, move. Tree index 1 gets a yaw of 2654435761 % 360 = 241
    // degrees, the same each frame.
    Mat4 m = glm::translate(Mat4(1), p) * glm::rotate(Mat4(1), yaw, Vec3(0, 1, 0)) *
             glm::scale(Mat4(1), Vec3(tr.widthScale, tr.heightScale, tr.widthScale));
    // For near trees a fade of 0 means whole; in the far list whole is 1. The value also travels
    // to the shader in params.w.
    const Material& mat = n.fade > 0 ? g.treeFadeMaterial : g.treeMaterial;
    treeMeshes.push_back({mat.id(), mesh->id(), true, &mat, mesh, m,
                          Vec4(tr.color.r, tr.color.g, tr.color.b, n.fade), n.distance});
  }
  // Whole trees before fading ones, and each kind together, so each kind is one instanced draw.
  std::stable_sort(treeMeshes.begin(), treeMeshes.end(), [](const DrawItem& a, const DrawItem& b) {
    if ((a.params.w <= 0) != (b.params.w <= 0)) return a.params.w <= 0;
    return a.meshId < b.meshId;
  });
}

// Must get the terrain PickCameraTrees returned, since the indices in far point into that
// terrain's treeInstances().
void GlRenderer::Impl::DrawBillboards(const Terrain& t) {
  if (far.empty()) return;
  GpuTerrain& g = TerrainData(t);
  const auto& trees = t.treeInstances();
  glDisable(GL_CULL_FACE);
  for (size_t kind = 0; kind < g.kinds.size(); ++kind) {
    const Mesh* outline = g.kinds[kind].outline ? g.kinds[kind].outline.get() : billboardQuad.get();
    // Whole and fading trees use different materials, so each kind takes at most two instanced
    // draws: three kinds, six draws at most.
    for (int fading = 0; fading < 2; ++fading) {
      Material& mat = fading ? g.billboardFadeMaterial : g.billboardMaterial;
      instances.clear();
      for (const TreePick& fp : far) {
        // A fade of 1 passes only in the first round, 0.4 only in the second.
        if ((fp.fade < 1) != (fading == 1)) continue;
        const TreeInstance& tr = trees[fp.index];
        if (static_cast<size_t>(tr.kind) != kind) continue;
        const Vec3 pos = t.TreeWorldPosition(tr);
        InstanceData d{};
        // Here m is no matrix: its first six floats carry position, width, height and fade, and
        // the rest stay zero. The TreeBillboard program has to unpack them in this order.
        d.m[0] = pos.x;
        d.m[1] = pos.y;
        d.m[2] = pos.z;
        d.m[3] = tr.widthScale;
        d.m[4] = tr.heightScale;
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
      Draw(*Upload(*outline), instances.size(), static_cast<int>(outline->triangleCount()));
    }
  }
  glEnable(GL_CULL_FACE);
  stats->treeBillboards += static_cast<int>(far.size());
}

}  // namespace engine::render
