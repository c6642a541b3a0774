/*
 * Models five kinds of tree as small triangle meshes and writes each as a Wavefront OBJ file. Each
 * kind has a function that fills its own Builder, stacking stems, cones and leaf lumps out of
 * rings of points, and Write then turns the points and triangles into text. StemOf holds the main
 * stems' measures, so the meshes and other callers read the same numbers. Nothing is random, so
 * the same shapes come out on every run.
 */
#include "level_gen/trees.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace levelgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct P3 {
  double x, y, z;
};

// A mesh under construction: positions, one palette texel per triangle.
struct Builder {
  std::vector<P3> v;
  std::vector<std::array<int, 4>> tris;  // three vertex indices and the texel

  int Add(P3 p) {
    v.push_back(p);
    return static_cast<int>(v.size()) - 1;
  }
  // Outward faces: the renderer culls the back of what it draws.
  void Tri(int a, int b, int c, int texel) { tris.push_back({a, b, c, texel}); }

  // A ring of `sides` points about the upright axis through (cx, cz).
  std::vector<int> Ring(double cx, double y, double cz, double r, int sides, double turn = 0, double wobble = 0) {
    std::vector<int> ring;
    for (int i = 0; i < sides; ++i) {
      const double a = turn + 2 * kPi * i / sides;
      const double rr = r * (1 + wobble * std::sin(i * 2.3 + turn * 5));
      ring.push_back(Add({cx + rr * std::cos(a), y, cz + rr * std::sin(a)}));
    }
    return ring;
  }
  // Side faces between two rings of the same size, the lower first.
  void Band(const std::vector<int>& lo, const std::vector<int>& hi, int texel) {
    const size_t n = lo.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      Tri(lo[i], hi[i], lo[j], texel);
      Tri(lo[j], hi[i], hi[j], texel);
    }
  }
  // `up` means the apex lies on the upper side; a downward cap swaps two corners so that its faces
  // look down.
  void Cap(const std::vector<int>& ring, int apex, bool up, int texel) {
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      if (up) Tri(ring[i], apex, ring[j], texel);
      else Tri(ring[j], apex, ring[i], texel);
    }
  }
  // The underside rises 0.15 to its middle, a shallow hollow rather than a flat disc.
  void Cone(double y0, double r, double y1, int sides, double turn, int texel) {
    const auto base = Ring(0, y0, 0, r, sides, turn, 0.08);
    Cap(base, Add({0, y1, 0}), true, texel);
    Cap(base, Add({0, y0 + 0.15, 0}), false, texel);
  }
  // Not for kBush: its stem is all zeros, which gives Stem no direction to follow.
  void MainStem(TreeKind kind, int texel) {
    const TreeStem t = StemOf(kind);
    Stem({0, 0, 0}, {t.topX, t.topY, t.topZ}, t.base, t.tip, 6, texel);
  }
  // A tapering stem from `from` towards `to`, `sides` sided.
  void Stem(P3 from, P3 to, double r0, double r1, int sides, int texel) {
    // Rings square to the stem: two axes across it.
    const P3 d{to.x - from.x, to.y - from.y, to.z - from.z};
    const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const P3 a{d.x / len, d.y / len, d.z / len};
    // The helper axis must not run along the stem, or the cross product shrinks to nothing; a
    // nearly upright stem therefore takes x instead of y.
    P3 u = std::fabs(a.y) < 0.9 ? P3{0, 1, 0} : P3{1, 0, 0};
    P3 s1{a.y * u.z - a.z * u.y, a.z * u.x - a.x * u.z, a.x * u.y - a.y * u.x};
    const double l1 = std::sqrt(s1.x * s1.x + s1.y * s1.y + s1.z * s1.z);
    s1 = {s1.x / l1, s1.y / l1, s1.z / l1};
    const P3 s2{a.y * s1.z - a.z * s1.y, a.z * s1.x - a.x * s1.z, a.x * s1.y - a.y * s1.x};
    auto ring = [&](P3 c, double r) {
      std::vector<int> out;
      for (int i = 0; i < sides; ++i) {
        const double t = 2 * kPi * i / sides;
        const double cs = std::cos(t), sn = std::sin(t);
        // Cosine goes with s2 and sine with s1 so the points turn the same way as in Ring;
        // swapped, the stem's faces would point inward.
        out.push_back(Add({c.x + r * (cs * s2.x + sn * s1.x), c.y + r * (cs * s2.y + sn * s1.y),
                           c.z + r * (cs * s2.z + sn * s1.z)}));
      }
      return out;
    };
    const auto lo = ring(from, r0), hi = ring(to, r1);
    Band(lo, hi, texel);
    Cap(hi, Add(to), true, texel);
  }
  // A lumpy ball of leaves: rings of latitude between two poles.
  void Blob(P3 c, double rx, double ry, int sides, int rings, double lump, int texel) {
    std::vector<std::vector<int>> band;
    for (int k = 1; k < rings; ++k) {
      const double phi = kPi * k / rings;
      const double y = c.y - ry * std::cos(phi);
      band.push_back(Ring(c.x, y, c.z, rx * std::sin(phi), sides, k * 0.4, lump));
    }
    for (size_t k = 0; k + 1 < band.size(); ++k) Band(band[k], band[k + 1], texel);
    Cap(band.front(), Add({c.x, c.y - ry, c.z}), false, texel);
    Cap(band.back(), Add({c.x, c.y + ry, c.z}), true, texel);
  }

  bool Write(const std::filesystem::path& file, const char* comment) const {
    std::ostringstream o;
    o << "# " << comment << "\n";
    char line[96];
    // The engine mirrors x on the way in, so x goes out mirrored and the faces keep their side.
    for (const P3& p : v) {
      std::snprintf(line, sizeof line, "v %.3f %.3f %.3f\n", -p.x, p.y, p.z);
      o << line;
    }
    for (int t = 0; t < kPaletteTexels; ++t) {
      // The middle of each texel, clear of its neighbours: texel 0 gives 0.0625 and texel 3 gives
      // 0.4375.
      std::snprintf(line, sizeof line, "vt %.4f 0.5\n", (t + 0.5) / static_cast<double>(kPaletteTexels));
      o << line;
    }
    // OBJ counts from 1, hence the + 1 on both indices.
    for (const auto& t : tris)
      o << "f " << t[0] + 1 << "/" << t[3] + 1 << " " << t[1] + 1 << "/" << t[3] + 1 << " " << t[2] + 1 << "/"
        << t[3] + 1 << "\n";
    // The folder must already exist; a file that cannot be opened gives false.
    std::ofstream out(file, std::ios::trunc);
    out << o.str();
    return static_cast<bool>(out);
  }
};

