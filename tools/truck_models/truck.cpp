// The trucks' shapes. Every size comes from the data file: the cab, nose and chassis from the
// physics boxes, the bed from the bed the cargo rides on, the wheels from the wheel places and the
// tyre radius. What tells the trucks apart beyond size and paint grows with the price: a fuel tank
// from the third truck, exhaust stacks from the fourth, chrome bumpers and a roof fairing from the
// fifth, roof lamps from the sixth, air horns on the seventh.
#include "truck_models/truck.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace trucks {
namespace {

bool ReadV(const nlohmann::json& j, const char* key, V& out) {
  if (!j.contains(key) || !j[key].is_array() || j[key].size() != 3) return false;
  for (const auto& e : j[key])
    if (!e.is_number()) return false;
  out = {j[key][0].get<float>(), j[key][1].get<float>(), j[key][2].get<float>()};
  return true;
}

bool ReadF(const nlohmann::json& j, const char* key, float& out) {
  if (!j.contains(key) || !j[key].is_number()) return false;
  out = j[key].get<float>();
  return true;
}

nlohmann::json Json(V v) { return nlohmann::json::array({v.x, v.y, v.z}); }

nlohmann::json Material(V color, float gloss, V emission = {0, 0, 0}) {
  nlohmann::json m = {{"colors", {{"_Color", Json(color)}}}, {"floats", {{"_Glossiness", gloss}}}};
  if (emission.x + emission.y + emission.z > 0) m["colors"]["_EmissionColor"] = Json(emission);
  return m;
}

// A shell over the top of a wheel: the arc from `a0` to `a1` (radians from the front, over the top)
// round an axle along x at (y, z), between radii rIn and rOut, from x0 to x1.
void Arch(MeshData& m, float x0, float x1, float y, float z, float rIn, float rOut, float a0, float a1, int segments) {
  auto at = [&](float x, float r, float a) { return V{x, y + r * std::sin(a), z + r * std::cos(a)}; };
  for (int i = 0; i < segments; ++i) {
    const float b0 = a0 + (a1 - a0) * i / segments, b1 = a0 + (a1 - a0) * (i + 1) / segments;
    const V radial = Normalize(V{0, std::sin((b0 + b1) / 2), std::cos((b0 + b1) / 2)});
    m.Quad(at(x0, rOut, b0), at(x1, rOut, b0), at(x1, rOut, b1), at(x0, rOut, b1), radial);
    m.Quad(at(x0, rIn, b0), at(x1, rIn, b0), at(x1, rIn, b1), at(x0, rIn, b1), -radial);
    for (float x : {x0, x1}) {
      const V side{x == x0 ? -1.0f : 1.0f, 0, 0};
      m.Quad(at(x, rIn, b0), at(x, rOut, b0), at(x, rOut, b1), at(x, rIn, b1), side);
    }
  }
  for (float a : {a0, a1}) {
    const V tangent = Normalize(V{0, std::cos(a), -std::sin(a)}) * (a == a0 ? -1.0f : 1.0f);
    m.Quad(at(x0, rIn, a), at(x1, rIn, a), at(x1, rOut, a), at(x0, rOut, a), tangent);
  }
}

struct Parts {
  MeshData paint, bed, trim, chrome, glass, lamps, tail, marker, headGlow, reverseGlow, tyre, rim;
};

// The tyre and rim, centred on the axle (along x), the same mesh on both sides of the truck.
void BuildWheel(const TruckData& t, Parts& p) {
  const float r = t.wheelRadius, width = r * 0.75f, rimR = r * 0.6f;
  const float depth = std::max(0.02f, r * 0.07f), shoulder = r * 0.1f;
  const float base = r - depth, hw = width / 2, inner = hw - shoulder;
  const int seg = 32;
  auto ring = [](float x, float radius, float a) { return V{x, radius * std::sin(a), radius * std::cos(a)}; };
  for (int i = 0; i < seg; ++i) {
    const float a0 = 2 * kPi * i / seg, a1 = 2 * kPi * (i + 1) / seg, am = (a0 + a1) / 2;
    const V r0{0, std::sin(a0), std::cos(a0)}, r1{0, std::sin(a1), std::cos(a1)}, rm{0, std::sin(am), std::cos(am)};
    // The tread's floor between the lugs, smooth round the wheel.
    p.tyre.Tri(ring(-inner, base, a0), ring(inner, base, a0), ring(inner, base, a1), r0, r0, r1, rm);
    p.tyre.Tri(ring(-inner, base, a0), ring(inner, base, a1), ring(-inner, base, a1), r0, r1, r1, rm);
    for (float s : {-1.0f, 1.0f}) {
      // Sidewall from the rim out to the shoulder, bulging a little, then the rounded shoulder.
      const V wallN0 = Normalize(V{s, 0, 0} + r0 * 0.25f), wallN1 = Normalize(V{s, 0, 0} + r1 * 0.25f);
      p.tyre.Tri(ring(s * hw, rimR, a0), ring(s * hw, base - shoulder * 0.5f, a0),
                 ring(s * hw, base - shoulder * 0.5f, a1), wallN0, wallN0, wallN1, Normalize(V{s, 0, 0} + rm * 0.25f));
      p.tyre.Tri(ring(s * hw, rimR, a0), ring(s * hw, base - shoulder * 0.5f, a1), ring(s * hw, rimR, a1), wallN0,
                 wallN1, wallN1, Normalize(V{s, 0, 0} + rm * 0.25f));
      const V sh0 = Normalize(V{s, 0, 0} + r0), sh1 = Normalize(V{s, 0, 0} + r1);
      p.tyre.Tri(ring(s * hw, base - shoulder * 0.5f, a0), ring(s * inner, base, a0), ring(s * inner, base, a1), sh0,
                 sh0, sh1, Normalize(V{s, 0, 0} + rm));
      p.tyre.Tri(ring(s * hw, base - shoulder * 0.5f, a0), ring(s * inner, base, a1),
                 ring(s * hw, base - shoulder * 0.5f, a1), sh0, sh1, sh1, Normalize(V{s, 0, 0} + rm));
      // Lugs: blocks standing `depth` proud of the floor, staggered between the two halves of
      // the tread so the pattern reads at garage distance.
      const bool raised = ((i + (s > 0 ? 1 : 0)) % 2) == 0;
      if (!raised) continue;
      const float xa = s > 0 ? 0.0f : -inner - shoulder * 0.3f, xb = s > 0 ? inner + shoulder * 0.3f : 0.0f;
      const float b0 = a0 + 0.02f, b1 = a1 - 0.02f;
      const V top[4] = {ring(xa, r, b0), ring(xb, r, b0), ring(xb, r, b1), ring(xa, r, b1)};
      const V bot[4] = {ring(xa, base, b0), ring(xb, base, b0), ring(xb, base, b1), ring(xa, base, b1)};
      p.tyre.Quad(top[0], top[1], top[2], top[3], rm);
      const V front = Normalize(V{0, std::cos(b1), -std::sin(b1)});
      const V back = Normalize(V{0, -std::cos(b0), std::sin(b0)});
      p.tyre.Quad(bot[0], bot[1], top[1], top[0], back);
      p.tyre.Quad(bot[3], bot[2], top[2], top[3], front);
      p.tyre.Quad(bot[0], bot[3], top[3], top[0], V{-1, 0, 0});
      p.tyre.Quad(bot[1], bot[2], top[2], top[1], V{1, 0, 0});
    }
  }
  // The rim: a dished disc each side, a hub standing proud and a ring of wheel nuts.
  const float disc = hw - 0.03f;
  for (float s : {-1.0f, 1.0f}) {
    p.rim.Disc({s * disc, 0, 0}, {s, 0, 0}, rimR, seg);
    const int nuts = t.wheels.size() > 4 ? 10 : 8;
    for (int k = 0; k < nuts; ++k) {
      const float a = 2 * kPi * k / nuts;
      p.rim.Box({s * (disc + 0.012f), rimR * 0.42f * std::sin(a), rimR * 0.42f * std::cos(a)},
                {0.024f, r * 0.06f, r * 0.06f});
    }
  }
  p.rim.CylinderX({0, 0, 0}, rimR * 0.26f, 2 * disc + 0.06f, 16);
  // The barrel behind the discs closes the rim where the tyre's bead sits.
  p.rim.CylinderX({0, 0, 0}, rimR, 2 * disc - 0.01f, seg);
}

struct Lamp {
  V position;
  V euler;  // degrees: pitch (x), yaw (y), roll (z)
};

void BuildBody(const TruckData& t, Parts& p, std::vector<Lamp>& headBeams, std::vector<Lamp>& reverseBeams) {
  const int n = t.number;
  const Box& C = t.chassis;
  const Box& K = t.cab;
  const Box& B = t.bonnet;
  const float r = t.wheelRadius;
  // Where the wheels sit with the truck standing: the springs are compressed by about
  // g / (2 pi f)^2, so the model's arches and cab clear the tyres at rest.
  const float sag = std::min(t.suspensionLength * 0.8f, 9.81f / std::pow(2 * kPi * t.springFrequency, 2.0f));
  const float restDrop = t.suspensionLength - sag;
  float frontZ = -1e9f, rearZ = 1e9f, wheelX = 0, frontTop = 0;
  for (const WheelPlace& w : t.wheels) {
    if (w.position.z > frontZ) {
      frontZ = w.position.z;
      frontTop = w.position.y - restDrop + r;
    }
    rearZ = std::min(rearZ, w.position.z);
    wheelX = std::max(wheelX, std::fabs(w.position.x));
  }
  const float tyreWidth = r * 0.75f;
  const float hubY = frontTop - r;

  // ---- chassis: two rails inside the wheels, cross members, axles ----
  const float railX = std::min(C.size.x / 2 - 0.08f, wheelX - tyreWidth / 2 - 0.12f);
  for (float s : {-1.0f, 1.0f}) p.trim.Box({s * railX, C.center.y, C.center.z}, {0.12f, C.size.y * 0.75f, C.size.z});
  for (float z = C.minZ() + 0.3f; z < C.maxZ() - 0.2f; z += 0.9f)
    p.trim.Box({0, C.center.y, z}, {2 * railX, 0.08f, 0.1f});
  for (const WheelPlace& w : t.wheels) {
    if (w.position.x > 0) continue;
    p.trim.CylinderX({0, w.position.y - restDrop, w.position.z}, r * 0.13f, 2 * wheelX - tyreWidth, 10);
  }

  // ---- cab: side profile with a raked windscreen and a rounded back, wheel arches under it ----
  const float cabBottom = std::max(K.minY(), frontTop + 0.04f);
  const float cabH = K.maxY() - cabBottom, cabLen = K.size.z;
  const float zf = K.maxZ(), zr = K.minZ(), yt = K.maxY();
  const float yw = cabBottom + 0.5f * cabH;  // windscreen base
  const float rake = 0.14f * cabH, bevel = 0.07f;
  p.paint.PrismX({{zr, cabBottom}, {zf, cabBottom}, {zf, yw}, {zf - rake, yt}, {zr + bevel, yt}, {zr, yt - bevel}},
                 -K.size.x / 2, K.size.x / 2);
  // Windscreen on the raked face, a hair off it so it never fights the paint for depth.
  {
    const V n0 = Normalize(V{0, rake, yt - yw});
    auto onFace = [&](float x, float u) { return V{x, yw + (yt - yw) * u, zf - rake * u} + n0 * 0.006f; };
    const float wx = K.size.x / 2 - 0.1f;
    p.glass.Quad(onFace(-wx, 0.08f), onFace(wx, 0.08f), onFace(wx, 0.9f), onFace(-wx, 0.9f), n0);
    // A centre pillar on the wider cabs.
    if (n >= 4)
      p.paint.Quad(onFace(-0.03f, 0.08f) + n0 * 0.002f, onFace(0.03f, 0.08f) + n0 * 0.002f,
                   onFace(0.03f, 0.9f) + n0 * 0.002f, onFace(-0.03f, 0.9f) + n0 * 0.002f, n0);
  }
  // Side windows follow the windscreen's rake at the front.
  {
    const float y0 = yw + 0.03f, y1 = yt - 0.1f;
    auto frontAt = [&](float y) { return zf - rake * (y - yw) / (yt - yw) - 0.09f; };
    const float back = zr + 0.3f * cabLen;
    for (float s : {-1.0f, 1.0f}) {
      const float x = s * (K.size.x / 2 + 0.006f);
      p.glass.Quad({x, y0, back}, {x, y0, frontAt(y0)}, {x, y1, frontAt(y1)}, {x, y1, back}, {s, 0, 0});
      // Door handle and the door's step.
      p.trim.Box({s * (K.size.x / 2 + 0.01f), yw - 0.08f, back + 0.12f}, {0.02f, 0.03f, 0.14f});
    }
    p.glass.Quad({-K.size.x / 2 + 0.3f, yw + 0.05f, zr - 0.006f}, {K.size.x / 2 - 0.3f, yw + 0.05f, zr - 0.006f},
                 {K.size.x / 2 - 0.3f, yt - 0.15f, zr - 0.006f}, {-K.size.x / 2 + 0.3f, yt - 0.15f, zr - 0.006f},
                 {0, 0, -1});
  }
  // Steps behind the front wheels, where the driver climbs in.
  {
    const float space = (frontZ - r - 0.05f) - zr;
    if (space > 0.15f)
      for (float s : {-1.0f, 1.0f})
        p.trim.Box({s * (K.size.x / 2 - 0.08f), cabBottom - 0.16f, zr + space / 2},
                   {0.16f, 0.04f, std::min(0.4f, space)});
  }
  // Front wheel arches, painted like the cab.
  for (const WheelPlace& w : t.wheels) {
    if (w.position.z != frontZ) continue;
    const float s = w.position.x < 0 ? -1.0f : 1.0f;
    const float x0 = s * (std::fabs(w.position.x) - tyreWidth / 2 - 0.04f);
    const float x1 = s * (std::fabs(w.position.x) + tyreWidth / 2 + 0.05f);
    Arch(p.paint, std::min(x0, x1), std::max(x0, x1), hubY, w.position.z, r + 0.06f, r + 0.11f, 0.15f, kPi - 0.15f, 10);
  }
  // Panel lines: the door's seams on both sides, a hair proud of the paint so they never flicker.
  {
    const float back = zr + 0.3f * cabLen, front = zf - 0.1f, w = 0.012f;
    const float y0 = cabBottom + 0.06f, y1 = yt - 0.06f;
    for (float s : {-1.0f, 1.0f}) {
      const float x = s * (K.size.x / 2 + 0.004f);
      const V n{s, 0, 0};
      p.trim.Quad({x, y0, back - w}, {x, y0, back + w}, {x, y1, back + w}, {x, y1, back - w}, n);
      p.trim.Quad({x, y0, front - w}, {x, y0, front + w}, {x, yw, front + w}, {x, yw, front - w}, n);
      p.trim.Quad({x, y0 - w, back}, {x, y0 - w, front}, {x, y0 + w, front}, {x, y0 + w, back}, n);
    }
  }
  // Mudguards over the wheels behind the cab, in the trim's colour.
  for (const WheelPlace& w : t.wheels) {
    if (w.position.z == frontZ) continue;
    const float s = w.position.x < 0 ? -1.0f : 1.0f;
    const float x0 = s * (std::fabs(w.position.x) - tyreWidth / 2 - 0.03f);
    const float x1 = s * (std::fabs(w.position.x) + tyreWidth / 2 + 0.04f);
    Arch(p.trim, std::min(x0, x1), std::max(x0, x1), w.position.y - restDrop, w.position.z, r + 0.05f, r + 0.09f, 0.35f,
         kPi - 0.35f, 10);
  }
  // Mirrors on arms from the cab's front corners.
  for (float s : {-1.0f, 1.0f}) {
    const float armY = yw + 0.12f, armZ = zf - 0.3f;
    p.trim.Box({s * (K.size.x / 2 + 0.12f), armY, armZ}, {0.24f, 0.03f, 0.03f});
    const V housing{s * (K.size.x / 2 + 0.26f), armY + 0.08f, armZ};
    p.trim.Box(housing, {0.07f, 0.34f, 0.14f});
    p.glass.Quad(housing + V{-0.03f, -0.15f, -0.072f}, housing + V{0.03f, -0.15f, -0.072f},
                 housing + V{0.03f, 0.15f, -0.072f}, housing + V{-0.03f, 0.15f, -0.072f}, {0, 0, -1});
  }

  // ---- roof: a fairing from the fifth truck, lamps from the sixth, air horns on the seventh ----
  if (n >= 5) {
    const float fx = K.size.x / 2 - 0.06f, h = 0.22f + 0.04f * (n - 5);
    p.paint.PrismX({{zr + 0.1f, yt}, {zf - rake - 0.05f, yt}, {zr + 0.35f, yt + h}, {zr + 0.1f, yt + h}}, -fx, fx);
  }
  if (n >= 6) {
    for (int k = -2; k <= 2; ++k) {
      p.chrome.Box({0.32f * k, yt + 0.04f, zf - rake - 0.08f}, {0.16f, 0.08f, 0.08f});
      p.marker.Box({0.32f * k, yt + 0.04f, zf - rake - 0.036f}, {0.13f, 0.06f, 0.01f});
    }
  }
  if (n >= 7)
    for (float s : {-1.0f, 1.0f}) p.chrome.CylinderZ({s * 0.35f, yt + 0.06f, zr + 0.5f}, 0.05f, 0.5f, 10);

  // ---- nose: the bonnet with its grille and the headlamps ----
  {
    const float nb = 0.1f;
    p.paint.PrismX({{B.minZ() - 0.1f, B.minY()},
                    {B.maxZ(), B.minY()},
                    {B.maxZ(), B.maxY() - nb},
                    {B.maxZ() - nb, B.maxY()},
                    {B.minZ() - 0.1f, B.maxY()}},
                   -B.size.x / 2, B.size.x / 2);
    const float gx = B.size.x / 2 - 0.34f, gz = B.maxZ() + 0.004f;
    p.trim.Quad({-gx, B.minY() + 0.06f, gz}, {gx, B.minY() + 0.06f, gz}, {gx, B.maxY() - 0.14f, gz},
                {-gx, B.maxY() - 0.14f, gz}, {0, 0, 1});
    const int slats = n >= 5 ? 5 : 3;
    for (int k = 0; k < slats; ++k) {
      const float y = B.minY() + 0.1f + (B.size.y - 0.3f) * (k + 0.5f) / slats;
      (n >= 3 ? p.chrome : p.trim).Box({0, y, gz + 0.01f}, {2 * gx - 0.04f, 0.03f, 0.02f});
    }
    const float lampR = 0.085f + 0.008f * n;
    const float ly = B.minY() + std::max(0.16f, lampR + 0.05f);
    for (float s : {-1.0f, 1.0f}) {
      const float lx = s * (B.size.x / 2 - lampR - 0.07f);
      p.chrome.CylinderZ({lx, ly, B.maxZ() + 0.012f}, lampR * 1.18f, 0.024f, 16);
      p.lamps.Disc({lx, ly, B.maxZ() + 0.026f}, {0, 0, 1}, lampR, 16);
      p.headGlow.Disc({lx, ly, B.maxZ() + 0.03f}, {0, 0, 1}, lampR * 0.96f, 16);
      // The beams dip a little so they light the ground ahead, not the sky, and splay a little
      // so the road's edges are lit too.
      headBeams.push_back({{lx, ly, B.maxZ() + 0.08f}, {9, s * 4, 0}});
    }
  }

  // ---- bumpers ----
  const float frontEnd = std::max(B.maxZ(), C.maxZ());
  MeshData& bumper = n >= 5 ? p.chrome : p.trim;
  bumper.Box({0, C.center.y + 0.02f, frontEnd + 0.1f}, {K.size.x + 0.04f, 0.24f, 0.2f});
  const float rearW = std::max(C.size.x + 0.2f, t.bedWidth);
  const float rearFace = C.minZ() - 0.16f;
  bumper.Box({0, C.center.y - 0.02f, C.minZ() - 0.08f}, {rearW, 0.2f, 0.16f});
  // Tail lamps at the bumper's ends, reversing lamps inside them.
  for (float s : {-1.0f, 1.0f}) {
    const float ty = C.center.y - 0.02f;
    p.tail.Box({s * (rearW / 2 - 0.14f), ty, rearFace - 0.015f}, {0.2f, 0.11f, 0.03f});
    const V rev{s * (rearW / 2 - 0.36f), ty, rearFace - 0.015f};
    p.lamps.Box(rev, {0.15f, 0.11f, 0.03f});
    p.reverseGlow.Box(rev - V{0, 0, 0.017f}, {0.12f, 0.085f, 0.004f});
  }
  reverseBeams.push_back({{0, C.center.y + 0.1f, rearFace - 0.1f}, {12, 180, 0}});

  // ---- load bed of the truck's own size, on bearers over the rails ----
  {
    const V f = t.bedFloor;
    const float w = t.bedWidth, l = t.bedLength, h = t.wallHeight, th = t.wallThickness, ft = t.floorThickness;
    const float hw = w / 2, hl = l / 2;
    p.bed.Box({f.x, f.y - ft / 2, f.z}, {w + 2 * th, ft, l + 2 * th});
    if (h > 0) {
      p.bed.Box({f.x - hw - th / 2, f.y + h / 2, f.z}, {th, h, l + 2 * th});
      p.bed.Box({f.x + hw + th / 2, f.y + h / 2, f.z}, {th, h, l + 2 * th});
      p.bed.Box({f.x, f.y + h / 2, f.z + hl + th / 2}, {w, h, th});
      p.bed.Box({f.x, f.y + h / 2, f.z - hl - th / 2}, {w, h, th});
      MeshData& rail = n >= 5 ? p.chrome : p.trim;
      for (float s : {-1.0f, 1.0f})
        rail.Box({f.x + s * (hw + th / 2), f.y + h + 0.02f, f.z}, {th + 0.03f, 0.04f, l + 2 * th + 0.02f});
      rail.Box({f.x, f.y + h + 0.02f, f.z - hl - th / 2}, {w, 0.04f, th + 0.03f});
      rail.Box({f.x, f.y + h + 0.02f, f.z + hl + th / 2}, {w, 0.04f, th + 0.03f});
      // Stakes down the sides and a headboard guard to the cab.
      const int stakes = std::max(2, static_cast<int>(l / 0.8f));
      for (int k = 0; k <= stakes; ++k) {
        const float z = f.z - hl + l * k / stakes;
        for (float s : {-1.0f, 1.0f})
          p.trim.Box({f.x + s * (hw + th + 0.02f), f.y + h / 2 - 0.02f, z}, {0.04f, h + 0.04f, 0.05f});
      }
      p.trim.Box({f.x, f.y + h + 0.25f, f.z + hl + th + 0.03f}, {w * 0.9f, 0.5f, 0.04f});
    }
    const float gap = (f.y - ft) - C.maxY();
    if (gap > 0.01f)
      for (float s : {-1.0f, 1.0f}) p.trim.Box({s * railX, C.maxY() + gap / 2, f.z}, {0.1f, gap, l});
    // Mud flaps behind the last wheels.
    for (const WheelPlace& w : t.wheels) {
      if (w.position.z != rearZ) continue;
      const float top = f.y - ft, bottom = w.position.y - restDrop - r * 0.6f;
      p.trim.Box({w.position.x, (top + bottom) / 2, w.position.z - r - 0.12f},
                 {tyreWidth + 0.06f, top - bottom, 0.02f});
    }

    // ---- the dearer trucks' extras ----
    if (n >= 3) {
      // A fuel tank on the left between the front wheel and the bed.
      const float tz = frontZ - r - 0.4f;
      p.chrome.CylinderZ({-(railX + 0.24f), C.center.y - 0.04f, tz}, 0.2f + 0.01f * n, 0.55f, 14);
    }
    if (n >= 4) {
      // Exhaust stacks in the gap between cab and bed.
      const float front = f.z + hl + th + 0.05f;
      const float gz = (zr + front) / 2, rad = std::min(0.075f, (zr - front) / 2 - 0.01f);
      if (rad > 0.02f)
        for (float s : (n >= 6 ? std::vector<float>{-1, 1} : std::vector<float>{1})) {
          const float h0 = C.maxY(), h1 = yt + 0.35f;
          p.chrome.CylinderY({s * (K.size.x / 2 - 0.18f), (h0 + h1) / 2, gz}, rad, h1 - h0, 12);
        }
    }
  }
}

}  // namespace

