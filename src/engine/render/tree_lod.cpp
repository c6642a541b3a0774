/*
 * Reduces a tree mesh to a flat stack of quads, and sorts a terrain's trees into mesh and
 * billboard lists for one view. The outline is built by slicing the triangles just inside each
 * pair of neighbouring vertex heights and turning the widest reach from the upright axis into a
 * mirrored band. Picking culls by distance and view, splits at the billboard distance, moves
 * surplus meshes to billboards, then doubles the trees in the fade band. Sorting comes last
 * because the earlier steps append to the billboard list and reorder the mesh list.
 */
#include "engine/render/tree_lod.h"

#include <algorithm>
#include <cmath>

#include "engine/render/frustum.h"
#include "engine/render/mesh.h"
#include "engine/render/terrain.h"

namespace engine {

std::unique_ptr<Mesh> TreeOutline(const Mesh& tree) {
  auto result = std::make_unique<Mesh>();
  Mesh& out = *result;
  out.name = tree.name + " outline";
  const auto& v = tree.vertices;
  const size_t tris = tree.indices.size() / 3;
  // Unusable input gives a mesh with a name and no geometry, not null.
  if (v.empty() || tree.uv.size() != v.size() || tris == 0) return result;
  size_t lowest = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i].y < v[lowest].y) lowest = i;
  const float barkU = tree.uv[lowest].x;
  float leafU = barkU;
  float top = v[lowest].y;
  std::vector<float> levels;
  for (size_t i = 0; i < v.size(); ++i) {
    top = std::max(top, v[i].y);
    // Heights snap to 5 cm steps so near-equal vertices share one level: 1.23 and 1.26 both become
    // 1.25.
    levels.push_back(std::round(v[i].y * 20.0f) / 20.0f);
    // With several colours besides the bark's, the last vertex's wins; with none, leaves keep the
    // bark's.
    if (std::fabs(tree.uv[i].x - barkU) > 1e-4f) leafU = tree.uv[i].x;
  }
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  // Widest cross-section at height y of the leaf (or bark) triangles: where their edges cross it.
  auto radius = [&](float y, bool leaves) {
    float r = 0;
    for (size_t t = 0; t < tris; ++t) {
      const uint32_t a = tree.indices[t * 3], b = tree.indices[t * 3 + 1], c = tree.indices[t * 3 + 2];
      // One corner of another colour is enough to count the triangle as leaves.
      const bool bark = std::fabs(tree.uv[a].x - barkU) < 1e-4f && std::fabs(tree.uv[b].x - barkU) < 1e-4f &&
                        std::fabs(tree.uv[c].x - barkU) < 1e-4f;
      if (bark == leaves) continue;
      const Vec3 p[3] = {v[a], v[b], v[c]};
      for (int e = 0; e < 3; ++e) {
        const Vec3 &p0 = p[e], &p1 = p[(e + 1) % 3];
        if ((p0.y - y) * (p1.y - y) > 0) continue;
        // A level edge has no single crossing and would divide by nearly zero, so its first end is
        // measured.
        const float k = std::fabs(p1.y - p0.y) < 1e-6f ? 0.0f : (y - p0.y) / (p1.y - p0.y);
        const Vec3 q = p0 + (p1 - p0) * k;
        r = std::max(r, std::sqrt(q.x * q.x + q.z * q.z));
      }
    }
    return r;
  };
  // Measured 1 cm above the base, this caps side branches: a 0.2 m trunk allows 0.32 m.
  const float trunkLimit = radius(v[lowest].y + 0.01f, false) * 1.5f + 0.02f;
  for (size_t i = 0; i + 1 < levels.size(); ++i) {
    const float y0 = levels[i], y1 = levels[i + 1];
    if (y1 - y0 < 0.01f) continue;
    // Just inside the band, so a cone that starts where another ends does not widen the one below.
    const float e = std::min(0.01f, (y1 - y0) * 0.25f);
    float r0 = radius(y0 + e, true), r1 = radius(y1 - e, true);
    const bool leaves = r0 > 0 || r1 > 0;
    if (!leaves) {
      // A bare trunk or branch: far off only the stem shows, never a solid block of bark.
      r0 = std::min(radius(y0 + e, false), trunkLimit);
      r1 = std::min(radius(y1 - e, false), trunkLimit);
      if (r0 <= 0 && r1 <= 0) continue;
    }
    const float u = leaves ? leafU : barkU;
    // Bands share no vertices, since colour and radius may jump where they meet. Each has a lower
    // row 0, 1, 2 and an upper row 3, 4, 5, joined by four triangles.
    const uint32_t base = static_cast<uint32_t>(out.vertices.size());
    for (const auto& [y, r] : {std::pair{y0, r0}, std::pair{y1, r1}}) {
      for (int side = -1; side <= 1; ++side) {
        out.vertices.push_back({side * r, y, u});
        out.uv.push_back({static_cast<float>(side), leaves ? 1.0f : 0.0f});
      }
    }
    for (uint32_t k = 0; k < 2; ++k)
      out.indices.insert(out.indices.end(), {base + k, base + k + 1, base + 3 + k, base + k + 1, base + 4 + k,
                                             base + 3 + k});
  }
  out.normals.assign(out.vertices.size(), Vec3(0, 0, -1));
  out.RecalculateBounds();
  return result;
}

