#pragma once
// The look of a level: the country it is set in (its ground, grain, trees, rocks and water) and
// the sky over it. A level names its setting; everything here is looks, nothing the truck feels.
#include <array>
#include <string>
#include <vector>

namespace levelgen {

using Rgb3 = std::array<double, 3>;

// The tree kinds, in the order every level's terrain lists their meshes.
enum TreeKind { kPine = 0, kBroadleaf, kBroadleafB, kBush, kDead, kTreeKinds };
// Texels of a level's tree palette (meshes/tree_*.obj point into it by texture coordinate).
enum PaletteTexel { kBark = 0, kNeedles, kLeavesA, kLeavesB, kBushLeaves, kDeadWood, kPaletteTexels = 8 };

struct Setting {
  std::string name;
  // Ground: grass and its dry patches, the dirt track and its ruts, mud, gravel, rock.
  Rgb3 grass, dry, dirt, rut, mud, gravel, rock, darkRock;
  double dryShare = 0.5;  // how much of the grass the dry patches take, 0..1
  double highRock = 0.75;  // how far high ground turns to bare stone, 0..1
  // Grain: contrast of the soil and how many small stones show in it.
  double grainSoil = 0.34, grainStones = 0.12;
  // Trees: how often each kind grows, and the palette they are coloured from.
  std::array<double, kTreeKinds> treeMix;
  std::array<Rgb3, kPaletteTexels> palette;
  double tintSpread = 0.2;  // how much one tree's colour strays from its kind's
  Rgb3 rockColor;
  // Sky and light.
  Rgb3 skyTop, skyHorizon, skyGround, fog;
  std::array<double, 3> sun;  // rotation of the sun light (degrees)
  Rgb3 sunColor;
  double sunIntensity = 1.15;
  Rgb3 ambient;
  Rgb3 moon;  // the light at night, when the sun is down
  // Water: its colour in the shallows and in the deep.
  Rgb3 waterShallow, waterDeep;
};

// The setting of that name; false for a name no setting has.
bool FindSetting(const std::string& name, Setting& out);
std::vector<std::string> SettingNames();
// The ground's fine grain of a setting, under the generated assets: the meadow's is the one
// other scenes may share ("textures/ground_grain.png").
std::string GrainTexture(const Setting& s);

}  // namespace levelgen