bool ReadTruck(const nlohmann::json& j, int number, TruckData& t, std::string& error) {
  t.number = number;
  ReadV(j, "paint", t.paint);
  if (!j.contains("body") || !j["body"].is_array()) {
    error = "no body boxes";
    return false;
  }
  bool haveChassis = false, haveCab = false, haveBonnet = false;
  for (const auto& b : j["body"]) {
    Box box;
    if (!b.contains("name") || !b["name"].is_string() || !ReadV(b, "center", box.center) ||
        !ReadV(b, "size", box.size)) {
      error = "a body box without name, center and size";
      return false;
    }
    const std::string name = b["name"];
    if (name == "Chassis") {
      t.chassis = box;
      haveChassis = true;
    }
    if (name == "Cab") {
      t.cab = box;
      haveCab = true;
    }
    if (name == "Bonnet") {
      t.bonnet = box;
      haveBonnet = true;
    }
  }
  if (!haveChassis || !haveCab || !haveBonnet) {
    error = "the body needs the boxes Chassis, Cab and Bonnet";
    return false;
  }
  if (!j.contains("bed") || !ReadV(j["bed"], "floor", t.bedFloor) || !ReadF(j["bed"], "width", t.bedWidth) ||
      !ReadF(j["bed"], "length", t.bedLength) || !ReadF(j["bed"], "wallHeight", t.wallHeight) ||
      !ReadF(j["bed"], "wallThickness", t.wallThickness) || !ReadF(j["bed"], "floorThickness", t.floorThickness)) {
    error = "the bed needs floor, width, length, wallHeight, wallThickness and floorThickness";
    return false;
  }
  if (!j.contains("wheels") || !j["wheels"].is_array() || j["wheels"].empty()) {
    error = "no wheels";
    return false;
  }
  for (const auto& w : j["wheels"]) {
    WheelPlace place;
    if (!ReadV(w, "position", place.position)) {
      error = "a wheel without a position";
      return false;
    }
    t.wheels.push_back(place);
  }
  if (!j.contains("tyres") || !ReadF(j["tyres"], "radius", t.wheelRadius) ||
      !ReadF(j["tyres"], "suspensionLength", t.suspensionLength) ||
      !ReadF(j["tyres"], "springFrequency", t.springFrequency)) {
    error = "the tyres need radius, suspensionLength and springFrequency";
    return false;
  }
  return true;
}

