/*
 * Sorts a terrain's visible trees into meshes and billboards for one camera. A first pass drops
 * trees by distance and frustum and splits the rest at the billboard distance. The mesh list is
 * then cut to its limit, and meshes near the boundary gain a matching billboard.
 */
#include "engine/render/tree_lod.h"

#include <algorithm>

#include "engine/render/frustum.h"
#include "engine/render/terrain.h"

namespace engine {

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
    // The sphere sits at half height and encloses the whole tree: at scale 1 its radius is 3.5 +
    // 1.6 = 5.1.
    if (!f.VisibleSphere(p + Vec3(0, h * 0.5f, 0), h * 0.5f + w * 0.5f)) continue;
    if (d < bbD && haveMesh) near.push_back({d, i, 0});
    else far.push_back({d, i, 1});
  }
  const size_t maxFull = static_cast<size_t>(std::max(0, t.treeMaximumFullLODCount));
  auto byDistance = [](const TreePick& a, const TreePick& b) { return a.distance < b.distance; };
  if (near.size() > maxFull) {
    // Partitions without a full sort: the nearest maxFull trees end up in front, and the others
    // become plain billboards.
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
