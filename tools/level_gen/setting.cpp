#include "level_gen/setting.h"

namespace levelgen {

namespace {

// Palette texels: bark, needles, leaves, second leaves, bushes, dead wood, two spare.
std::array<Rgb3, kPaletteTexels> Palette(Rgb3 bark, Rgb3 needles, Rgb3 leaves, Rgb3 leaves2, Rgb3 bush, Rgb3 dead) {
  return {bark, needles, leaves, leaves2, bush, dead, Rgb3{1, 1, 1}, Rgb3{1, 1, 1}};
}

std::vector<Setting> All() {
  std::vector<Setting> s;
  Setting m;
  // Spring meadow: fresh grass, a few broadleaf groves and bushes, a clear blue noon.
  m.name = "meadow";
  m.grass = {0.30, 0.47, 0.16};
  m.dry = {0.46, 0.52, 0.24};
  m.dirt = {0.50, 0.40, 0.27};
  m.rut = {0.38, 0.30, 0.21};
  m.mud = {0.30, 0.23, 0.16};
  m.gravel = {0.52, 0.49, 0.40};
  m.rock = {0.50, 0.48, 0.45};
  m.darkRock = {0.36, 0.34, 0.33};
  m.dryShare = 0.4;
  m.treeMix = {0.25, 0.35, 0.1, 0.3, 0.0};
  m.palette = Palette({0.36, 0.25, 0.15}, {0.16, 0.36, 0.12}, {0.28, 0.50, 0.16}, {0.36, 0.55, 0.18},
                      {0.24, 0.42, 0.14}, {0.45, 0.42, 0.38});
  m.rockColor = {0.40, 0.39, 0.36};
  m.skyTop = {0.22, 0.45, 0.82};
  m.skyHorizon = {0.70, 0.82, 0.93};
  m.skyGround = {0.36, 0.34, 0.30};
  m.fog = {0.72, 0.80, 0.88};
  m.sun = {48, -30, 0};
  m.sunColor = {1.0, 0.95, 0.86};
  m.ambient = {0.46, 0.50, 0.58};
  m.moon = {0.07, 0.09, 0.15};
  m.waterShallow = {0.22, 0.42, 0.40};
  m.waterDeep = {0.05, 0.16, 0.24};
  s.push_back(m);

  // Summer farmland: ripe, yellowing fields, hedges of bushes and broadleaf, a hazy warm sky.
  Setting f = m;
  f.name = "farmland";
  f.grass = {0.52, 0.50, 0.22};
  f.dry = {0.70, 0.60, 0.30};
  f.dirt = {0.56, 0.44, 0.30};
  f.dryShare = 0.6;
  f.grainSoil = 0.4;
  f.treeMix = {0.0, 0.45, 0.15, 0.4, 0.0};
  f.palette[kLeavesA] = {0.30, 0.44, 0.14};
  f.palette[kLeavesB] = {0.40, 0.48, 0.16};
  f.palette[kBushLeaves] = {0.28, 0.40, 0.12};
  f.rockColor = {0.52, 0.47, 0.40};
  f.skyTop = {0.44, 0.60, 0.74};
  f.skyHorizon = {0.86, 0.86, 0.78};
  f.fog = {0.86, 0.84, 0.74};
  f.sun = {58, -70, 0};
  f.sunColor = {1.0, 0.93, 0.80};
  f.ambient = {0.52, 0.50, 0.48};
  s.push_back(f);

  // Pine valley: dark conifer woods down to the river, cool and blue.
  Setting p = m;
  p.name = "pinewood";
  p.grass = {0.20, 0.34, 0.16};
  p.dry = {0.30, 0.36, 0.20};
  p.dirt = {0.40, 0.33, 0.25};
  p.rut = {0.30, 0.24, 0.18};
  p.dryShare = 0.35;
  p.grainSoil = 0.3;
  p.treeMix = {0.85, 0.0, 0.0, 0.1, 0.05};
  p.palette[kNeedles] = {0.10, 0.27, 0.14};
  p.rockColor = {0.36, 0.37, 0.38};
  p.skyTop = {0.18, 0.36, 0.62};
  p.skyHorizon = {0.60, 0.72, 0.80};
  p.fog = {0.58, 0.68, 0.74};
  p.sun = {38, 40, 0};
  p.sunColor = {0.95, 0.95, 0.92};
  p.ambient = {0.40, 0.46, 0.54};
  p.waterShallow = {0.18, 0.36, 0.36};
  p.waterDeep = {0.03, 0.12, 0.18};
  s.push_back(p);

  // Dry canyon: red rock and dust, dead trees and thorn bushes, a pale hot sky.
  Setting c = m;
  c.name = "canyon";
  c.grass = {0.56, 0.38, 0.28};
  c.dry = {0.62, 0.46, 0.34};
  c.dirt = {0.60, 0.45, 0.33};
  c.rut = {0.55, 0.37, 0.25};
  c.mud = {0.48, 0.30, 0.20};
  c.gravel = {0.64, 0.50, 0.38};
  c.rock = {0.62, 0.36, 0.24};
  c.darkRock = {0.44, 0.24, 0.16};
  c.dryShare = 0.5;
  c.grainSoil = 0.42;
  c.grainStones = 0.22;
  c.treeMix = {0.0, 0.0, 0.0, 0.6, 0.4};
  c.palette[kBushLeaves] = {0.40, 0.42, 0.22};
  c.palette[kDeadWood] = {0.50, 0.44, 0.36};
  c.tintSpread = 0.12;
  c.rockColor = {0.60, 0.34, 0.22};
  c.skyTop = {0.28, 0.54, 0.90};
  c.skyHorizon = {0.92, 0.86, 0.74};
  c.skyGround = {0.52, 0.36, 0.26};
  c.fog = {0.90, 0.80, 0.68};
  c.sun = {50, -60, 0};
  c.sunColor = {0.95, 0.88, 0.76};
  c.ambient = {0.56, 0.48, 0.44};
  c.waterShallow = {0.30, 0.40, 0.32};
  c.waterDeep = {0.10, 0.18, 0.18};
  s.push_back(c);

  // Autumn forest: broadleaf woods in orange and red, fallen leaves in the grass, a low gold sun.
  Setting a = m;
  a.name = "autumn";
  a.grass = {0.46, 0.40, 0.16};
  a.dry = {0.62, 0.42, 0.18};
  a.dirt = {0.44, 0.32, 0.22};
  a.rut = {0.32, 0.23, 0.16};
  a.dryShare = 0.6;
  a.treeMix = {0.15, 0.45, 0.3, 0.1, 0.0};
  a.palette[kLeavesA] = {0.76, 0.38, 0.10};
  a.palette[kLeavesB] = {0.70, 0.20, 0.08};
  a.palette[kBushLeaves] = {0.60, 0.44, 0.12};
  a.rockColor = {0.42, 0.40, 0.38};
  a.skyTop = {0.30, 0.46, 0.74};
  a.skyHorizon = {0.90, 0.78, 0.60};
  a.fog = {0.84, 0.74, 0.60};
  a.sun = {26, -80, 0};
  a.sunColor = {1.0, 0.82, 0.60};
  a.ambient = {0.50, 0.44, 0.42};
  s.push_back(a);

  // Wetland: olive reeds and willow scrub under a grey, overcast sky.
  Setting w = m;
  w.name = "wetland";
  w.grass = {0.36, 0.40, 0.22};
  w.dry = {0.48, 0.46, 0.30};
  w.dirt = {0.36, 0.30, 0.22};
  w.rut = {0.26, 0.21, 0.16};
  w.mud = {0.24, 0.20, 0.15};
  w.dryShare = 0.45;
  w.grainSoil = 0.26;
  w.treeMix = {0.1, 0.3, 0.0, 0.5, 0.1};
  w.palette[kLeavesA] = {0.34, 0.42, 0.20};
  w.palette[kBushLeaves] = {0.30, 0.38, 0.18};
  w.rockColor = {0.34, 0.34, 0.32};
  w.skyTop = {0.46, 0.52, 0.58};
  w.skyHorizon = {0.70, 0.72, 0.72};
  w.fog = {0.66, 0.68, 0.68};
  w.sun = {55, 20, 0};
  w.sunColor = {0.80, 0.82, 0.82};
  w.sunIntensity = 0.9;
  w.ambient = {0.56, 0.58, 0.60};
  w.waterShallow = {0.26, 0.34, 0.28};
  w.waterDeep = {0.08, 0.14, 0.14};
  s.push_back(w);

  // Badlands: a canyon at dusk, ochre earth under an orange evening sky.
  Setting b = c;
  b.name = "badlands";
  b.grass = {0.66, 0.56, 0.36};
  b.dry = {0.76, 0.66, 0.44};
  b.dirt = {0.70, 0.56, 0.38};
  b.rut = {0.56, 0.44, 0.30};
  b.rock = {0.56, 0.44, 0.30};
  b.darkRock = {0.40, 0.30, 0.20};
  b.treeMix = {0.1, 0.0, 0.0, 0.5, 0.4};
  b.rockColor = {0.54, 0.42, 0.30};
  b.skyTop = {0.30, 0.34, 0.58};
  b.skyHorizon = {0.96, 0.62, 0.36};
  b.skyGround = {0.46, 0.34, 0.26};
  b.fog = {0.86, 0.62, 0.44};
  b.sun = {22, 140, 0};
  b.sunColor = {1.0, 0.70, 0.45};
  b.ambient = {0.50, 0.42, 0.42};
  s.push_back(b);

  // Late autumn by the lake: bare birches and last yellow leaves, a damp brown ground, evening.
  Setting l = a;
  l.name = "lateautumn";
  l.grass = {0.34, 0.34, 0.22};
  l.dry = {0.46, 0.40, 0.28};
  l.dirt = {0.40, 0.30, 0.22};
  l.dryShare = 0.55;
  l.grainSoil = 0.3;
  l.treeMix = {0.2, 0.25, 0.0, 0.2, 0.35};
  l.palette[kLeavesA] = {0.82, 0.64, 0.16};
  l.palette[kDeadWood] = {0.52, 0.48, 0.44};
  // A grey-violet dusk over the water rather than a gold one.
  l.skyTop = {0.30, 0.34, 0.50};
  l.skyHorizon = {0.72, 0.66, 0.72};
  l.fog = {0.68, 0.64, 0.68};
  l.sun = {18, -110, 0};
  l.sunColor = {0.95, 0.78, 0.66};
  l.sunIntensity = 1.0;
  l.ambient = {0.44, 0.42, 0.50};
  l.waterShallow = {0.30, 0.34, 0.38};
  l.waterDeep = {0.08, 0.12, 0.20};
  s.push_back(l);

  // Snowy pass: snow over the ground, dark pines, grey rock, a pale cold sky and a low sun.
  Setting n = m;
  n.name = "snow";
  n.grass = {0.86, 0.89, 0.94};
  n.dry = {0.76, 0.80, 0.86};
  n.dirt = {0.54, 0.50, 0.48};
  n.rut = {0.40, 0.37, 0.36};
  n.mud = {0.36, 0.34, 0.33};
  n.gravel = {0.60, 0.60, 0.62};
  n.rock = {0.46, 0.47, 0.50};
  n.darkRock = {0.30, 0.31, 0.34};
  n.dryShare = 0.3;
  n.highRock = 0.15;
  n.grainSoil = 0.16;
  n.grainStones = 0.04;
  n.treeMix = {0.9, 0.0, 0.0, 0.0, 0.1};
  n.palette[kNeedles] = {0.12, 0.24, 0.18};
  n.palette[kDeadWood] = {0.40, 0.36, 0.32};
  n.tintSpread = 0.15;
  n.rockColor = {0.40, 0.41, 0.44};
  n.skyTop = {0.38, 0.54, 0.78};
  n.skyHorizon = {0.84, 0.88, 0.94};
  n.skyGround = {0.70, 0.72, 0.76};
  n.fog = {0.84, 0.87, 0.92};
  n.sun = {36, 140, 0};
  n.sunColor = {1.0, 0.94, 0.88};
  n.ambient = {0.52, 0.56, 0.66};
  n.waterShallow = {0.30, 0.42, 0.48};
  n.waterDeep = {0.06, 0.14, 0.24};
  s.push_back(n);

  // Highland heath: purple-brown heather and gorse on the long haul, a clear golden afternoon.
  Setting h = m;
  h.name = "heath";
  h.grass = {0.42, 0.34, 0.30};
  h.dry = {0.56, 0.48, 0.30};
  h.dirt = {0.48, 0.40, 0.30};
  h.dryShare = 0.5;
  h.grainSoil = 0.38;
  h.grainStones = 0.18;
  h.treeMix = {0.35, 0.1, 0.0, 0.5, 0.05};
  h.palette[kBushLeaves] = {0.42, 0.44, 0.14};
  h.palette[kNeedles] = {0.14, 0.30, 0.16};
  h.rockColor = {0.46, 0.44, 0.42};
  h.skyTop = {0.16, 0.38, 0.74};
  h.skyHorizon = {0.78, 0.80, 0.86};
  h.fog = {0.80, 0.78, 0.76};
  h.sun = {32, 80, 0};
  h.sunColor = {1.0, 0.88, 0.70};
  h.ambient = {0.48, 0.46, 0.52};
  s.push_back(h);
  return s;
}

}  // namespace

bool FindSetting(const std::string& name, Setting& out) {
  for (const Setting& s : All())
    if (s.name == name) {
      out = s;
      return true;
    }
  return false;
}

std::string GrainTexture(const Setting& s) {
  return s.name == "meadow" ? "textures/ground_grain.png" : "textures/ground_grain_" + s.name + ".png";
}

std::vector<std::string> SettingNames() {
  std::vector<std::string> names;
  for (const Setting& s : All()) names.push_back(s.name);
  return names;
}

}  // namespace levelgen
