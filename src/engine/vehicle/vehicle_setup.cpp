/*
 * Turns a truck's JSON text into a checked VehicleSetup. Load reads and parses the text, FromJson
 * walks the sections with one Reader per object, and the rules that span several keys are tested
 * last. The readers of one call share a single error string, and an empty string is what ok()
 * means, so the first failure stops the reads after it and is the one reported. Work is done on a
 * copy, so the caller's setup changes only on success.
 */
#include "engine/vehicle/vehicle_setup.h"

#include <cmath>
#include <set>

#include "engine/core/scene.h"
#include "engine/vehicle/powertrain.h"

namespace engine::vehicle {

namespace {

// Limit, in either direction, for each component that Vector reads.
constexpr double kMaxMetres = 100;

// Reads one document while remembering where it is, so an error says "wheels[2].position".
class Reader {
 public:
  // Keeps references to the document and the error string, so both must outlive the reader. The
  // value has to be an object: callers check that first, because the lookups and RejectUnknown
  // work on keys.
  Reader(const Json& j, std::string where, std::string& error) : j_(j), where_(std::move(where)), error_(error) {}

  bool ok() const { return error_.empty(); }
  bool Has(const char* key) const { return j_.contains(key); }

  // A missing key is not an error: the output keeps the value it came in with, which is how
  // defaults survive. The other typed reads follow the same pattern.
  void Float(const char* key, float& out, float min, float max) {
    seen_.insert(key);
    if (!ok() || !j_.contains(key)) return;
    const Json& v = j_[key];
    if (!v.is_number()) return Fail(key, "expected a number, got " + v.dump());
    const double f = v.get<double>();
    // The range is tested on the double, before narrowing, so 1e300 is refused here instead of
    // overflowing in the cast. Writing the test as a negation makes a NaN fail as well.
    if (!(f >= min && f <= max))
      return Fail(key, "must lie in " + std::to_string(min) + " .. " + std::to_string(max) + ", got " + v.dump());
    out = static_cast<float>(f);
  }
  void Bool(const char* key, bool& out) {
    seen_.insert(key);
    if (!ok() || !j_.contains(key)) return;
    if (!j_[key].is_boolean()) return Fail(key, "expected true or false, got " + j_[key].dump());
    out = j_[key].get<bool>();
  }
  void String(const char* key, std::string& out) {
    seen_.insert(key);
    if (!ok() || !j_.contains(key)) return;
    if (!j_[key].is_string()) return Fail(key, "expected text, got " + j_[key].dump());
    out = j_[key].get<std::string>();
  }
  void Vector(const char* key, Vec3& out) {
    seen_.insert(key);
    if (!ok() || !j_.contains(key)) return;
    const Json& v = j_[key];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
      return Fail(key, "expected [x, y, z], got " + v.dump());
    // Places and sizes on a truck: a few metres, never thousands of kilometres.
    for (int i = 0; i < 3; ++i)
      if (!(std::fabs(v[i].get<double>()) <= kMaxMetres))
        return Fail(key, "each of x, y, z must lie within " + std::to_string(static_cast<int>(kMaxMetres)) +
                             " m, got " + v.dump());
    out = Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
  }
  void Floats(const char* key, std::vector<float>& out) {
    seen_.insert(key);
    if (!ok() || !j_.contains(key)) return;
    const Json& v = j_[key];
    if (!v.is_array()) return Fail(key, "expected a list of numbers, got " + v.dump());
    // Collected in a local list first, so a bad element halfway through leaves the caller's list
    // as it was.
    std::vector<float> next;
    for (const Json& x : v) {
      if (!x.is_number()) return Fail(key, "expected a list of numbers, got " + v.dump());
      if (!std::isfinite(x.get<float>())) return Fail(key, "expected numbers a float can hold, got " + v.dump());
      next.push_back(x.get<float>());
    }
    out = std::move(next);
  }
  // Visits a nested object or each element of a list of objects.
  const Json* Object(const char* key) {
    seen_.insert(key);
    if (!ok() || !j_.contains(key)) return nullptr;
    if (!j_[key].is_object()) {
      Fail(key, "expected an object, got " + j_[key].dump());
      return nullptr;
    }
    // Points into the document and is valid only as long as the document is. A nullptr means that
    // the key is absent or that an error stands; either way the caller skips the section.
    return &j_[key];
  }
  const Json* List(const char* key) {
    seen_.insert(key);
    if (!ok() || !j_.contains(key)) return nullptr;
    if (!j_[key].is_array()) {
      Fail(key, "expected a list, got " + j_[key].dump());
      return nullptr;
    }
    return &j_[key];
  }
  // Builds the path shown in messages: with where_ "wheels[2]" and key "position" it gives
  // "wheels[2].position", and at the top level just the key.
  std::string Where(const char* key) const { return where_.empty() ? key : where_ + "." + key; }
  // Keeps the first error; later ones are dropped, since they may only follow from it.
  void Fail(const char* key, const std::string& what) {
    if (ok()) error_ = Where(key) + ": " + what;
  }
  // A key nobody asked for is a typo in the data, and a typo silently ignored is a truck that
  // drives wrong without anyone knowing why.
  void RejectUnknown() {
    // Call this after the last read, because a key counts as known only once a read has asked for
    // it. After a failure the reads are cut short, so the check stays out of the way of the real
    // error.
    if (!ok()) return;
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!seen_.count(it.key())) {
        error_ = (where_.empty() ? it.key() : where_ + "." + it.key()) + ": unknown key";
        return;
      }
  }

