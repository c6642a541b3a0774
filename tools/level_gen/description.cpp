/*
 * Fills a level's Description from its JSON document, the input from which BuildGround shapes the
 * terrain. ReadDescription takes the general values first, then the track, the stretches through
 * ReadStretch, and the two layouts. Optional values fall back to what the structs already hold.
 * The first failed check puts a message in the shared error string and returns false, leaving the
 * Description partly filled.
 */
#include "level_gen/level.h"

namespace levelgen {

namespace {

bool ReadStretch(const Json& j, Stretch& s, std::string& error) {
  if (!j.is_object() || !j.value("kind", Json()).is_string()) {
    error = "a stretch needs a \"kind\"";
    return false;
  }
  s.kind = j["kind"].get<std::string>();
  static const char* kinds[] = {"bumps", "crests", "sideSlope", "pass", "bank", "hill", "river"};
  bool known = false;
  for (const char* k : kinds) known |= s.kind == k;
  if (!known) {
    error = "unknown stretch kind \"" + s.kind + "\"";
    return false;
  }
  // Positions are fractions of the track's length. Without "at" the middle is taken, so 0.2 to 0.6
  // gives 0.4; with only "at" given, both ends stay 0.
  s.from = j.value("from", 0.0);
  s.to = j.value("to", 0.0);
  s.at = j.value("at", 0.5 * (s.from + s.to));
  s.height = j.value("height", s.height);
  s.spacing = j.value("spacing", s.spacing);
  s.grade = j.value("grade", s.grade);
  s.width = j.value("width", s.width);
  s.radius = j.value("radius", s.radius);
  s.depth = j.value("depth", s.depth);
  s.offset = j.value("offset", s.offset);
  s.side = j.value("side", s.side);
  // Read for every kind, but checked further down only for a river.
  s.crossing = j.value("crossing", std::string("bridge"));
  if (s.from < 0 || s.to > 1 || s.from > s.to || s.at < 0 || s.at > 1) {
    error = "stretch \"" + s.kind + "\" lies outside the track (fractions 0 to 1)";
    return false;
  }
  // BuildGround halves this width for a river's channel and for the road in a pass, and lays a
  // bank's channel from offset to offset + width.
  if ((s.kind == "river" || s.kind == "bank" || s.kind == "pass") && s.width <= 0) {
    error = "stretch \"" + s.kind + "\" needs a width";
    return false;
  }
  if (s.kind == "river" && s.crossing != "bridge" && s.crossing != "ford") {
    error = "a river is crossed by a \"bridge\" or a \"ford\"";
    return false;
  }
  return true;
}

}  // namespace

bool ReadDescription(const Json& doc, Description& d, std::string& error) {
  if (!doc.is_object()) {
    error = "expected an object";
    return false;
  }
  d.scene = doc.value("scene", std::string());
  if (d.scene.empty()) {
    error = "\"scene\" is missing";
    return false;
  }
  d.seed = doc.value("seed", 1u);
  d.size = doc.value("size", d.size);
  d.samples = doc.value("samples", d.samples);
  d.hillHeight = doc.value("hillHeight", d.hillHeight);
  d.hillScale = doc.value("hillScale", d.hillScale);
  d.mountainHeight = doc.value("mountainHeight", d.mountainHeight);
  d.maxGrade = doc.value("maxGrade", d.maxGrade);
  // The document gives the full width, the struct keeps half: 7 becomes 3.5.
  d.roadHalfWidth = doc.value("roadWidth", d.roadHalfWidth * 2) * 0.5;
  d.trees = doc.value("trees", d.trees);
  d.roadsideTrees = doc.value("roadsideTrees", d.roadsideTrees);
  d.rocks = doc.value("rocks", d.rocks);
  const std::string setting = doc.value("setting", std::string("meadow"));
  if (!FindSetting(setting, d.look)) {
    error = "unknown setting \"" + setting + "\"";
    return false;
  }
  // The setting supplies sun and fog first, so the document's own values must be applied after it.
  d.sunRotation = d.look.sun;
  d.fogColor = d.look.fog;
  if (doc.contains("sun")) d.sunRotation = doc["sun"].get<std::array<double, 3>>();
  if (doc.contains("fog")) d.fogColor = doc["fog"].get<std::array<double, 3>>();
  // With both at their minimum, grid points lie 100 / 64, about 1.56 m, apart.
  if (d.samples < 65 || d.size < 100) {
    error = "the ground needs at least 65 samples over 100 m";
    return false;
  }
  for (const Json& p : doc.value("track", Json::array())) {
    if (!p.is_array() || p.size() != 2) {
      error = "track points are [x, z] in metres";
      return false;
    }
    // Needs d.size already read; BuildGround later demands a 20 m margin as well.
    V2 v{p[0].get<double>(), p[1].get<double>()};
    if (v.x < 0 || v.z < 0 || v.x > d.size || v.z > d.size) {
      error = "track point [" + std::to_string(v.x) + ", " + std::to_string(v.z) + "] is off the ground";
      return false;
    }
    d.track.push_back(v);
  }
  if (d.track.size() < 3) {
    error = "the track needs at least three points";
    return false;
  }
  for (const Json& s : doc.value("stretches", Json::array())) {
    Stretch st;
    if (!ReadStretch(s, st, error)) return false;
    // Order matters where bumps or crests overlap: in BuildGround the later one sets bumpSpacing.
    d.stretches.push_back(st);
  }
  const Json layouts = doc.value("layouts", Json::array());
  if (!layouts.is_array() || layouts.size() != 2) {
    error = "a level scene has exactly two layouts";
    return false;
  }
  for (size_t i = 0; i < 2; ++i) {
    Layout& l = d.layouts[i];
    l.finishAt = layouts[i].value("finishAt", 1.0);
    l.cargo = layouts[i].value("cargo", std::string("crates"));
    // Falls back to this layout's own cargo, so that must be read first.
    l.cargoAlt = layouts[i].value("cargoAlt", l.cargo);
    l.topSpeedKmh = layouts[i].value("topSpeed", l.topSpeedKmh);
    // Exactly 0.1 is refused, 1 is accepted; BuildGround checks the distance in metres.
    if (l.finishAt <= 0.1 || l.finishAt > 1) {
      error = "a layout's finish stands between 0.1 and 1 of the track";
      return false;
    }
  }
  return true;
}

}  // namespace levelgen
