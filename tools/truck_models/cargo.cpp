#include "truck_models/cargo.h"

#include <cmath>
#include <system_error>
#include <vector>

#include "truck_models/geometry.h"

namespace trucks {
namespace {

// A crate 0.5 x 0.4 x 0.55: boards across every face with dark gaps between them, and battens
// along its twelve edges.
void Crate(MeshData& boards, MeshData& frame, MeshData& core) {
  const V size{0.5f, 0.4f, 0.55f};
  const V h = size * 0.5f;
  core.Box({0, 0, 0}, size * 0.96f);
  const float t = 0.018f;  // how far boards and battens stand proud of the core
  // Three boards on each side face, running horizontally; the top and bottom get boards along z.
  const int rows = 3;
  for (int k = 0; k < rows; ++k) {
    const float y = -h.y + size.y * (k + 0.5f) / rows, bh = size.y / rows - 0.025f;
    for (float s : {-1.0f, 1.0f}) {
      boards.Box({s * (h.x - t / 2 + 0.005f), y, 0}, {t, bh, size.z - 0.02f});
      boards.Box({0, y, s * (h.z - t / 2 + 0.005f)}, {size.x - 0.02f, bh, t});
    }
  }
  for (int k = 0; k < 4; ++k) {
    const float x = -h.x + size.x * (k + 0.5f) / 4, bw = size.x / 4 - 0.022f;
    for (float s : {-1.0f, 1.0f}) boards.Box({x, s * (h.y - t / 2 + 0.005f), 0}, {bw, t, size.z - 0.02f});
  }
  const float b = 0.05f;  // batten width
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f}) frame.Box({sx * (h.x - b / 2 + 0.012f), sy * (h.y - b / 2 + 0.012f), 0}, {b, b, size.z + 0.01f});
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) frame.Box({sx * (h.x - b / 2 + 0.012f), 0, sz * (h.z - b / 2 + 0.012f)}, {b, size.y, b});
  for (float sy : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) frame.Box({0, sy * (h.y - b / 2 + 0.012f), sz * (h.z - b / 2 + 0.012f)}, {size.x, b, b});
}

// A barrel 0.44 across and 0.6 tall: a body that bulges a little at its middle, rims at the
// ends and two hoops, and a lid with its bung.
void Barrel(MeshData& body, MeshData& rims) {
  const int bands = 6;
  for (int k = 0; k < bands; ++k) {
    const float y0 = -0.3f + 0.6f * k / bands, y1 = -0.3f + 0.6f * (k + 1) / bands;
    const float mid = (y0 + y1) / 2;
    const float r = 0.2f + 0.018f * std::cos(mid / 0.3f * kPi / 2);
    body.CylinderY({0, mid, 0}, r, y1 - y0 + 0.002f, 20);
  }
  for (float y : {-0.285f, 0.285f}) rims.CylinderY({0, y, 0}, 0.222f, 0.03f, 20);
  for (float y : {-0.12f, 0.12f}) rims.CylinderY({0, y, 0}, 0.226f, 0.025f, 20);
  rims.CylinderY({0.1f, 0.302f, 0}, 0.035f, 0.01f, 10);
}

// A log 2.2 long and 0.28 across, along z: rough bark of uneven facets, paler sawn ends with a
// ring of darker sapwood.
void Log(MeshData& bark, MeshData& ends, MeshData& rings) {
  const int seg = 11;
  const float len = 2.16f;
  std::vector<float> rad(seg);
  for (int i = 0; i < seg; ++i) rad[i] = 0.14f * (0.93f + 0.07f * std::sin(i * 2.7f + 1.1f));
  for (int i = 0; i < seg; ++i) {
    const int j = (i + 1) % seg;
    const float a0 = 2 * kPi * i / seg, a1 = 2 * kPi * j / seg;
    const V p0{rad[i] * std::cos(a0), rad[i] * std::sin(a0), 0}, p1{rad[j] * std::cos(a1), rad[j] * std::sin(a1), 0};
    const V n0 = Normalize({std::cos(a0), std::sin(a0), 0}), n1 = Normalize({std::cos(a1), std::sin(a1), 0});
    const V hz{0, 0, len / 2};
    bark.Tri(p0 - hz, p1 - hz, p1 + hz, n0, n1, n1, (n0 + n1) * 0.5f);
    bark.Tri(p0 - hz, p1 + hz, p0 + hz, n0, n1, n0, (n0 + n1) * 0.5f);
    for (float s : {-1.0f, 1.0f}) {
      const V c{0, 0, s * (len / 2 + 0.002f)}, f{0, 0, s};
      // Heartwood to 80 % of the radius, sapwood ring beyond it.
      ends.Tri(c, c + p0 * 0.8f, c + p1 * 0.8f, f);
      rings.Quad(c + p0 * 0.8f, c + p1 * 0.8f, c + p1, c + p0, f);
    }
  }
}

