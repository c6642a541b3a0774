/*
 * Packs a truck's path into a short byte string and back, keeps it in a file beside a replay, and
 * drives a see-through truck along such a path. Once a frame the system at the bottom calls
 * ghosts::Frame, which samples the truck while a run is being recorded and, when the active scene
 * has changed, places a ghost from a raced track or else from the best local run. From then on the
 * ghost takes its pose from the level clock on each late tick. The track being recorded, the raced
 * track and the last scene handled share one static State, which is reset whenever the system is
 * constructed.
 */
#include "game/records/ghost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/frame_order.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/static_fields.h"
#include "engine/core/world.h"
#include "engine/input/input_record.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "game/records/run_records.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/garage/car_prefab_changer.h"
#include "game/records/run_recorder.h"
#include "game/session/game_system.h"

namespace fs = std::filesystem;

namespace {

// Seven bits to a byte, lowest first, with the high bit set while more bytes follow: 300 becomes
// AC 02, and a value below 128 takes a single byte.
void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}
// Folds the sign into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3. Without it a small
// negative difference would look like a huge unsigned number and take ten bytes.
uint64_t Zig(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t Unzig(uint64_t z) { return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1); }

// A reading position over a string it does not own, so the string has to outlive it. `bad` is
// never cleared, which lets a caller read several values and check once afterwards.
struct In {
  const std::string& s;
  size_t at = 0;
  bool bad = false;
  uint64_t Varint() {
    uint64_t v = 0;
    // Ten bytes at most (shifts 0 to 63). Running out of input or finding no final byte within
    // them sets `bad` and gives 0.
    for (int shift = 0; shift < 64 && at < s.size(); shift += 7) {
      const auto b = static_cast<uint8_t>(s[at++]);
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    bad = true;
    return 0;
  }
};

// Scale between a rotation component in -1..1 and a whole number; Encode and Decode must use the
// same one, and files already written depend on it.
constexpr float kRot = 32767.0f;

}  // namespace