 private:
  const Json& j_;
  std::string where_;
  // Shared with the other readers of the same call, so a failure in a nested object also stops the
  // outer one.
  std::string& error_;
  std::set<std::string> seen_;
};

// Ceiling for masses, forces and rates that have no tighter limit of their own.
constexpr float kBig = 1e6f;

}  // namespace

bool VehicleSetup::FromJson(const Json& doc, VehicleSetup& out, std::string& error) {
  // Leftover text from an earlier call would make ok() false from the start and every read would
  // be skipped.
  error.clear();
  if (!doc.is_object()) {
    error = "a truck file holds one object";
    return false;
  }
  // Starts from what the caller passed in, so keys left out keep those values; with a fresh setup
  // they are the struct's defaults.
  VehicleSetup s = out;
  Reader r(doc, "", error);
  r.String("name", s.name);
  r.Vector("paint", s.paint);
  r.Float("mass", s.mass, 1, kBig);
  r.Vector("centerOfMass", s.centerOfMass);
  r.Float("topSpeedKmh", s.topSpeedKmh, 1, 1000);
  r.Float("reverseTopSpeedKmh", s.reverseTopSpeedKmh, 1, 1000);
  r.Float("airDrag", s.airDrag, 0, kBig);

  if (const Json* body = r.List("body")) {
    // A list in the file replaces the default boxes instead of adding to them. An empty list is
    // accepted and gives a truck without body boxes.
    s.body.clear();
    for (size_t i = 0; i < body->size() && r.ok(); ++i) {
      const std::string where = "body[" + std::to_string(i) + "]";
      if (!(*body)[i].is_object()) {
        // Writing the error directly cannot hide an earlier one, since the loop runs only while
        // r.ok() holds.
        error = where + ": expected an object";
        break;
      }
      Box b;
      Reader br((*body)[i], where, error);
      br.String("name", b.name);
      br.Vector("center", b.center);
      br.Vector("size", b.size);
      br.RejectUnknown();
      // Vector lets zero and negative components through because positions need them, so sizes get
      // this extra check. A box that leaves out its size passes with the default 1 by 1 by 1.
      if (br.ok() && (b.size.x <= 0 || b.size.y <= 0 || b.size.z <= 0))
        error = where + ".size: every side must be above 0";
      s.body.push_back(b);
    }
  }
  // Unlike the lists, an object is merged: a bed that gives only its width keeps the default
  // length and walls.
  if (const Json* bed = r.Object("bed")) {
    Reader br(*bed, "bed", error);
    br.Vector("floor", s.bed.floor);
    br.Float("width", s.bed.width, 0.1f, 100);
    br.Float("length", s.bed.length, 0.1f, 100);
    br.Float("wallHeight", s.bed.wallHeight, 0, 10);
    br.Float("wallThickness", s.bed.wallThickness, 0.01f, 1);
    br.Float("floorThickness", s.bed.floorThickness, 0.01f, 1);
    br.Float("triggerHeight", s.bed.triggerHeight, 0.05f, 10);
    br.RejectUnknown();
  }
  if (const Json* wheels = r.List("wheels")) {
    // The four default wheels go as soon as the file lists its own, so the file must then name all
    // of them. An empty list is caught by the rules at the end.
    s.wheels.clear();
    for (size_t i = 0; i < wheels->size() && r.ok(); ++i) {
      const std::string where = "wheels[" + std::to_string(i) + "]";
      if (!(*wheels)[i].is_object()) {
        error = where + ": expected an object";
        break;
      }
      // Each wheel starts from the WheelPlace defaults, not from the default truck's wheels: it is
      // driven unless the file says otherwise, but neither steerable nor on the handbrake.
      WheelPlace w;
      Reader wr((*wheels)[i], where, error);
      wr.String("name", w.name);
      wr.Vector("position", w.position);
      wr.Bool("steerable", w.steerable);
      wr.Bool("driven", w.driven);
      wr.Bool("handbrake", w.handbrake);
      wr.Float("brakeShare", w.brakeShare, 0, 10);
      wr.RejectUnknown();
      // An unnamed wheel is named after its place in the list, counted from 0, so the third
      // becomes "Wheel2".
      if (w.name.empty()) w.name = "Wheel" + std::to_string(i);
      s.wheels.push_back(w);
    }
  }
  // One set of tyre and suspension numbers serves the whole truck; only brakeShare is set wheel by
  // wheel.
  if (const Json* w = r.Object("tyres")) {
    Reader wr(*w, "tyres", error);
    wr.Float("radius", s.wheelRadius, 0.05f, 5);
    wr.Float("suspensionLength", s.suspensionLength, 0.01f, 3);
    wr.Float("springFrequency", s.springFrequency, 0.2f, 10);
    wr.Float("dampingRatio", s.dampingRatio, 0, 5);
    wr.Float("grip", s.grip, 0, 5);
    wr.Float("lateralStiffness", s.lateralStiffness, 0, 1);
    wr.Float("rollInfluence", s.rollInfluence, 0, 1);
    wr.RejectUnknown();
  }
  if (const Json* e = r.Object("engine")) {
    Reader er(*e, "engine", error);
    er.Float("idleRpm", s.idleRpm, 1, 50000);
    er.Float("maxRpm", s.maxRpm, 1, 50000);
    er.Float("revUpRate", s.revUpRate, 1, kBig);
    er.Float("revDownRate", s.revDownRate, 1, kBig);
    if (const Json* curve = er.List("torque")) {
      // The given points replace the default curve entirely; an empty list is refused by the rules
      // below.
      s.torque.clear();
      for (const Json& p : *curve) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
            !(p[0].get<double>() >= 0 && p[0].get<double>() <= 50000) ||
            !(p[1].get<double>() >= 0 && p[1].get<double>() <= 1e6)) {
          error = "engine.torque: expected [[rpm 0..50000, newton-metres 0..1000000], ...], got " + p.dump();
          break;
        }
        s.torque.emplace_back(p[0].get<float>(), p[1].get<float>());
      }
    }
    er.RejectUnknown();
  }
  if (const Json* g = r.Object("gearbox")) {
    Reader gr(*g, "gearbox", error);
    gr.Floats("ratios", s.gearRatios);
    gr.Float("finalDrive", s.finalDrive, 0.01f, 100);
    gr.Float("shiftTime", s.shiftTime, 0, 10);
    gr.Float("efficiency", s.efficiency, 0.01f, 1);
    gr.RejectUnknown();
  }
  if (const Json* b = r.Object("brakes")) {
    Reader br(*b, "brakes", error);
    br.Float("brakeForce", s.brakeForce, 0, kBig);
    br.Float("handbrakeForce", s.handbrakeForce, 0, kBig);
    br.RejectUnknown();
  }
  if (const Json* st = r.Object("steering")) {
    Reader sr(*st, "steering", error);
    sr.Float("maxAngle", s.steerAngle, 0, 89);
    sr.Float("highSpeedAngle", s.highSpeedSteerAngle, 0, 89);
    sr.Float("fadeSpeedKmh", s.steerFadeSpeedKmh, 0, 1000);
    sr.RejectUnknown();
  }
  // Runs after all the sections, as Object and List also record the section names as known.
  r.RejectUnknown();
  // Leaves before the combined rules, which assign to the error string directly and would
  // overwrite the message about the bad key.
  if (!error.empty()) return false;

  // Rules that tie several keys together.
  if (s.idleRpm >= s.maxRpm) error = "engine: idleRpm must be below maxRpm";
  else if (s.torque.empty()) error = "engine.torque: the curve needs at least one point";
  else if (s.gearRatios.size() < 3) error = "gearbox.ratios: needs reverse, neutral and at least one forward gear";
  else if (s.gearRatios[0] >= 0) error = "gearbox.ratios[0]: reverse must be negative";
  else if (s.gearRatios[1] != 0) error = "gearbox.ratios[1]: neutral must be 0";
  else if (s.wheels.empty()) error = "wheels: a truck needs wheels";
  else {
    // Index 0 is reverse and 1 is neutral, so forward gears start at 2. The default eight ratios,
    // -4.6, 0, 5.2 and so on, therefore make six forward gears.
    for (size_t i = 2; i < s.gearRatios.size(); ++i)
      if (s.gearRatios[i] <= 0) {
        error = "gearbox.ratios[" + std::to_string(i) + "]: forward gears must be positive";
        break;
      }
    bool anyDriven = false;
    for (const auto& w : s.wheels) anyDriven |= w.driven;
    // Checked only when the gears passed, so that a bad ratio is still the error reported.
    if (error.empty() && !anyDriven) error = "wheels: at least one wheel must be driven";
  }
  if (!error.empty()) return false;
  // The only write to the caller's setup, made once all checks have passed.
  out = std::move(s);
  return true;
}

