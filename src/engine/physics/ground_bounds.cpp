// The ground's height field, with the least and greatest height of every small block of cells.
// Everything near the ground asks the field for the triangles under its box every step: the tyres,
// the truck's boards and the cargo riding a metre or more above the ground, whose boxes span the
// whole level's height range in the broad phase. Bullet's field walks every cell under the box,
// through a virtual read per vertex, and drops each triangle whose heights miss the box's. Here the
// cells of a block the box misses are passed over at once, and the others are walked just as the
// field walks them: the same vertices, the same tests, the same triangles to the callback in the
// same order.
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
  // Our fields are all of one kind: heights as floats, y up, each cell split the default way.
  if (m_upAxis != 1 || bounds_.empty() || m_heightDataType != PHY_FLOAT || m_flipQuadEdges || m_useDiamondSubdivision ||
      m_useZigzagSubdivision || m_flipTriangleWinding) {
    btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
    return;
  }
  // The cells under the box, found as the field finds them: the box in unscaled grid units,
  // quantized, and one more cell on every side.
  btVector3 localMin = aabbMin * btVector3(1.f / m_localScaling[0], 1.f / m_localScaling[1], 1.f / m_localScaling[2]);
  btVector3 localMax = aabbMax * btVector3(1.f / m_localScaling[0], 1.f / m_localScaling[1], 1.f / m_localScaling[2]);
  localMin += m_localOrigin;
  localMax += m_localOrigin;
  int lo[3], hi[3];
  quantizeWithClamp(lo, localMin, 0);
  quantizeWithClamp(hi, localMax, 1);
  // Written so that a box far outside the field (or not finite) cannot overflow the arithmetic.
  const int startX = lo[0] > 0 ? lo[0] - 1 : 0,
            endX = hi[0] < m_heightStickWidth - 1 ? hi[0] + 1 : m_heightStickWidth - 1;
  const int startJ = lo[2] > 0 ? lo[2] - 1 : 0,
            endJ = hi[2] < m_heightStickLength - 1 ? hi[2] + 1 : m_heightStickLength - 1;
  const Range up(aabbMin[1], aabbMax[1]);

  // A vertex as the field makes it, operation for operation.
  const auto vertex = [this](int x, int j, btVector3& v) {
    const float height = m_heightfieldDataFloat[j * m_heightStickWidth + x];
    v.setValue((-m_width / btScalar(2.0)) + x, height - m_localOrigin.getY(), (-m_length / btScalar(2.0)) + j);
    v *= m_localScaling;
  };
  for (int j = startJ; j < endJ; ++j) {
    const Range* row = &bounds_[static_cast<size_t>((j / kBlock) * blocksX_)];
    for (int x = startX; x < endX; ++x) {
      // The cell's vertices lie within its block's bounds: a block the box misses has no
      // triangle that the field would hand on.
      if (!row[x / kBlock].overlaps(up)) continue;
      btVector3 v[3];
      vertex(x, j, v[0]);
      vertex(x, j + 1, v[1]);
      vertex(x + 1, j, v[2]);
      Range r(std::min(v[0].y(), std::min(v[1].y(), v[2].y())), std::max(v[0].y(), std::max(v[1].y(), v[2].y())));
      if (r.overlaps(up)) callback->processTriangle(v, 2 * x, j);
      // The second keeps the first's middle vertex, and the field tests it with the heights of
      // all four corners of the cell.
      v[0] = v[2];
      vertex(x + 1, j + 1, v[2]);
      r.min = std::min(r.min, v[2].y());
      r.max = std::max(r.max, v[2].y());
      if (r.overlaps(up)) callback->processTriangle(v, 2 * x + 1, j);
    }
  }
}

}  // namespace engine::physics_detail