std::string GhostTrack::Encode() const {
  // Every value as the difference from the sample before: a truck moves little in one frame.
  std::string raw;
  PutVarint(raw, samples.size());
  // Starting from zeros means the first sample is stored whole; Decode starts from the same zeros.
  int64_t last[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (const Sample& s : samples) {
    int64_t v[8];
    int32_t t = 0;
    // The clock is kept as the bit pattern of its float, so it comes back exactly. Positive floats
    // close together have close bit patterns, so the differences stay small too.
    std::memcpy(&t, &s.time, 4);
    v[0] = t;
    for (int i = 0; i < 3; ++i) v[1 + i] = std::llround(static_cast<double>(s.position[i]) * 1000.0);
    v[4] = std::lround(s.rotation.w * kRot);
    v[5] = std::lround(s.rotation.x * kRot);
    v[6] = std::lround(s.rotation.y * kRot);
    v[7] = std::lround(s.rotation.z * kRot);
    for (int i = 0; i < 8; ++i) {
      // The difference is taken between rounded values, not between the original floats, so
      // rounding errors do not add up along the track.
      PutVarint(raw, Zig(v[i] - last[i]));
      last[i] = v[i];
    }
  }
  std::string out;
  // The unpacked size goes in front, uncompressed, because Decode has to hand it to the
  // decompressor.
  PutVarint(out, raw.size());
  return out + engine::CompressBytes(raw);
}

// Reverses Encode step by step. `out` is assigned only at the very end, so a failed decode leaves
// the caller's track as it was.
bool GhostTrack::Decode(const std::string& bytes, GhostTrack& out) {
  In head{bytes};
  const uint64_t size = head.Varint();
  std::string raw;
  if (head.bad || !engine::DecompressBytes(std::string_view(bytes).substr(head.at), size, raw)) return false;
  In in{raw};
  const uint64_t n = in.Varint();
  // Every sample takes at least eight bytes, so a count above the byte count cannot be true.
  // Refusing it here keeps a damaged file from making the reserve below ask for an absurd amount
  // of memory.
  if (in.bad || n > raw.size()) return false;
  GhostTrack t;
  t.samples.reserve(n);
  int64_t last[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (uint64_t k = 0; k < n; ++k) {
    for (int i = 0; i < 8; ++i) last[i] += Unzig(in.Varint());
    if (in.bad) return false;
    Sample s;
    const auto bits = static_cast<int32_t>(last[0]);
    std::memcpy(&s.time, &bits, 4);
    s.position = engine::Vec3(static_cast<float>(last[1]) / 1000.0f, static_cast<float>(last[2]) / 1000.0f,
                              static_cast<float>(last[3]) / 1000.0f);
    // Components come back in the order they were written: w, x, y, z. Rounding leaves the
    // quaternion slightly off unit length, hence the normalize.
    s.rotation = glm::normalize(engine::Quat(static_cast<float>(last[4]) / kRot, static_cast<float>(last[5]) / kRot,
                                             static_cast<float>(last[6]) / kRot, static_cast<float>(last[7]) / kRot));
    t.samples.push_back(s);
  }
  out = std::move(t);
  return true;
}

bool GhostTrack::Write(const std::string& path) const {
  const std::string bytes = Encode();
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check because buffered bytes may reach the disk only now, and that last
  // write can fail as well.
  f.close();
  // A cut-off path is no ghost; leave nothing behind on a full disk.
  if (f.fail()) std::remove(path.c_str());
  return !f.fail();
}

bool GhostTrack::Read(const std::string& path, GhostTrack& out, std::string* error) {
  std::string bytes, why;
  bool missing = false;
  // A file that does not exist gives false with `error` untouched; PlaceGhost relies on that to
  // stay quiet about runs without a ghost.
  if (!engine::Assets::ReadFile(path, kMaxFileBytes, bytes, &why, &missing)) {
    if (error && !missing) *error = why;
    return false;
  }
  if (!Decode(bytes, out)) {
    if (error) *error = path + " is not a ghost track";
    return false;
  }
  return true;
}

// Needs samples in rising time order, which is how ghosts::Sample records them. An empty track
// gives the default pose at the origin.
GhostTrack::Sample GhostTrack::At(float time) const {
  if (samples.empty()) return {};
  if (time <= samples.front().time) return samples.front();
  if (time >= samples.back().time) return samples.back();
  // Finds the first sample later than `time`. The two checks above rule out both ends of the list,
  // so `it` can be read and `it - 1` exists.
  auto it = std::upper_bound(samples.begin(), samples.end(), time, [](float t, const Sample& s) { return t < s.time; });
  const Sample& b = *it;
  const Sample& a = *(it - 1);
  const float span = b.time - a.time;
  // Share of the way from a to b: with samples at 1.00 and 1.02, a time of 1.005 gives 0.25.
  const float k = span > 0 ? (time - a.time) / span : 1.0f;
  Sample s;
  s.time = time;
  s.position = glm::mix(a.position, b.position, k);
  s.rotation = glm::slerp(a.rotation, b.rotation, k);
  return s;
}

std::string GhostTrack::PathFor(const std::string& replayPath) { return replayPath + ".ghost"; }

// ---- the ghost truck ------------------------------------------------------------------------------

bool GhostCar::enabled() { return engine::Prefs::GetInt(kKey, 1) != 0; }

// The parts are laid out flat: each renderer of the truck becomes a direct child of this object,
// posed relative to the truck's root, so the hierarchy between them need not be rebuilt.
void GhostCar::CopyLook(const engine::Object& truck) {
  const engine::Transform& root = truck.transform();
  const engine::Quat rootInv = glm::inverse(root.rotation());
  const engine::Vec3 rootScale = root.lossyScale();
  for (auto* r : truck.GetComponentsInChildren<engine::MeshRenderer>()) {
    const engine::Transform& t = r->object().transform();
    engine::Object* part = object().world().CreateObject(r->object().name(), &object());
    part->transform().SetLocalPosition(root.InverseTransformPoint(t.position()));
    part->transform().SetLocalRotation(rootInv * t.rotation());
    part->transform().SetLocalScale(t.lossyScale() / rootScale);
    auto* look = part->AddComponent<engine::MeshRenderer>();
    look->mesh = r->mesh;
    look->material = r->material;
    // Blended after the opaque world, and nothing of it in the shadow map.
    look->material["renderQueue"] = 3000;
    // Keeps the part's own tint, or white when it has no material, and replaces only the alpha.
    engine::Color c = r->sharedMaterial() ? r->sharedMaterial()->color() : engine::Color::White();
    c.a = alpha;
    look->material["colors"]["_Color"] = {c.r, c.g, c.b, c.a};
    look->castShadows = false;
    look->receiveShadows = false;
    look->Refresh();
  }
}

// No position is carried from tick to tick: a clock that stops or jumps takes the ghost with it,
// and outside the recorded times it stands at the nearer end of the path.
void GhostCar::OnLateTick() {
  const GhostTrack::Sample s = track.At(GameSystem::playTime);
  object().transform().SetPosition(s.position);
  object().transform().SetRotation(s.rotation);
}

VARNOK_COMPONENT(GhostCar, engine::Behaviour) {
  t.Field("alpha", &GhostCar::alpha).Field("level", &GhostCar::level).Field("truck", &GhostCar::truck);
}

// ---- recording the path and placing the ghost ------------------------------------------------------

namespace ghosts {
namespace {

// An empty `level` means that no raced track is waiting.
struct Raced {
  std::string level;
  int truck = 0;
  GhostTrack track;
  bool operator==(const Raced&) const = default;
};

struct State {
  GhostTrack track;
  Raced raced;
  const engine::Scene* ghostScene = nullptr;  // the level the ghost was looked for in
  bool operator==(const State&) const = default;
};

// A function-local static is built on first use, so it does not depend on the order in which other
// files' statics are set up.
State& S() {
  static State s;
  return s;
}

engine::Rigidbody* TruckBody(engine::World& w) {
  engine::Object* truck = w.Find(CarPrefabChanger::kTruckName);
  return truck ? truck->GetComponent<engine::Rigidbody>() : nullptr;
}

void PlaceGhost(engine::World& w, engine::Object& truck) {
  if (engine::InputPlayback::active()) return;
  const std::string level = RunRecorder::currentLevel();
  if (level.empty()) return;
  State& s = S();
  // Starting a different level ends the race; that level then falls through to the player's own
  // best run.
  if (!s.raced.level.empty() && s.raced.level != level) s.raced = Raced{};
  GhostTrack track;
  int truckNum = 0;
  std::string from;
  if (!s.raced.level.empty()) {
    // Asked for by the player, so shown whatever the ghost switch says.
    track = s.raced.track;
    truckNum = s.raced.truck;
    from = "a run of the online board";
  } else {
    if (!GhostCar::enabled()) return;
    const auto best = RunRecords::BestOf(level);
    if (!best || best->replay.empty()) return;
    std::string error;
    const std::string replay = RunRecorder::ReplayPath(best->replay, error);
    if (replay.empty() || !GhostTrack::Read(GhostTrack::PathFor(replay), track, &error) || track.samples.empty()) {
      // No ghost is no fault; one that is there and cannot be driven is worth a line.
      if (!error.empty()) engine::Log::Write("ghost: the best run of " + level + " has no ghost: " + error);
      return;
    }
    truckNum = best->truck;
    from = "the best run of " + best->date;
  }
  // A raced track can arrive empty; the best-run branch has already checked its own.
  if (track.samples.empty()) return;
  engine::Object* host = w.CreateObject(GhostCar::kName);
  auto* ghost = host->AddComponent<GhostCar>();
  ghost->track = std::move(track);
  ghost->level = level;
  ghost->truck = truckNum;
  // The ghost wears the truck its run was driven in, which need not be the one driven now.
  auto* changer = w.FindObjectOfType<CarPrefabChanger>(true);
  // The number comes from a stored record or from the online board, so its range is checked before
  // it becomes part of a prefab name. An unknown one wears the present truck's look.
  const bool known = truckNum >= 1 && truckNum <= CarPrefabChanger::kMaxCars;
  if (!known || (changer && changer->carNum() == truckNum)) {
    ghost->CopyLook(truck);
  } else if (engine::Object* model = w.InstantiatePrefab("Truck" + std::to_string(truckNum))) {
    // Built only to copy its look, and gone before the next physics step.
    ghost->CopyLook(*model);
    w.Destroy(model);
  } else {
    engine::Log::Write("ghost: truck " + std::to_string(truckNum) + " could not be built; the ghost wears this truck");
    ghost->CopyLook(truck);
  }
  // The late tick of this frame is already over, so the ghost is posed by hand; otherwise it would
  // spend its first frame where it was created.
  ghost->OnLateTick();
  engine::Log::Write("ghost: " + level + ", " + from);
}

}  // namespace

void Frame() {
  engine::World* w = engine::World::Current();
  if (!w) return;
  State& s = S();
  engine::Rigidbody* body = TruckBody(*w);
  // Leaves before the scene is noted, so a scene whose truck is not there yet is looked at again
  // next frame.
  if (!body) return;
  if (RunRecorder::recording()) Sample(s.track);
  if (s.ghostScene != w->activeScene()) {
    // Noted before the ghost is looked for, so a level without one costs a single attempt and a
    // single log line, not one per frame.
    s.ghostScene = w->activeScene();
    PlaceGhost(*w, body->object());
  }
}

bool Sample(GhostTrack& track) {
  engine::World* w = engine::World::Current();
  engine::Rigidbody* body = w ? TruckBody(*w) : nullptr;
  if (!body) return false;
  const float t = GameSystem::playTime;
  // The level clock going back is a restart: the finish belongs to the new attempt.
  if (!track.samples.empty() && t < track.samples.back().time) track.samples.clear();
  // Only a strictly later time is added: a paused clock adds nothing, and the times keep rising as
  // At needs. After 12.40 a time of 0.02 has just cleared the list, so it becomes the first
  // sample. The result is true even when nothing was added.
  if (track.samples.empty() || t > track.samples.back().time)
    track.samples.push_back({t, body->position(), body->rotation()});
  return true;
}

// Replaces whatever was waiting; an empty level clears it.
void Race(const std::string& level, int truck, GhostTrack track) {
  S().raced = Raced{level, truck, std::move(track)};
}

const std::string& racedLevel() { return S().raced.level; }

const GhostTrack& currentTrack() { return S().track; }

void TakeTrack(GhostTrack& out) {
  out = std::move(S().track);
  // A moved-from track holds unspecified contents, so a fresh one is put in its place for the next
  // attempt.
  S().track = GhostTrack{};
}

void ResetStatics() { S() = State{}; }

}  // namespace ghosts

namespace {

// Once a frame, after the scene switch: a level's truck exists from its first frame on.
class GhostSystem : public engine::System {
 public:
  // A new world must not inherit the track or the scene pointer of the one before.
  explicit GhostSystem(engine::World&) { ghosts::ResetStatics(); }
  void EndFrame() override { ghosts::Frame(); }
};

}  // namespace

VARNOK_SYSTEM(GhostSystem, engine::frame_order::kRunFollowers);
VARNOK_STATICS(GhostTrack) { engine::DescribeStateStruct(s, &ghosts::S, &ghosts::ResetStatics); }
