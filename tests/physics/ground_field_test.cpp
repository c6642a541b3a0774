// The ground's height field with its block bounds hands every query the same triangles, in the same
// order, as Bullet's plain height field: boxes high above the ground, grazing it, dug into it, over
// its edges and outside it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/physics/physics_internal.h"

namespace {

using engine::physics_detail::GroundField;

struct Collect : btTriangleCallback {
  std::vector<float> seen;
  void processTriangle(btVector3* t, int part, int index) override {
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) seen.push_back(t[i][k]);
    seen.push_back(static_cast<float>(part));
    seen.push_back(static_cast<float>(index));
  }
};

TEST(GroundField, HandsEveryBoxTheSameTrianglesAsThePlainField) {
  constexpr int kColumns = 65, kRows = 49;  // not a multiple of the blocks, to reach the far edges
  std::vector<float> heights(kColumns * kRows);
  for (int j = 0; j < kRows; ++j)
    for (int x = 0; x < kColumns; ++x)
      heights[static_cast<size_t>(j * kColumns + x)] =
          3.0f * std::sin(0.21f * x) * std::cos(0.17f * j) + 0.4f * std::sin(1.3f * x + 0.7f * j);
  const float lo = *std::min_element(heights.begin(), heights.end());
  const float hi = *std::max_element(heights.begin(), heights.end());
  btHeightfieldTerrainShape plain(kColumns, kRows, heights.data(), lo, hi, 1, false);
  GroundField ours(kColumns, kRows, heights.data(), lo, hi, 1, false);
  const btVector3 scale(1.9f, 1.0f, 2.3f);
  plain.setLocalScaling(scale);
  ours.setLocalScaling(scale);
  ours.BuildBounds();

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> across(-75, 75), height(-6, 8), size(0.05f, 6.0f);
  int skipped = 0, walked = 0;
  for (int i = 0; i < 4000; ++i) {
    const btVector3 centre(across(rng), height(rng), across(rng));
    const btVector3 half(size(rng), 0.3f * size(rng), size(rng));
    Collect a, b;
    plain.processAllTriangles(&a, centre - half, centre + half);
    ours.processAllTriangles(&b, centre - half, centre + half);
    ASSERT_EQ(a.seen, b.seen) << "box " << i << " at " << centre.x() << " " << centre.y() << " " << centre.z();
    (a.seen.empty() ? skipped : walked)++;
  }
  // Both kinds of box came up often enough to mean something.
  EXPECT_GT(skipped, 500);
  EXPECT_GT(walked, 500);
}

}  // namespace