bool VehicleSetup::Load(std::string_view path, VehicleSetup& out, std::string& error) {
  std::string text;
  if (!Assets::ReadText(path, text, &error)) {
    // The path goes in front of the message, so a failure reads like "trucks/1.json: engine:
    // idleRpm must be below maxRpm".
    error = std::string(path) + ": " + (error.empty() ? "cannot be read" : error);
    return false;
  }
  const Json doc = ParseDataJson(text);
  if (doc.is_discarded()) {
    error = std::string(path) + ": not valid JSON";
    return false;
  }
  if (!FromJson(doc, out, error)) {
    error = std::string(path) + ": " + error;
    return false;
  }
  return true;
}

float VehicleSetup::PeakPowerKw() const {
  // Power peaks between the curve's points as often as on them, so sample the range.
  const TorqueCurve curve(torque);
  float best = 0;
  for (int i = 0; i <= 200; ++i) {
    // 201 samples from idle to maximum, both ends included. With the default 800 and 2600 rpm they
    // lie 9 rpm apart.
    const float rpm = idleRpm + (maxRpm - idleRpm) * static_cast<float>(i) / 200.0f;
    // Power is torque times angular speed: rpm × 2π / 60 gives radians per second, and dividing by
    // 1000 turns watts into kilowatts. For example, 780 N m at 2000 rpm is 780 × 209.4 / 1000,
    // about 163 kW.
    best = std::max(best, curve.Evaluate(rpm) * rpm * 2.0f * 3.14159265f / 60.0f / 1000.0f);
  }
  return best;
}

}  // namespace engine::vehicle
