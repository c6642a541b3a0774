/*
 * Turns physics.json into a PhysicsSettings and layer names into bit masks. Load fetches and
 * parses the text, then FromJson starts from the defaults and replaces them key by key, so a bad
 * value costs a log line and that one setting, not the whole document. The order matters in one
 * place: defaultMaterial is read before materials, because each named material starts as a copy of
 * it.
 */
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"

namespace engine {

namespace {

constexpr int64_t kMaxSolverIterations = 100;

// Expects out to hold the fallback already and returns true only if it was replaced. A missing key
// is normal and stays silent; a wrong type or size is logged.
bool ReadFloat(const Json& doc, const char* key, float& out, std::string_view source) {
  auto it = doc.find(key);
  if (it == doc.end()) return false;
  if (!it->is_number()) {
    Log::Write(std::string(source) + ": \"" + key + "\" must be a number, keeping " + std::to_string(out));
    return false;
  }
  // JSON numbers are held as doubles: 1e39 is a fine double but beyond the largest float, about
  // 3.4e38.
  if (!std::isfinite(it->get<float>())) {
    Log::Write(std::string(source) + ": \"" + key + "\" must be a number a float can hold, keeping " +
               std::to_string(out));
    return false;
  }
  out = it->get<float>();
  return true;
}

// base is a copy that gets overwritten where a key is present. With a base friction of 0.6, an
// entry holding only a bounciness of 0.3 gives friction 0.6 and bounciness 0.3.
PhysicMaterial ReadMaterial(const Json& j, PhysicMaterial base, std::string_view source, const std::string& what) {
  if (!j.is_object()) {
    Log::Write(std::string(source) + ": " + what + " must be an object");
    return base;
  }
  ReadFloat(j, "friction", base.friction, source);
  ReadFloat(j, "bounciness", base.bounciness, source);
  return base;
}

// "*" stands for every layer, so one entry can take a layer out of all collisions.
std::vector<int> LayersNamed(const Json& name, std::string_view source) {
  // Stays empty for an unusable name, so the caller's loops over pairs simply do nothing. Indices
  // put in here are between 0 and 31, which the caller relies on when it indexes ignoreLayers and
  // shifts by them.
  std::vector<int> out;
  if (!name.is_string()) {
    Log::Write(std::string(source) + ": layer names must be text, got " + name.dump());
    return out;
  }
  const std::string n = name.get<std::string>();
  if (n == "*") {
    for (int i = 0; i < 32; ++i) out.push_back(i);
    return out;
  }
  const int layer = Layers::NameToLayer(n);
  if (layer < 0 || layer > 31) Log::Write(std::string(source) + ": unknown layer \"" + n + "\"");
  else out.push_back(layer);
  return out;
}

}  // namespace

PhysicsSettings PhysicsSettings::FromJson(const Json& doc, std::string_view source) {
  PhysicsSettings s;
  if (!doc.is_object()) {
    Log::Write(std::string(source) + ": expected an object, using the default physics settings");
    return s;
  }
  if (doc.empty()) {
    Log::Write(std::string(source) + ": sets nothing, using the default physics settings");
    return s;
  }
  if (auto it = doc.find("gravity"); it != doc.end()) {
    // The vector is taken whole or not at all: one component that is no number or exceeds 1000
    // either way keeps the default for all three.
    auto fine = [](const Json& v) { return v.is_number() && std::fabs(v.get<double>()) <= 1000; };
    if (it->is_array() && it->size() == 3 && fine((*it)[0]) && fine((*it)[1]) && fine((*it)[2]))
      s.gravity = Vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
    else Log::Write(std::string(source) + ": \"gravity\" must be [x, y, z]");
  }
  // Checked as 64 bits before it is narrowed, so 4294967297 is refused instead of possibly
  // wrapping to 1. A value written as 8.0 is refused too, as it is not stored as an integer.
  if (auto it = doc.find("solverIterations"); it != doc.end()) {
    // Each iteration is a pass over every contact of every step: past a few dozen nothing is
    // gained, and two billion would stop the game.
    if (it->is_number_integer() && it->get<int64_t>() >= 1 && it->get<int64_t>() <= kMaxSolverIterations)
      s.solverIterations = it->get<int>();
    else
      Log::Write(std::string(source) + ": \"solverIterations\" must be a whole number from 1 to " +
                 std::to_string(kMaxSolverIterations) + ", got " + it->dump() + "; keeping " +
                 std::to_string(s.solverIterations));
  }
  ReadFloat(doc, "contactOffset", s.contactOffset, source);
  ReadFloat(doc, "sleepThreshold", s.sleepThreshold, source);
  ReadFloat(doc, "sleepTime", s.sleepTime, source);
  if (auto it = doc.find("queriesHitTriggers"); it != doc.end()) {
    if (it->is_boolean()) s.queriesHitTriggers = it->get<bool>();
    else Log::Write(std::string(source) + ": \"queriesHitTriggers\" must be true or false");
  }
  if (auto it = doc.find("defaultMaterial"); it != doc.end())
    s.defaultMaterial = ReadMaterial(*it, s.defaultMaterial, source, "\"defaultMaterial\"");
  if (auto it = doc.find("materials"); it != doc.end()) {
    if (!it->is_object()) {
      Log::Write(std::string(source) + ": \"materials\" must map names to materials");
    } else {
      // An entry that is not an object is logged but still added under its name, with the default
      // material's values.
      for (auto m = it->begin(); m != it->end(); ++m)
        s.materials.emplace_back(m.key(),
                                 ReadMaterial(m.value(), s.defaultMaterial, source, "material \"" + m.key() + "\""));
    }
  }
  if (auto it = doc.find("ignoreLayerCollisions"); it != doc.end()) {
    if (!it->is_array()) {
      Log::Write(std::string(source) + ": \"ignoreLayerCollisions\" must be a list of [layer, layer] pairs");
    } else {
      for (const Json& pair : *it) {
        if (!pair.is_array() || pair.size() != 2) {
          Log::Write(std::string(source) + ": ignored entry " + pair.dump() + ", expected [layer, layer]");
          continue;
        }
        // Every layer of the first name is paired with every layer of the second. If "Water" were
        // layer 4, ["Water", "*"] would fill all of row 4 and set bit 4 in each row.
        for (int a : LayersNamed(pair[0], source))
          for (int b : LayersNamed(pair[1], source)) {
            // Both directions are written, so the table gives the same answer whichever layer is
            // looked up first.
            s.ignoreLayers[a] |= 1 << b;
            s.ignoreLayers[b] |= 1 << a;
          }
      }
    }
  }
  // ReadFloat lets any finite number through, so negative values are raised to zero here.
  if (s.contactOffset < 0) s.contactOffset = 0;
  if (s.sleepTime < 0) s.sleepTime = 0;
  return s;
}

// Always returns usable settings: an unreadable or malformed document is logged and gives the
// defaults.
PhysicsSettings PhysicsSettings::Load() {
  std::string text, error;
  if (!Assets::ReadText("physics.json", text, &error)) {
    Log::Write("physics.json: " + error + "; using the default physics settings");
    return PhysicsSettings{};
  }
  const Json doc = ParseDataJson(text);
  // A parse failure shows as a discarded value, which has to be ruled out before FromJson looks at
  // the document.
  if (doc.is_discarded()) {
    Log::Write("physics.json: not valid JSON, using the default physics settings");
    return PhysicsSettings{};
  }
  return FromJson(doc, "physics.json");
}

namespace LayerMask {
// Unknown names are skipped without a log line. Layers 3 and 8 give 8 + 256 = 264; if no name is
// known the mask is 0, which matches no layer in a query.
int GetMask(std::initializer_list<std::string_view> layerNames) {
  int mask = 0;
  for (std::string_view n : layerNames) {
    const int layer = Layers::NameToLayer(n);
    if (layer >= 0 && layer < 32) mask |= 1 << layer;
  }
  return mask;
}
}  // namespace LayerMask

}  // namespace engine