// An open steel pipe 2.3 long, 0.22 across, along z: the wall's outside, its dark inside and
// the cut rings at both ends.
void Pipe(MeshData& outside, MeshData& inside) {
  const int seg = 16;
  const float ro = 0.11f, ri = 0.092f, len = 2.3f;
  for (int i = 0; i < seg; ++i) {
    const float a0 = 2 * kPi * i / seg, a1 = 2 * kPi * (i + 1) / seg;
    const V c0{std::cos(a0), std::sin(a0), 0}, c1{std::cos(a1), std::sin(a1), 0};
    const V hz{0, 0, len / 2};
    outside.Tri(c0 * ro - hz, c1 * ro - hz, c1 * ro + hz, c0, c1, c1, (c0 + c1) * 0.5f);
    outside.Tri(c0 * ro - hz, c1 * ro + hz, c0 * ro + hz, c0, c1, c0, (c0 + c1) * 0.5f);
    inside.Tri(c0 * ri - hz, c1 * ri - hz, c1 * ri + hz, -c0, -c1, -c1, -(c0 + c1) * 0.5f);
    inside.Tri(c0 * ri - hz, c1 * ri + hz, c0 * ri + hz, -c0, -c1, -c0, -(c0 + c1) * 0.5f);
    for (float s : {-1.0f, 1.0f}) {
      const V e{0, 0, s * len / 2}, f{0, 0, s};
      outside.Quad(e + c0 * ri, e + c1 * ri, e + c1 * ro, e + c0 * ro, f);
    }
  }
}

// A full sack 0.6 x 0.3 x 0.42: a soft pillow, fuller in the middle than at its seams, with the
// tied neck at one end.
void Sack(MeshData& cloth, MeshData& tie) {
  const int nu = 18, nv = 10;
  const V half{0.3f, 0.15f, 0.21f};
  auto at = [&](int iu, int iv) {
    const float u = 2 * kPi * iu / nu, v = kPi * iv / nv - kPi / 2;
    // A superellipsoid: squarer than a ball, rounder than a box.
    auto sp = [](float c, float e) { return std::copysign(std::pow(std::fabs(c), e), c); };
    const float cx = sp(std::cos(v), 0.5f) * sp(std::cos(u), 0.4f);
    const float cz = sp(std::cos(v), 0.5f) * sp(std::sin(u), 0.4f);
    const float cy = sp(std::sin(v), 0.7f);
    return V{half.x * cx, half.y * cy, half.z * cz};
  };
  for (int iu = 0; iu < nu; ++iu)
    for (int iv = 0; iv < nv; ++iv) {
      const V a = at(iu, iv), b = at(iu + 1, iv), c = at(iu + 1, iv + 1), d = at(iu, iv + 1);
      const V mid = (a + b + c + d) * 0.25f;
      const V n = Normalize({mid.x / (half.x * half.x), mid.y / (half.y * half.y), mid.z / (half.z * half.z)});
      cloth.Quad(a, b, c, d, n);
    }
  tie.CylinderX({0.3f, 0.0f, 0}, 0.045f, 0.06f, 10);
  tie.CylinderX({0.33f, 0.0f, 0}, 0.07f, 0.03f, 10);
}

}  // namespace

bool WriteCargoModels(const std::filesystem::path& out, size_t& triangles, std::string& error) {
  const std::filesystem::path dir = out / "meshes" / "cargo";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot create " + dir.string() + ": " + ec.message();
    return false;
  }
  MeshData crateBoards, crateFrame, crateCore, barrelBody, barrelRims, logBark, logEnds, logRings, pipeOut, pipeIn,
      sack, sackTie;
  Crate(crateBoards, crateFrame, crateCore);
  Barrel(barrelBody, barrelRims);
  Log(logBark, logEnds, logRings);
  Pipe(pipeOut, pipeIn);
  Sack(sack, sackTie);
  const std::pair<const char*, const MeshData*> files[] = {
      {"crate_boards", &crateBoards}, {"crate_frame", &crateFrame}, {"crate_core", &crateCore},
      {"barrel_body", &barrelBody},   {"barrel_rims", &barrelRims}, {"log_bark", &logBark},
      {"log_ends", &logEnds},         {"log_rings", &logRings},     {"pipe_outside", &pipeOut},
      {"pipe_inside", &pipeIn},       {"sack", &sack},              {"sack_tie", &sackTie},
  };
  triangles = 0;
  for (const auto& [name, mesh] : files) {
    const std::filesystem::path file = dir / (std::string(name) + ".obj");
    if (!mesh->WriteObj(file.string(), std::string("cargo, ") + name)) {
      error = "cannot write " + file.string();
      return false;
    }
    triangles += mesh->triangles();
  }
  return true;
}

}  // namespace trucks
