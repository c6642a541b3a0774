/*
 * Turns a recorded run into the bytes of a replay file and back, and moves those bytes to and from
 * disk. Encoding writes a plain fixed part, then a JSON header and the input frames packed as one
 * block. Decoding goes the other way in stages, sizes first, then unpacking, then the header's
 * fields and the ranges of its start values, and the first stage that fails gives the one-line
 * reason. The frames pass through as opaque bytes. Reading and writing share no state, but the
 * header's builder and its parser must agree on key names and array order.
 */
#include "game/records/replay_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/reflection.h"
#include "engine/core/scene.h"

namespace {

constexpr char kMark[8] = {'V', 'R', 'N', 'K', 'R', 'P', 'L', 'Y'};
// 8 + 16 = 24 bytes stay uncompressed: the version sits at offset 8, the header size at 12, the
// frames size at 16, the packed size at 20, and the packed block starts at 24.
constexpr size_t kFixedPart = sizeof kMark + 4 * 4;  // mark, version, header size, frames size, packed size

// Lowest byte first whatever the machine's own order, so files move between platforms: 1 is stored
// as 01 00 00 00.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// The caller must have checked that four bytes exist at `at`.
uint32_t GetU32(const std::string& in, size_t at) {
  uint32_t v = 0;
  // Going through uint8_t keeps a byte such as 0xff at 255; where char is signed it would
  // otherwise widen to a negative number and set all the higher bits.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
  return v;
}

// A key renamed or dropped here makes FromHeader throw on new files, except "start_kind" and
// "bindings", which have defaults there. The pose is one array read back by place: position x, y,
// z, then rotation w, x, y, z.
engine::Json HeaderJson(const ReplayFile& f) {
  engine::Json prefs = engine::Json::array();
  for (const auto& p : f.prefs) prefs.push_back({p.key, p.type, p.value});
  const auto& c = f.start.clock;
  const auto& r = f.result;
  return {
      {"level", f.level},
      {"start_kind", f.startKind},
      {"argument", f.argument},
      {"group", f.group},
      {"scene", f.scene},
      {"number", f.number},
      {"truck", f.truck},
      {"date", f.date},
      {"build", f.build},
      {"prefs", prefs},
      {"inputs", f.inputs},
      {"bindings", f.bindings},
      {"start",
       {{"gameTime", c.gameTime},
        {"fixedAccumulator", c.fixedAccumulator},
        {"fixedTime", c.fixedTime},
        {"realtime", c.realtime},
        {"unscaledTime", c.unscaledTime},
        {"frameCount", c.frameCount},
        {"random", f.start.randomState},
        {"timeScale", f.start.timeScale},
        {"fixedDeltaTime", f.start.fixedDeltaTime},
        {"maximumDeltaTime", f.start.maximumDeltaTime}}},
      {"result",
       {{"finished", r.finished},
        {"stars", r.stars},
        {"cargo", r.cargo},
        {"time", r.time},
        {"frames", r.frames},
        {"continues", r.continues},
        {"pose", {r.position.x, r.position.y, r.position.z, r.rotation.w, r.rotation.x, r.rotation.y, r.rotation.z}}}},
  };
}

// A header value that no recorded run can hold; its text says which and why.
struct OutOfRange : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The clock and the time settings a run starts from are put back before its first frame: values
// the game never records (a fixed step of a nanosecond, a clock running a billion times too fast,
// an accumulator of 1e300 s) would make one frame run fixed steps for ever. The bounds are wide
// around what the game uses (a step of 0.02 s, speeds 0 and 1, frames of at most 1/3 s) and keep a
// frame to at most a couple of thousand steps.
void CheckRange(const char* what, double v, double min, double max) {
  // Both ends are allowed. NaN fails both comparisons, so it falls through to the throw as well.
  if (v >= min && v <= max) return;
  std::ostringstream s;
  s << what << " " << v << " lies outside " << min << " .. " << max;
  throw OutOfRange(s.str());
}

// The smallest step and the longest frame bound each other's effect: 1 s of frame over a 0.005 s
// step is 200 steps before the time scale multiplies it. Widening either range, or the time
// scale's, raises that product.
void CheckStart(const engine::RunStart& s) {
  constexpr double kMaxSeconds = 1e9;  // some thirty years of play
  CheckRange("start.gameTime", s.clock.gameTime, 0, kMaxSeconds);
  CheckRange("start.fixedTime", s.clock.fixedTime, 0, kMaxSeconds);
  CheckRange("start.realtime", s.clock.realtime, 0, kMaxSeconds);
  CheckRange("start.unscaledTime", s.clock.unscaledTime, 0, kMaxSeconds);
  CheckRange("start.fixedAccumulator", s.clock.fixedAccumulator, 0, 1);
  CheckRange("start.frameCount", static_cast<double>(s.clock.frameCount), 0, 1e12);
  CheckRange("start.timeScale", s.timeScale, 0, engine::kMaxPlaybackTimeScale);
  CheckRange("start.fixedDeltaTime", s.fixedDeltaTime, 0.005, 0.1);
  CheckRange("start.maximumDeltaTime", s.maximumDeltaTime, 0.001, 1);
}

// Throws on a missing key, a wrong type or a value out of range, leaving `f` half filled, so
// Decode passes a scratch object.
void FromHeader(const engine::Json& j, ReplayFile& f) {
  f.level = j.at("level").get<std::string>();
  // A header without a start kind counts as started from the catalogue; a kind that is present but
  // unknown is refused.
  f.startKind = j.value("start_kind", std::string(ReplayFile::kFromCatalogue));
  if (f.startKind != ReplayFile::kFromCatalogue && f.startKind != ReplayFile::kFromRestart)
    throw std::runtime_error("start kind");
  f.argument = j.at("argument").get<std::string>();
  f.group = j.at("group").get<std::string>();
  f.scene = j.at("scene").get<std::string>();
  f.number = j.at("number").get<int>();
  f.truck = j.at("truck").get<int>();
  f.date = j.at("date").get<std::string>();
  f.build = j.at("build").get<std::string>();
  for (const auto& p : j.at("prefs"))
    f.prefs.push_back({p.at(0).get<std::string>(), p.at(1).get<std::string>(), p.at(2).get<std::string>()});
  f.inputs = j.at("inputs").get<std::vector<std::string>>();
  f.bindings = j.value("bindings", engine::Json::object());
  const auto& s = j.at("start");
  auto& c = f.start.clock;
  c.gameTime = s.at("gameTime").get<double>();
  c.fixedAccumulator = s.at("fixedAccumulator").get<double>();
  c.fixedTime = s.at("fixedTime").get<double>();
  c.realtime = s.at("realtime").get<double>();
  c.unscaledTime = s.at("unscaledTime").get<float>();
  c.frameCount = s.at("frameCount").get<int64_t>();
  f.start.randomState = s.at("random").get<std::string>();
  f.start.timeScale = s.at("timeScale").get<float>();
  f.start.fixedDeltaTime = s.at("fixedDeltaTime").get<float>();
  f.start.maximumDeltaTime = s.at("maximumDeltaTime").get<float>();
  CheckStart(f.start);
  const auto& r = j.at("result");
  f.result.finished = r.at("finished").get<bool>();
  f.result.stars = r.at("stars").get<int>();
  f.result.cargo = r.at("cargo").get<float>();
  f.result.time = r.at("time").get<float>();
  f.result.frames = r.at("frames").get<int64_t>();
  f.result.continues = r.at("continues").get<int>();
  const auto& pose = r.at("pose");
  f.result.position = engine::Vec3(pose.at(0).get<float>(), pose.at(1).get<float>(), pose.at(2).get<float>());
  f.result.rotation =
      engine::Quat(pose.at(3).get<float>(), pose.at(4).get<float>(), pose.at(5).get<float>(), pose.at(6).get<float>());
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<std::string>& ReplayedPrefKeys() {
  static const std::vector<std::string> keys{"CarNum",     "Difficult",    "ControlType",  "AutoTransmission",
                                             "AutoRevers", "Sensitivity",  "TouchSteerGS", "DayNight",
                                             "SunPosX",    "QualityLevel", "TreeDistance"};
  return keys;
}

std::string ReplayFile::Encode() const {
  const std::string header = HeaderJson(*this).dump();
  // Packed together, the two parts carry no separator; the header size stored below is what splits
  // them again.
  const std::string packed = engine::CompressBytes(header + frames);
  std::string out(kMark, sizeof kMark);
  PutU32(out, kVersion);
  PutU32(out, static_cast<uint32_t>(header.size()));
  PutU32(out, static_cast<uint32_t>(frames.size()));
  PutU32(out, static_cast<uint32_t>(packed.size()));
  return out + packed;
}

// `out` is assigned only after every check has passed, so a failed call leaves it as it was.
bool ReplayFile::Decode(const std::string& bytes, ReplayFile& out, std::string& error) {
  if (bytes.size() >= sizeof kMark && std::memcmp(bytes.data(), kMark, sizeof kMark) != 0) {
    error = "not a replay file";
    return false;
  }
  if (bytes.size() < sizeof kMark + 4) {
    error = "the file is cut short";
    return false;
  }
  // The version is judged before the rest of the fixed part is required, so 12 bytes are enough to
  // name another format instead of calling the file cut short.
  const uint32_t version = GetU32(bytes, sizeof kMark);
  if (version != kVersion) {
    error = "recorded by another version of the game (replay format " + std::to_string(version) + ", this game plays " +
            std::to_string(kVersion) + ")";
    return false;
  }
  if (bytes.size() < kFixedPart) {
    error = "the file is cut short";
    return false;
  }
  const uint32_t headerSize = GetU32(bytes, sizeof kMark + 4);
  const uint32_t framesSize = GetU32(bytes, sizeof kMark + 8);
  const uint32_t packedSize = GetU32(bytes, sizeof kMark + 12);
  // The subtraction cannot wrap, since the size was checked against kFixedPart above. With a
  // packed size of 100 the file must be exactly 124 bytes: 123 is cut short, 125 has bytes past
  // its end.
  if (bytes.size() - kFixedPart < packedSize) {
    error = "the file is cut short";
    return false;
  }
  if (bytes.size() - kFixedPart > packedSize) {
    error = "the file has bytes past its end";
    return false;
  }
  std::string raw;
  // Widened to size_t before adding: in 32 bits, two large sizes could wrap round to a small
  // total.
  if (!engine::DecompressBytes(std::string_view(bytes).substr(kFixedPart), size_t{headerSize} + framesSize, raw)) {
    error = "the recorded run is damaged";
    return false;
  }
  ReplayFile f;
  // Measured on the raw text, so a header nested too deep is turned away before the parser sees
  // it.
  if (engine::JsonNesting(std::string_view(raw).substr(0, headerSize)) > engine::kMaxJsonNesting) {
    error = "the header is damaged: it nests too deep";
    return false;
  }
  try {
    // OutOfRange is caught ahead of its base class to keep its text, as in "start.fixedDeltaTime
    // 1e-09 lies outside 0.005 .. 0.1"; other failures get the general message.
    FromHeader(engine::Json::parse(raw.substr(0, headerSize)), f);
  } catch (const OutOfRange& e) {
    error = std::string("the header is damaged: ") + e.what();
    return false;
  } catch (const std::exception&) {
    error = "the header is damaged";
    return false;
  }
  f.frames = raw.substr(headerSize);
  out = std::move(f);
  return true;
}

bool ReplayFile::Write(const std::string& path, std::string& error) const {
  const std::string bytes = Encode();
  // Written beside its place and renamed, so a crash never leaves half a replay under the name.
  const std::string part = path + ".part";
  {
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    if (!f) {
      error = "cannot write " + part + ": " + std::strerror(errno);
      return false;
    }
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a write error may show only here; testing before
    // the close would miss it.
    f.close();
    if (f.fail()) {
      // A full disk: what was written is no replay, and must not pile up beside the others.
      const int why = errno;
      std::remove(part.c_str());
      error = "cannot write " + part + (why ? std::string(": ") + std::strerror(why) : std::string());
      return false;
    }
  }
  // The stream's scope has ended, so the file is closed before it is renamed.
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Files over kMaxFileBytes are left to ReadFile to refuse. A missing file gets a short message of
// its own, while other read failures keep the text ReadFile gave.
bool ReplayFile::Read(const std::string& path, ReplayFile& out, std::string& error) {
  std::string bytes;
  bool missing = false;
  if (!engine::Assets::ReadFile(path, kMaxFileBytes, bytes, &error, &missing)) {
    if (missing) error = "cannot be read";
    return false;
  }
  return Decode(bytes, out, error);
}