Builder Pine() {
  Builder b;
  b.MainStem(kPine, kBark);
  // Each cone starts 1.2 below the tip of the one before, so no gap shows, and the trunk's top at
  // 1.9 ends inside the lowest cone.
  b.Cone(1.5, 1.6, 4.2, 8, 0.0, kNeedles);
  b.Cone(3.0, 1.25, 5.7, 8, 0.4, kNeedles);
  b.Cone(4.5, 0.85, 7.0, 7, 0.8, kNeedles);
  return b;
}

Builder Broadleaf() {
  Builder b;
  b.MainStem(kBroadleaf, kBark);
  b.Stem({0.05, 2.4, 0}, {0.9, 3.8, 0.3}, 0.1, 0.06, 4, kBark);
  b.Blob({0.1, 4.5, 0}, 2.3, 1.9, 9, 5, 0.12, kLeavesA);
  b.Blob({0.9, 5.4, 0.5}, 1.4, 1.2, 7, 4, 0.1, kLeavesA);
  return b;
}

// A second broadleaf: taller and narrower, in the palette's second leaf colour.
Builder BroadleafB() {
  Builder b;
  b.MainStem(kBroadleafB, kBark);
  b.Blob({0, 4.4, 0}, 1.6, 2.2, 8, 5, 0.14, kLeavesB);
  b.Blob({-0.4, 6.0, 0.2}, 1.1, 1.1, 7, 4, 0.1, kLeavesB);
  return b;
}

