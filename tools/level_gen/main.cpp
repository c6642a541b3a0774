// varnok_levelgen ASSETS OUTDIR: builds every level scene described in ASSETS/levels/*.json into
// OUTDIR: the height map (terrain/NAME.raw), the ground's colours (textures/NAME_ground.png), the
// fine grain all of them share (textures/ground_grain.png), the water's surface
// (meshes/NAME_water.obj) and the scene file itself (scenes/NAME.json), then OUTDIR/.levels-stamp.
// The descriptions are small and hand-written; everything else about a level is computed here, the
// same on every machine.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "level_gen/ground.h"
#include "level_gen/level.h"
#include "level_gen/noise.h"
#include "level_gen/scene.h"
#include "level_gen/setting.h"
#include "level_gen/trees.h"

namespace fs = std::filesystem;
using levelgen::Json;

namespace {

// The water's surface as one mesh: a flat quad at the water line over every cell of the height
// field where the ground dips under it. The terrain hides the parts over dry ground, so the shore
// follows the ground, and no two pieces of water overlap or meet at a seam.
bool WriteWater(const levelgen::Ground& g, const fs::path& file) {
  std::ostringstream v, uv, f;
  std::map<std::pair<int, long>, int> index;  // (sample, water line in mm) -> vertex number
  auto vertex = [&](int x, int z, double line) {
    const auto key = std::make_pair(z * g.n + x, std::lround(line * 1000));
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    const int number = static_cast<int>(index.size()) + 1;
    // OBJ files are right-handed: the engine mirrors x on the way in.
    char line_[96];
    std::snprintf(line_, sizeof line_, "v %.3f %.3f %.3f\n", -x * g.spacing, line, z * g.spacing);
    v << line_;
    // The depth of water over the ground here, for the surface's shader: clear in the shallows,
    // dark over the deep, and fading out where the ground rises through it.
    std::snprintf(line_, sizeof line_, "vt %.3f 0\n", std::clamp(line - g.h[z * g.n + x], -2.0, 20.0));
    uv << line_;
    index.emplace(key, number);
    return number;
  };
  int cells = 0;
  for (int z = 0; z + 1 < g.n; ++z)
    for (int x = 0; x + 1 < g.n; ++x) {
      const int k[4] = {z * g.n + x, z * g.n + x + 1, (z + 1) * g.n + x, (z + 1) * g.n + x + 1};
      double line = levelgen::Ground::kNoWater, lowest = 1e9;
      for (int c : k) {
        line = std::max(line, g.waterLine[c]);
        lowest = std::min(lowest, g.h[c]);
      }
      if (line == levelgen::Ground::kNoWater || lowest >= line) continue;
      // Counter-clockwise seen from above in the file's mirrored frame.
      const int a = vertex(x + 1, z, line), b = vertex(x + 1, z + 1, line), c = vertex(x, z + 1, line),
                d = vertex(x, z, line);
      f << "f " << a << "/" << a << "/1 " << b << "/" << b << "/1 " << c << "/" << c << "/1 " << d << "/" << d
        << "/1\n";
      ++cells;
    }
  std::ofstream out(file, std::ios::trunc);
  out << "# water surface: " << cells << " cells; u is the depth (m)\nvn 0 1 0\n" << v.str() << uv.str() << f.str();
  return static_cast<bool>(out);
}

bool WriteHeights(const levelgen::Ground& g, const fs::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const double range = g.maxH - g.minH;
  for (double v : g.h) {
    const double t = std::clamp((v - g.minH) / range, 0.0, 1.0);
    const unsigned s = static_cast<unsigned>(std::lround(t * 65535.0));
    const char bytes[2] = {static_cast<char>(s & 0xff), static_cast<char>(s >> 8)};
    out.write(bytes, 2);
  }
  return static_cast<bool>(out);
}

struct Rgb {
  double r, g, b;
};
Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
double Smooth01(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// The ground's colours by rule: grass with dry patches, the dirt track with its wheel ruts, mud
// where the track is rough or wet, gravel under water, rock where it is steep.
// The ground's fine grain, shared by every level: grey around mid-grey, clods and pebbles a few
// centimetres across, tiling seamlessly. The terrain multiplies it in near the camera.
bool WriteGrain(const fs::path& file, int res, double soilContrast, double stoneDepth) {
  const levelgen::Noise noise(7);
  std::vector<double> v(static_cast<size_t>(res) * res);
  double sum = 0;
  for (int row = 0; row < res; ++row)
    for (int col = 0; col < res; ++col) {
      const double u = (col + 0.5) / res, w = (row + 0.5) / res;
      auto fbm = [&](int from, int to, double falloff, double shift) {
        double sum = 0, amp = 1, norm = 0;
        for (int period = from; period <= to; period *= 2) {
          sum += amp * noise.Tiled(u * period + shift, w * period - shift, period);
          norm += amp;
          amp *= falloff;
        }
        return sum / norm;
      };
      // Soil and grass blades at every scale from a few centimetres to a third of a metre, and
      // small stones: the rounded peaks of a second noise, darker than the soil around them.
      const double soil = fbm(8, 128, 0.7, 0.0);
      const double stones = std::clamp((fbm(24, 48, 0.5, 40.0) - 0.35) / 0.25, 0.0, 1.0);
      const double x = 0.5 + soilContrast * soil - stoneDepth * stones * stones;
      v[static_cast<size_t>(row) * res + col] = x;
      sum += x;
    }
  const double scale = 0.5 / (sum / static_cast<double>(v.size()));  // a mean of exactly one half
  std::vector<unsigned char> px(v.size() * 3);
  for (size_t i = 0; i < v.size(); ++i) {
    const auto g = static_cast<unsigned char>(std::lround(std::clamp(v[i] * scale, 0.0, 1.0) * 255));
    px[i * 3] = px[i * 3 + 1] = px[i * 3 + 2] = g;
  }
  return stbi_write_png(file.c_str(), res, res, 3, px.data(), res * 3) != 0;
}

bool WriteColours(const levelgen::Description& d, const levelgen::Ground& g, const fs::path& file, int res) {
  const levelgen::Noise noise(d.seed + 101);
  std::vector<unsigned char> px(static_cast<size_t>(res) * res * 3);
  const levelgen::Setting& look = d.look;
  auto rgb = [](const levelgen::Rgb3& c) { return Rgb{c[0], c[1], c[2]}; };
  const Rgb grass = rgb(look.grass), dry = rgb(look.dry), dirt = rgb(look.dirt), rut = rgb(look.rut),
            mud = rgb(look.mud), gravel = rgb(look.gravel), rock = rgb(look.rock), darkRock = rgb(look.darkRock);
  const double dryBias = look.dryShare - 0.5;
  const double texel = d.size / res;
  for (int row = 0; row < res; ++row) {
    const double z = (row + 0.5) * texel;
    for (int col = 0; col < res; ++col) {
      const double x = (col + 0.5) * texel;
      const double fine = noise.Fbm(x / 1.7, z / 1.7, 2);
      const double patch = noise.Fbm(x / 30.0, z / 30.0, 3);
      // Tufts and clumps a few metres across: smaller than the patches, larger than a texel, so
      // the grass near the truck is not one smooth sheet.
      const double clump = noise.Fbm(x / 4.5 + 31, z / 4.5 - 17, 2);
      Rgb c = Mix(grass, dry, 0.5 + dryBias + 1.1 * patch);
      c = Scale(c, 0.9 + 0.16 * fine + 0.14 * clump);
      const int xi = std::clamp(static_cast<int>(std::lround(x / g.spacing)), 0, g.n - 1);
      const int zi = std::clamp(static_cast<int>(std::lround(z / g.spacing)), 0, g.n - 1);
      const size_t k = static_cast<size_t>(zi) * g.n + xi;
      const double slope = g.SlopeDeg(x, z);
      // The road: distance to the nearest centre-line point near this texel.
      if (g.nearest[k] >= 0) {
        double best = 1e9, lateral = 0;
        int bestI = g.nearest[k];
        const int from = std::max(0, g.nearest[k] - 4), to = std::min<int>(g.path.size() - 1, g.nearest[k] + 4);
        for (int i = from; i <= to; ++i) {
          const auto& p = g.path[i];
          const double dd = std::hypot(x - p.p.x, z - p.p.z);
          if (dd < best) {
            best = dd;
            bestI = i;
          }
        }
        const auto& p = g.path[bestI];
        lateral = (x - p.p.x) * p.t.z - (z - p.p.z) * p.t.x;
        const double a = std::fabs(lateral);
        const double edge = p.half + 0.6 + 0.5 * noise.Value(x / 2.3, z / 2.3);
        if (a < edge + 1.2) {
          Rgb road = Mix(dirt, Scale(dirt, 0.85), 0.5 + fine);
          const double ruts = std::exp(-std::pow((a - 0.85) / 0.28, 2));
          road = Mix(road, rut, 0.8 * ruts);
          if (p.bump > 0.02 || p.pass) road = Mix(road, mud, 0.45);
          c = Mix(road, c, (a - edge) / 1.2);
        }
      }
      if (g.wet[k] > 0) c = Mix(c, Mix(mud, gravel, 0.5 + patch), 0.85);
      // By height: hollows hold water and turn to mud; high ground is thin, dry grass and stone.
      const double here = g.At(x, z);
      const double around = 0.25 * (g.At(x - 10, z) + g.At(x + 10, z) + g.At(x, z - 10) + g.At(x, z + 10));
      c = Mix(c, Scale(mud, 1.1 + 0.2 * fine), Smooth01((around - here - 0.35) / 0.8) * 0.8);
      const double high = (here - g.minH) / (g.maxH - g.minH);
      c = Mix(c, Mix(dry, rock, 0.5 + patch), Smooth01((high - 0.62) / 0.3) * look.highRock);
      c = Mix(c, Mix(rock, darkRock, 0.5 + fine), (slope - 26) / 10);
      const size_t o = (static_cast<size_t>(row) * res + col) * 3;
      px[o] = static_cast<unsigned char>(std::clamp(c.r, 0.0, 1.0) * 255);
      px[o + 1] = static_cast<unsigned char>(std::clamp(c.g, 0.0, 1.0) * 255);
      px[o + 2] = static_cast<unsigned char>(std::clamp(c.b, 0.0, 1.0) * 255);
    }
  }
  return stbi_write_png(file.c_str(), res, res, 3, px.data(), res * 3) != 0;
}

// The colours the tree meshes point into: one texel per entry of the setting's palette.
bool WritePalette(const levelgen::Setting& look, const fs::path& file) {
  unsigned char px[levelgen::kPaletteTexels * 3];
  for (int i = 0; i < levelgen::kPaletteTexels; ++i)
    for (int c = 0; c < 3; ++c)
      px[i * 3 + c] = static_cast<unsigned char>(std::lround(std::clamp(look.palette[i][c], 0.0, 1.0) * 255));
  return stbi_write_png(file.c_str(), levelgen::kPaletteTexels, 1, 3, px, levelgen::kPaletteTexels * 3) != 0;
}

bool ReadJson(const fs::path& file, Json& out, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot be read";
    return false;
  }
  out = Json::parse(in, nullptr, false);
  if (out.is_discarded()) {
    error = "is not valid JSON";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ASSETS OUTDIR\n", argv[0]);
    return 2;
  }
  const fs::path assets = argv[1], out = argv[2];
  std::error_code ec;
  for (const char* sub : {"terrain", "textures", "meshes", "scenes"}) fs::create_directories(out / sub, ec);
  if (ec) {
    std::fprintf(stderr, "varnok_levelgen: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(assets / "levels", ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "varnok_levelgen: no level descriptions in %s\n", (assets / "levels").c_str());
    return 1;
  }
  if (!WriteGrain(out / "textures" / "ground_grain.png", 256, 0.34, 0.12) ||
      !levelgen::WriteTreeMeshes(out / "meshes")) {
    std::fprintf(stderr, "varnok_levelgen: cannot write the ground's grain or the trees\n");
    return 1;
  }
  std::map<std::string, bool> grains{{"textures/ground_grain.png", true}};
  std::string error;
  int made = 0;
  for (const fs::path& file : files) {
    Json doc;
    levelgen::Description d;
    levelgen::Ground g;
    if (!ReadJson(file, doc, error) || !levelgen::ReadDescription(doc, d, error) ||
        !levelgen::BuildGround(d, g, error)) {
      std::fprintf(stderr, "varnok_levelgen: %s: %s\n", file.c_str(), error.c_str());
      return 1;
    }
    const Json scene = levelgen::MakeScene(d, g);
    const std::string grain = levelgen::GrainTexture(d.look);
    if (!grains[grain] && !WriteGrain(out / grain, 256, d.look.grainSoil, d.look.grainStones)) {
      std::fprintf(stderr, "varnok_levelgen: cannot write the grain of %s\n", d.scene.c_str());
      return 1;
    }
    grains[grain] = true;
    if (!WritePalette(d.look, out / "textures" / (d.scene + "_trees.png")) ||
        !WriteHeights(g, out / "terrain" / (d.scene + ".raw")) ||
        !WriteColours(d, g, out / "textures" / (d.scene + "_ground.png"), 1024) ||
        (!g.water.empty() && !WriteWater(g, out / "meshes" / (d.scene + "_water.obj")))) {
      std::fprintf(stderr, "varnok_levelgen: cannot write the ground of %s\n", d.scene.c_str());
      return 1;
    }
    std::ofstream s(out / "scenes" / (d.scene + ".json"), std::ios::trunc);
    s << scene.dump(1);
    if (!s) {
      std::fprintf(stderr, "varnok_levelgen: cannot write the scene %s\n", d.scene.c_str());
      return 1;
    }
    std::printf("%s: track %zu m, layouts %.0f m and %.0f m, %zu trees, %zu rocks, %zu water volumes\n",
                d.scene.c_str(), g.path.size(), d.layouts[0].finishAt * g.path.size(),
                d.layouts[1].finishAt * g.path.size(), g.trees.size(), g.rocks.size(), g.water.size());
    ++made;
  }
  std::ofstream stamp(out / ".levels-stamp", std::ios::trunc);
  stamp << made << " levels\n";
  return stamp ? 0 : 1;
}