bool WriteTruck(const TruckData& t, const std::filesystem::path& out, const std::string& folder, size_t& triangles,
                std::string& error) {
  Parts p;
  std::vector<Lamp> headBeams, reverseBeams;
  BuildBody(t, p, headBeams, reverseBeams);
  BuildWheel(t, p);

  const V bedColor = t.number >= 5 ? V{0.32f, 0.33f, 0.35f} : t.paint * 0.6f;
  const V rimColor = t.number >= 5 ? V{0.78f, 0.79f, 0.8f} : (t.number >= 3 ? t.paint * 0.9f : V{0.55f, 0.56f, 0.58f});
  struct Entry {
    const char* name;
    const MeshData* mesh;
    nlohmann::json material;
    bool shadows;
  };
  const std::vector<Entry> body{
      {"Paint", &p.paint, Material(t.paint, 0.6f), true},
      {"Bed", &p.bed, Material(bedColor, 0.25f), true},
      {"Trim", &p.trim, Material({0.07f, 0.07f, 0.08f}, 0.2f), true},
      {"Chrome", &p.chrome, Material({0.8f, 0.81f, 0.83f}, 0.9f), true},
      {"Glass", &p.glass, Material({0.09f, 0.12f, 0.16f}, 0.95f), false},
      // Unlit lamp glass is pale; the tail lamps' red and the roof's amber are a touch aglow.
      {"Lamps", &p.lamps, Material({0.85f, 0.86f, 0.82f}, 0.95f), false},
      {"TailLamps", &p.tail, Material({0.75f, 0.1f, 0.07f}, 0.9f, {0.15f, 0.01f, 0.0f}), false},
      {"Markers", &p.marker, Material({0.95f, 0.6f, 0.1f}, 0.9f, {0.2f, 0.1f, 0.0f}), false},
  };
  const std::vector<Entry> head{{"Glow", &p.headGlow, Material({1, 0.97f, 0.85f}, 0.9f, {1.6f, 1.5f, 1.2f}), false}};
  const std::vector<Entry> reverse{{"Glow", &p.reverseGlow, Material({1, 1, 1}, 0.9f, {1.5f, 1.5f, 1.5f}), false}};
  const std::vector<Entry> wheel{{"Tyre", &p.tyre, Material({0.06f, 0.06f, 0.065f}, 0.12f), true},
                                 {"Rim", &p.rim, Material(rimColor, 0.7f), true}};

  const std::string label = "Truck " + std::to_string(t.number);
  auto write = [&](const std::vector<Entry>& entries, const std::string& prefix, nlohmann::json& list) {
    for (const Entry& e : entries) {
      if (e.mesh->triangles() == 0) continue;  // the cheaper trucks have no roof lamps
      std::string file = prefix + e.name;
      for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const std::string rel = folder + "/" + file + ".obj";
      if (!e.mesh->WriteObj((out / rel).string(), label + ", " + e.name)) {
        error = "cannot write " + (out / rel).string();
        return false;
      }
      list.push_back({{"name", e.name}, {"mesh", rel}, {"material", e.material}, {"castShadows", e.shadows}});
    }
    return true;
  };
  nlohmann::json model = {{"truck", t.number}};
  nlohmann::json bodyParts = nlohmann::json::array(), headParts = nlohmann::json::array(),
                 reverseParts = nlohmann::json::array(), wheelParts = nlohmann::json::array();
  if (!write(body, "", bodyParts) || !write(head, "head_", headParts) || !write(reverse, "reverse_", reverseParts) ||
      !write(wheel, "wheel_", wheelParts))
    return false;
  auto beams = [](const std::vector<Lamp>& lamps, float intensity, float range, float angle, V color) {
    nlohmann::json list = nlohmann::json::array();
    for (const Lamp& l : lamps)
      list.push_back({{"position", Json(l.position)},
                      {"rotation", Json(l.euler)},
                      {"intensity", intensity},
                      {"range", range},
                      {"spotAngle", angle},
                      {"color", Json(color)}});
    return list;
  };
  model["body"] = bodyParts;
  model["headLight"] = {{"parts", headParts}, {"beams", beams(headBeams, 2.4f, 38, 62, {1, 0.94f, 0.8f})}};
  model["rearLight"] = {{"parts", reverseParts}, {"beams", beams(reverseBeams, 1.4f, 12, 100, {1, 1, 1})}};
  model["wheel"] = {{"parts", wheelParts}};
  triangles = p.paint.triangles() + p.bed.triangles() + p.trim.triangles() + p.chrome.triangles() +
              p.glass.triangles() + p.lamps.triangles() + p.tail.triangles() + p.marker.triangles() +
              p.headGlow.triangles() + p.reverseGlow.triangles() +
              t.wheels.size() * (p.tyre.triangles() + p.rim.triangles());
  model["triangles"] = triangles;
  std::ofstream f(out / folder / "model.json");
  f << model.dump(1) << "\n";
  if (!f) {
    error = "cannot write model.json";
    return false;
  }
  return true;
}

}  // namespace trucks