Builder Bush() {
  Builder b;
  b.Stem({0, 0, 0}, {0, 0.4, 0}, 0.08, 0.06, 4, kBark);
  // Each lump's centre is as high as its vertical radius, so all three just touch the ground.
  b.Blob({0, 0.75, 0}, 1.1, 0.75, 8, 4, 0.15, kBushLeaves);
  b.Blob({0.7, 0.55, 0.4}, 0.7, 0.55, 7, 4, 0.12, kBushLeaves);
  b.Blob({-0.6, 0.5, -0.3}, 0.65, 0.5, 7, 4, 0.12, kBushLeaves);
  return b;
}

// A dead tree: a grey trunk and a few bare branches reaching up.
Builder Dead() {
  Builder b;
  b.MainStem(kDead, kDeadWood);
  // The branches start inside the trunk, which hides their open ends: at height 4.0 its axis is at
  // x = 0.2 * 4.0 / 5.6, about 0.14, and the third branch starts at 0.16. Move them along if
  // StemOf(kDead) changes.
  b.Stem({0.08, 2.2, 0}, {1.5, 3.9, 0.3}, 0.1, 0.03, 4, kDeadWood);
  b.Stem({0.12, 3.1, 0.05}, {-1.2, 4.6, -0.4}, 0.08, 0.03, 4, kDeadWood);
  b.Stem({0.16, 4.0, 0.08}, {0.6, 5.2, -1.0}, 0.06, 0.02, 4, kDeadWood);
  b.Stem({0.14, 3.6, 0.07}, {0.3, 4.5, 1.2}, 0.06, 0.02, 4, kDeadWood);
  return b;
}

}  // namespace

TreeStem StemOf(TreeKind kind) {
  switch (kind) {
    case kPine: return {0, 1.9, 0, 0.2, 0.14};
    case kBroadleaf: return {0.1, 3.4, 0, 0.24, 0.16};
    case kBroadleafB: return {0, 3.8, 0, 0.2, 0.12};
    case kDead: return {0.2, 5.6, 0.1, 0.24, 0.05};
    case kBush:
    case kTreeKinds: break;
  }
  return {};
}

const char* TreeMeshFile(TreeKind kind) {
  switch (kind) {
    case kPine: return "meshes/tree_pine.obj";
    case kBroadleaf: return "meshes/tree_broadleaf.obj";
    case kBroadleafB: return "meshes/tree_broadleaf_b.obj";
    case kBush: return "meshes/tree_bush.obj";
    case kDead: return "meshes/tree_dead.obj";
    default: return "meshes/tree_pine.obj";
  }
}

bool WriteTreeMeshes(const std::filesystem::path& meshesDir) {
  // The mesh names already begin with "meshes/", so they are joined to the parent: out/meshes
  // gives out, then out/meshes/tree_pine.obj. A trailing slash would make the parent out/meshes
  // and double the folder.
  const std::filesystem::path root = meshesDir.parent_path();
  // The first failure stops the chain, leaving the files already written in place.
  return Pine().Write(root / TreeMeshFile(kPine), "Pine: three cones of needles on a short trunk, 7 m.") &&
         Broadleaf().Write(root / TreeMeshFile(kBroadleaf), "Broadleaf: a round crown of two lumps, 6.6 m.") &&
         BroadleafB().Write(root / TreeMeshFile(kBroadleafB), "Broadleaf: tall and narrow, 7 m.") &&
         Bush().Write(root / TreeMeshFile(kBush), "Bush: three low lumps of leaves, 1.5 m.") &&
         Dead().Write(root / TreeMeshFile(kDead), "Dead tree: a bare trunk and branches, 5.6 m.");
}

}  // namespace levelgen
