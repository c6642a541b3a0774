// The ground's height field, with the least and greatest height of every small block of cells.
// Everything near the ground asks the field for the triangles under its box every step: the truck's
// boards and the cargo riding a metre or more above it, whose boxes span the whole level's height
// range in the broad phase. The field walks every cell under the box and drops each triangle whose
// heights miss the box's; when the blocks under the box already say that every one of them would
// miss, nothing is walked. Otherwise the field walks as before, so what reaches the callback, and in
// which order, is unchanged.
#include <algorithm>

#include "engine/physics/physics_internal.h"

namespace engine::physics_detail {

void GroundField::BuildBounds() {
  blocksX_ = (m_heightStickWidth - 1 + kBlock - 1) / kBlock;
  blocksJ_ = (m_heightStickLength - 1 + kBlock - 1) / kBlock;
  bounds_.assign(static_cast<size_t>(blocksX_) * static_cast<size_t>(blocksJ_), Range(BT_LARGE_FLOAT, -BT_LARGE_FLOAT));
  for (int j = 0; j < m_heightStickLength; ++j)
    for (int x = 0; x < m_heightStickWidth; ++x) {
      btVector3 v;
      getVertex(x, j, v);
      const float h = v[m_upAxis];
      // A vertex on a block's edge belongs to the cells on both sides of it.
      for (int bj = std::max(0, (j - 1) / kBlock); bj <= std::min(blocksJ_ - 1, j / kBlock); ++bj)
        for (int bx = std::max(0, (x - 1) / kBlock); bx <= std::min(blocksX_ - 1, x / kBlock); ++bx) {
          Range& r = bounds_[static_cast<size_t>(bj * blocksX_ + bx)];
          r.min = std::min(r.min, h);
          r.max = std::max(r.max, h);
        }
    }
}

void GroundField::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                      const btVector3& aabbMax) const {
  if (m_upAxis == 1 && !bounds_.empty()) {
    // The cells the field would walk, as it finds them, widened by one more on every side.
    const btVector3 inverse(1.f / m_localScaling[0], 1.f / m_localScaling[1], 1.f / m_localScaling[2]);
    int lo[3], hi[3];
    quantizeWithClamp(lo, aabbMin * inverse + m_localOrigin, 0);
    quantizeWithClamp(hi, aabbMax * inverse + m_localOrigin, 1);
    const int x0 = std::max(0, lo[0] - 2), x1 = std::min(m_heightStickWidth - 1, hi[0] + 2);
    const int j0 = std::max(0, lo[2] - 2), j1 = std::min(m_heightStickLength - 1, hi[2] + 2);
    const Range up(aabbMin[1], aabbMax[1]);
    bool reaches = false;
    for (int bj = j0 / kBlock; bj <= (j1 - 1) / kBlock && !reaches; ++bj)
      for (int bx = x0 / kBlock; bx <= (x1 - 1) / kBlock && !reaches; ++bx)
        reaches = bounds_[static_cast<size_t>(bj * blocksX_ + bx)].overlaps(up);
    if (!reaches) return;
  }
  btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
}

}  // namespace engine::physics_detail