void PickTrees(const Terrain& t, const Vec3& camPos, const Mat4& viewProj, bool haveMesh, std::vector<TreePick>& near,
               std::vector<TreePick>& far) {
  near.clear();
  far.clear();
  if (!t.drawTreesAndFoliage) return;
  const render::Frustum f = render::Frustum::From(viewProj);
  const auto& trees = t.treeInstances();
  const float maxD = std::max(0.0f, t.treeDistance);
  const float bbD = std::max(0.0f, t.treeBillboardDistance);
  const Vec3 origin = t.GetPosition();
  for (uint32_t i = 0; i < trees.size(); ++i) {
    const TreeInstance& tr = trees[i];
    const Vec3 p = origin + tr.position * t.size;
    const float d = glm::distance(p, camPos);
    if (d > maxD) continue;
    const float h = kTreeHeight * tr.heightScale, w = kTreeWidth * tr.widthScale;
    // The sphere sits at mid-height; at scale 1 its radius is 3.5 + 1.6 = 5.1 m, enough for the
    // crown's corners.
    if (!f.VisibleSphere(p + Vec3(0, h * 0.5f, 0), h * 0.5f + w * 0.5f)) continue;
    if (d < bbD && haveMesh) near.push_back({d, i, 0});
    else far.push_back({d, i, 1});
  }
  const size_t maxFull = static_cast<size_t>(std::max(0, t.treeMaximumFullLODCount));
  auto byDistance = [](const TreePick& a, const TreePick& b) { return a.distance < b.distance; };
  if (near.size() > maxFull) {
    // Only the split matters here: the nearest maxFull come first, in no order. This must precede
    // the fade pass, or a moved tree could get two billboards.
    std::nth_element(near.begin(), near.begin() + static_cast<long>(maxFull), near.end(), byDistance);
    for (size_t k = maxFull; k < near.size(); ++k) far.push_back({near[k].distance, near[k].index, 1});
    near.resize(maxFull);
  }
  const float fade = std::max(0.0f, t.treeCrossFadeLength);
  const float fadeStart = bbD - fade;
  for (TreePick& n : near)
    if (fade > 0 && n.distance > fadeStart) {
      // With a billboard distance of 50 and a fade of 5, a tree at 47 gets (47 - 45) / 5 = 0.4.
      n.fade = std::clamp((n.distance - fadeStart) / fade, 0.0f, 1.0f);
      far.push_back({n.distance, n.index, n.fade});
    }
  // Near to far, so hidden fragments fail the depth test before they are shaded.
  std::sort(near.begin(), near.end(), byDistance);
  std::sort(far.begin(), far.end(), byDistance);
}

}  // namespace engine
