#include "engine/input/input_record.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/frame_order.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input_events.h"

namespace engine {
using namespace input_detail;
namespace {

// ---- encoding -----------------------------------------------------------------------------------
// The frames are a byte stream: first the devices as they were at the start (a count and that many
// events), then per frame a head (fixed steps << 3, bit 0: a new real delta follows, bit 1: events
// follow, bit 2: a new time scale follows), the delta as 8 bytes and the time scale as 4 when they
// changed, and the events. Each event is a type byte and its
// fields; numbers are little-endian varints, floats their 4 bytes (a named axis as a varint, see
// AxisBits), so a run replays bit for bit.

enum EventType : uint8_t {
  kKey,
  kMouseButton,
  kMouseMove,
  kWheel,
  kPointer,
  kPadAdded,
  kPadRemoved,
  kPadButton,
  kPadAxis,
  kAccel,
  kNamedButton,
  kNamedAxis,
  kTypeCount
};

void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}
void PutFloat(std::string& out, float f) {
  char b[4];
  std::memcpy(b, &f, 4);
  out.append(b, 4);
}
void PutDouble(std::string& out, double d) {
  char b[8];
  std::memcpy(b, &d, 8);
  out.append(b, 8);
}
void PutString(std::string& out, std::string_view s) {
  PutVarint(out, s.size());
  out.append(s);
}

struct Reader {
  std::string_view in;
  size_t at = 0;
  bool bad = false;

  bool done() const { return at >= in.size(); }
  uint64_t Varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at >= in.size()) break;
      const auto b = static_cast<uint8_t>(in[at++]);
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    bad = true;
    return 0;
  }
  float Float() {
    float f = 0;
    if (in.size() - at < 4 || at > in.size()) {
      bad = true;
      at = in.size();
      return 0;
    }
    std::memcpy(&f, in.data() + at, 4);
    at += 4;
    return f;
  }
  double Double() {
    double d = 0;
    if (in.size() - at < 8 || at > in.size()) {
      bad = true;
      at = in.size();
      return 0;
    }
    std::memcpy(&d, in.data() + at, 8);
    at += 8;
    return d;
  }
  std::string String() {
    const uint64_t n = Varint();
    if (bad || n > in.size() - at) {
      bad = true;
      at = in.size();
      return {};
    }
    std::string s(in.substr(at, n));
    at += n;
    return s;
  }
};

std::string TargetPath(uint64_t id) {
  World* w = World::Current();
  Object* o = w && id ? w->FindById(id) : nullptr;
  return o ? o->Path() : std::string();
}

// A named axis's value goes as its distance, in steps of the float's ordering, from the value a
// straight line through its last two predicts: a stick or a driver moves smoothly, so the distance
// is small and its varint short. Both ends compute the prediction the same way, bit for bit.
struct AxisBits {
  struct History {
    float a = 0, b = 0;  // the last value and the one before it
    bool line = false;   // the straight line guessed the last value better than holding did
  };
  std::vector<History> last;
  // The values go in a stream of their own, after the events: like with like packs tighter.
  std::string values;
  Reader* in = nullptr;

  static uint32_t Ordered(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
  }
  static float FromOrdered(uint32_t o) {
    const uint32_t bits = (o & 0x80000000u) ? (o & 0x7fffffffu) : ~o;
    float f = 0;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  static int64_t Distance(float from, float to) {
    return static_cast<int64_t>(Ordered(to)) - static_cast<int64_t>(Ordered(from));
  }
  History& At(size_t index) {
    if (index >= last.size()) last.resize(index + 1);
    return last[index];
  }
  static float Line(const History& h) {
    const float p = 2.0f * h.a - h.b;
    return std::isfinite(p) ? p : h.a;
  }
  // A steering wheel moves smoothly, a pedal under a speed keeper jitters: each axis is guessed by
  // whichever of the two did better on its last value.
  static float Predict(const History& h) { return h.line ? Line(h) : h.a; }
  static void Push(History& h, float value) {
    h.line = std::llabs(Distance(Line(h), value)) < std::llabs(Distance(h.a, value));
    h.b = h.a;
    h.a = value;
  }
  uint64_t Swap(size_t index, float value) {
    History& h = At(index);
    const int64_t d = Distance(Predict(h), value);
    Push(h, value);
    return (static_cast<uint64_t>(d) << 1) ^ static_cast<uint64_t>(d >> 63);  // zigzag
  }
  bool Restore(size_t index, uint64_t z, float& value) {
    History& h = At(index);
    const int64_t d = static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
    const int64_t o = static_cast<int64_t>(Ordered(Predict(h))) + d;
    if (o < 0 || o > 0xffffffffll) return false;
    value = FromOrdered(static_cast<uint32_t>(o));
    Push(h, value);
    return true;
  }
};

void PutEvent(std::string& out, const Event& event, AxisBits& axes) {
  struct Put {
    std::string& o;
    AxisBits& axes;
    void operator()(const KeyEv& e) {
      o.push_back(kKey);
      PutVarint(o, (static_cast<uint64_t>(e.key) << 1) | e.down);
    }
    void operator()(const MouseButtonEv& e) {
      o.push_back(kMouseButton);
      PutVarint(o, (static_cast<uint64_t>(e.button + 1) << 1) | e.down);
    }
    void operator()(const MouseMoveEv& e) {
      o.push_back(kMouseMove);
      PutFloat(o, e.position.x);
      PutFloat(o, e.position.y);
    }
    void operator()(const WheelEv& e) {
      o.push_back(kWheel);
      PutFloat(o, e.notches.x);
      PutFloat(o, e.notches.y);
    }
    void operator()(const PointerEv& e) {
      // An aimed pointer names its object by path: object ids depend on everything made before.
      o.push_back(kPointer);
      PutVarint(o, static_cast<uint64_t>(e.e.id + 1));
      o.push_back(static_cast<char>(e.e.kind));
      PutFloat(o, e.e.position.x);
      PutFloat(o, e.e.position.y);
      PutString(o, e.e.targetObject ? TargetPath(e.e.targetObject) : std::string());
    }
    void operator()(const PadAddedEv& e) {
      o.push_back(kPadAdded);
      PutVarint(o, static_cast<uint32_t>(e.id));
      PutString(o, e.name);
    }
    void operator()(const PadRemovedEv& e) {
      o.push_back(kPadRemoved);
      PutVarint(o, static_cast<uint32_t>(e.id));
    }
    void operator()(const PadButtonEv& e) {
      o.push_back(kPadButton);
      PutVarint(o, static_cast<uint32_t>(e.id));
      PutVarint(o, (static_cast<uint64_t>(e.button) << 1) | e.down);
    }
    void operator()(const PadAxisEv& e) {
      o.push_back(kPadAxis);
      PutVarint(o, static_cast<uint32_t>(e.id));
      o.push_back(static_cast<char>(e.axis));
      PutFloat(o, e.value);
    }
    void operator()(const AccelEv& e) {
      o.push_back(kAccel);
      o.push_back(e.reading ? 1 : 0);
      if (e.reading) {
        PutFloat(o, e.reading->x);
        PutFloat(o, e.reading->y);
        PutFloat(o, e.reading->z);
      }
    }
    void operator()(const NamedButtonEv& e) {
      o.push_back(kNamedButton);
      PutVarint(o, (e.index << 1) | e.down);
    }
    void operator()(const NamedAxisEv& e) {
      o.push_back(kNamedAxis);
      PutVarint(o, (e.index << 1) | (e.value ? 1 : 0));
      if (e.value) PutVarint(axes.values, axes.Swap(e.index, *e.value));
    }
  };
  std::visit(Put{out, axes}, event);
}

// Pointer targets by path, resolved when the frame is played; index+1 in targetObject meanwhile.
bool ReadEvent(Reader& r, std::vector<std::string>& paths, size_t namedCount, AxisBits& axes, Event& out) {
  if (r.done()) return false;
  const auto type = static_cast<uint8_t>(r.in[r.at++]);
  switch (type) {
    case kKey: {
      const uint64_t v = r.Varint();
      if ((v >> 1) >= static_cast<uint64_t>(KeyCode::Count)) return false;
      out = KeyEv{static_cast<KeyCode>(v >> 1), (v & 1) != 0};
      break;
    }
    case kMouseButton: {
      const uint64_t v = r.Varint();
      if ((v >> 1) < 1 || (v >> 1) > static_cast<uint64_t>(kMouseButtonCount)) return false;
      out = MouseButtonEv{static_cast<int>(v >> 1) - 1, (v & 1) != 0};
      break;
    }
    case kMouseMove: {
      const float x = r.Float();
      out = MouseMoveEv{Vec2(x, r.Float())};
      break;
    }
    case kWheel: {
      const float x = r.Float();
      out = WheelEv{Vec2(x, r.Float())};
      break;
    }
    case kPointer: {
      PointerEvent e;
      e.id = static_cast<int>(r.Varint()) - 1;
      if (r.done()) return false;
      const auto kind = static_cast<uint8_t>(r.in[r.at++]);
      if (kind > static_cast<uint8_t>(PointerEvent::Kind::Up)) return false;
      e.kind = static_cast<PointerEvent::Kind>(kind);
      e.position.x = r.Float();
      e.position.y = r.Float();
      std::string path = r.String();
      if (!path.empty()) {
        paths.push_back(std::move(path));
        e.targetObject = paths.size();
      }
      out = PointerEv{e};
      break;
    }
    case kPadAdded: {
      const int id = static_cast<int>(r.Varint());
      out = PadAddedEv{id, r.String()};
      break;
    }
    case kPadRemoved: out = PadRemovedEv{static_cast<int>(r.Varint())}; break;
    case kPadButton: {
      const int id = static_cast<int>(r.Varint());
      const uint64_t v = r.Varint();
      if ((v >> 1) >= static_cast<uint64_t>(GamepadButton::Count)) return false;
      out = PadButtonEv{id, static_cast<GamepadButton>(v >> 1), (v & 1) != 0};
      break;
    }
    case kPadAxis: {
      const int id = static_cast<int>(r.Varint());
      if (r.done()) return false;
      const auto axis = static_cast<uint8_t>(r.in[r.at++]);
      if (axis >= static_cast<uint8_t>(GamepadAxis::Count)) return false;
      out = PadAxisEv{id, static_cast<GamepadAxis>(axis), r.Float()};
      break;
    }
    case kAccel: {
      if (r.done()) return false;
      const bool has = r.in[r.at++] != 0;
      std::optional<Vec3> reading;
      if (has) {
        const float x = r.Float(), y = r.Float();
        reading = Vec3(x, y, r.Float());
      }
      out = AccelEv{reading};
      break;
    }
    case kNamedButton: {
      const uint64_t v = r.Varint();
      if ((v >> 1) >= namedCount) return false;
      out = NamedButtonEv{static_cast<size_t>(v >> 1), (v & 1) != 0};
      break;
    }
    case kNamedAxis: {
      const uint64_t v = r.Varint();
      if ((v >> 1) >= namedCount) return false;
      std::optional<float> value;
      if (v & 1) {
        float f = 0;
        if (!axes.Restore(static_cast<size_t>(v >> 1), axes.in->Varint(), f) || axes.in->bad) return false;
        value = f;
      }
      out = NamedAxisEv{static_cast<size_t>(v >> 1), value};
      break;
    }
    default: return false;
  }
  return !r.bad;
}

// ---- state ----------------------------------------------------------------------------------------

struct PlayFrame {
  double delta;
  float timeScale;
  uint32_t steps;
  uint32_t first, count;  // into events
};

struct TapeState {
  // recording
  bool recordPending = false, recording = false;
  std::string out;
  std::vector<Event> frameEvents;               // this frame's, kept between frames for their storage
  std::vector<std::optional<float>> namedAxis;  // what the named axes were last set to
  AxisBits axisBits;
  double lastDelta = std::numeric_limits<double>::quiet_NaN();
  float frameScale = 1, lastScale = std::numeric_limits<float>::quiet_NaN();  // the clock's speed as the frame began
  int64_t recorded = 0;
  bool inFrame = false;
  // playback
  bool playPending = false, playing = false;
  std::vector<Event> prelude, events;
  std::vector<std::string> paths;
  std::vector<PlayFrame> frames;
  size_t next = 0;
  bool frameStarted = false;
  bool playingFrame = false;  // between a played frame's input and its end
  int64_t diverged = -1;
  bool liveCancel = false;
  RunStart start;
  // both
  uint32_t steps = 0;
};

TapeState& T() {
  static TapeState t;
  return t;
}

void Resolve(Event& e) {
  auto* p = std::get_if<PointerEv>(&e);
  if (!p || !p->e.targetObject) return;
  const std::string& path = T().paths[p->e.targetObject - 1];
  World* w = World::Current();
  Object* o = w ? w->Find(path) : nullptr;
  p->e.targetObject = o ? o->id() : 0;
}

void Tap(std::vector<Event>& events) {
  TapeState& t = T();
  t.steps = 0;
  if (t.playing) {
    // Live input is set aside, but a watcher may still want out: Escape, or a pad's B or Start.
    for (const Event& e : events) {
      if (const auto* k = std::get_if<KeyEv>(&e); k && k->down && k->key == KeyCode::Escape) t.liveCancel = true;
      if (const auto* b = std::get_if<PadButtonEv>(&e);
          b && b->down && (b->button == GamepadButton::B || b->button == GamepadButton::Start))
        t.liveCancel = true;
    }
    events.clear();
    if (t.next == 0 && !t.frameStarted) events = t.prelude;
    if (t.next < t.frames.size()) {
      const PlayFrame& f = t.frames[t.next];
      // The clock's speed is the game's own state, but a watcher may have changed it (a faster
      // autopilot): the frame runs at the speed it was recorded at.
      Time::timeScale = f.timeScale;
      for (uint32_t i = 0; i < f.count; ++i) events.push_back(t.events[f.first + i]);
      t.frameStarted = true;
      t.playingFrame = true;
    }
    for (Event& e : events) Resolve(e);
    return;
  }
  if (!t.recording) return;
  t.inFrame = true;
  t.frameScale = Time::timeScale;
  t.frameEvents.clear();
  for (const Event& e : events) {
    // Setting a named axis to what it holds changes nothing; the route driver does it every frame.
    if (const auto* a = std::get_if<NamedAxisEv>(&e); a && a->index < t.namedAxis.size()) {
      if (t.namedAxis[a->index] == a->value) continue;
      t.namedAxis[a->index] = a->value;
    }
    t.frameEvents.push_back(e);
  }
}

void BeginRecording() {
  TapeState& t = T();
  t.recordPending = false;
  t.recording = true;
  t.out.clear();
  t.recorded = 0;
  t.inFrame = false;
  t.lastDelta = std::numeric_limits<double>::quiet_NaN();
  t.lastScale = std::numeric_limits<float>::quiet_NaN();
  if (World* w = World::Current()) t.start.clock = w->clock();
  t.start.randomState = Random::SaveState();
  t.start.timeScale = Time::timeScale;
  t.start.fixedDeltaTime = Time::fixedDeltaTime;
  t.start.maximumDeltaTime = Time::maximumDeltaTime;
  std::vector<Event> state;
  CurrentStateAsEvents(state);
  t.namedAxis.assign(Input::map().inputs().size(), std::nullopt);
  for (const Event& e : state)
    if (const auto* a = std::get_if<NamedAxisEv>(&e); a && a->index < t.namedAxis.size())
      t.namedAxis[a->index] = a->value;
  t.axisBits = AxisBits{};
  PutVarint(t.out, state.size());
  for (const Event& e : state) PutEvent(t.out, e, t.axisBits);
}

void EndRecordedFrame() {
  TapeState& t = T();
  if (!t.inFrame) return;
  t.inFrame = false;
  const double delta = Time::frameRealDelta;
  const bool newDelta = !(delta == t.lastDelta);
  const bool newScale = !(t.frameScale == t.lastScale);
  PutVarint(t.out, (static_cast<uint64_t>(t.steps) << 3) | (newScale ? 4u : 0u) | (t.frameEvents.empty() ? 0u : 2u) |
                       (newDelta ? 1u : 0u));
  if (newDelta) PutDouble(t.out, delta);
  if (newScale) PutFloat(t.out, t.frameScale);
  t.lastDelta = delta;
  t.lastScale = t.frameScale;
  if (!t.frameEvents.empty()) {
    PutVarint(t.out, t.frameEvents.size());
    for (const Event& e : t.frameEvents) PutEvent(t.out, e, t.axisBits);
  }
  ++t.recorded;
}

// Counts each frame's fixed steps and closes the frame's record after the scene switch, which is
// also where a recording or a playback begins: between two frames.
class RunTapeSystem : public System {
 public:
  explicit RunTapeSystem(World&) {
    T() = TapeState{};
    SetFrameTap(&Tap);
  }
  ~RunTapeSystem() override { SetFrameTap({}); }

  void FixedStep() override { ++T().steps; }

  void EndFrame() override {
    TapeState& t = T();
    if (t.recording) EndRecordedFrame();
    t.playingFrame = false;
    if (t.playing && t.frameStarted) {
      if (t.next < t.frames.size()) {
        if (t.frames[t.next].steps != t.steps && t.diverged < 0) {
          t.diverged = static_cast<int64_t>(t.next);
          Log::Write("replay: frame " + std::to_string(t.next) + " ran " + std::to_string(t.steps) +
                     " fixed steps where the recording ran " + std::to_string(t.frames[t.next].steps));
        }
        ++t.next;
      }
    }
    if (t.recordPending) BeginRecording();
    if (t.playPending) {
      t.playPending = false;
      ClearDevices();
      SetFrameTap(&Tap);
      if (World* w = World::Current()) w->SetClock(t.start.clock);
      if (!t.start.randomState.empty() && !Random::LoadState(t.start.randomState))
        Log::Write("replay: the recorded random state is not one; the run may take another course");
      Time::timeScale = t.start.timeScale;
      Time::fixedDeltaTime = t.start.fixedDeltaTime;
      Time::maximumDeltaTime = t.start.maximumDeltaTime;
      t.playing = true;
      t.next = 0;
      t.frameStarted = false;
    }
  }
};

}  // namespace

VARNOK_SYSTEM(RunTapeSystem, frame_order::kRunTape);

// ---- recording ------------------------------------------------------------------------------------

void InputRecorder::Start() {
  TapeState& t = T();
  t.recording = false;
  t.recordPending = true;
}
bool InputRecorder::recording() { return T().recording || T().recordPending; }
int64_t InputRecorder::frames() { return T().recorded; }
const RunStart& InputRecorder::start() { return T().start; }

std::string InputRecorder::Stop() {
  TapeState& t = T();
  // A frame in progress (stopped from a tick) is closed with what it has run so far.
  if (t.recording) EndRecordedFrame();
  t.recording = t.recordPending = false;
  std::string out;
  PutVarint(out, t.out.size());
  out += t.out;
  out += t.axisBits.values;
  t.out.clear();
  t.axisBits = AxisBits{};
  return out;
}

void InputRecorder::Abort() {
  TapeState& t = T();
  t.recording = t.recordPending = false;
  t.out.clear();
}

// ---- playback -------------------------------------------------------------------------------------

bool InputPlayback::Start(std::string_view encoded, const RunStart& start, std::string& error) {
  TapeState& t = T();
  std::vector<Event> prelude, events;
  std::vector<std::string> paths;
  std::vector<PlayFrame> frames;
  const size_t namedCount = Input::map().inputs().size();
  Reader head{encoded};
  const uint64_t eventsSize = head.Varint();
  if (head.bad || eventsSize > encoded.size() - head.at) {
    error = "the recorded input is damaged at its start";
    return false;
  }
  Reader r{encoded.substr(head.at, eventsSize)};
  Reader values{encoded.substr(head.at + eventsSize)};
  AxisBits axes;
  axes.in = &values;
  const uint64_t preludeCount = r.Varint();
  if (r.bad || preludeCount > encoded.size()) {
    error = "the recorded input is damaged at its start";
    return false;
  }
  for (uint64_t i = 0; i < preludeCount; ++i) {
    Event e;
    if (!ReadEvent(r, paths, namedCount, axes, e)) {
      error = "the recorded input is damaged at its start";
      return false;
    }
    prelude.push_back(std::move(e));
  }
  double delta = std::numeric_limits<double>::quiet_NaN();
  float scale = std::numeric_limits<float>::quiet_NaN();
  while (!r.done()) {
    const uint64_t head = r.Varint();
    if (head & 1) delta = r.Double();
    if (head & 4) scale = r.Float();
    PlayFrame f{delta, scale, static_cast<uint32_t>(head >> 3), static_cast<uint32_t>(events.size()), 0};
    if (head & 2) {
      const uint64_t n = r.Varint();
      if (r.bad || n == 0 || n > encoded.size()) r.bad = true;
      for (uint64_t i = 0; i < n && !r.bad; ++i) {
        Event e;
        if (!ReadEvent(r, paths, namedCount, axes, e)) {
          r.bad = true;
          break;
        }
        events.push_back(std::move(e));
      }
      f.count = static_cast<uint32_t>(events.size() - f.first);
    }
    if (r.bad || !std::isfinite(f.delta) || f.delta < 0 ||
        !(f.timeScale >= 0 && f.timeScale <= kMaxPlaybackTimeScale)) {
      error = "the recorded input is damaged at frame " + std::to_string(frames.size());
      return false;
    }
    frames.push_back(f);
  }
  if (!values.done()) {
    error = "the recorded input has values no frame uses";
    return false;
  }
  InputRecorder::Abort();
  t.prelude = std::move(prelude);
  t.events = std::move(events);
  t.paths = std::move(paths);
  t.frames = std::move(frames);
  t.start = start;
  t.next = 0;
  t.frameStarted = false;
  t.diverged = -1;
  t.liveCancel = false;
  t.playing = false;
  t.playPending = true;
  return true;
}

bool InputPlayback::active() { return T().playing || T().playPending; }

bool InputPlayback::NextDelta(double& delta) {
  const TapeState& t = T();
  if (t.next >= t.frames.size()) return false;
  delta = t.frames[t.next].delta;
  return true;
}

int64_t InputPlayback::framesPlayed() { return static_cast<int64_t>(T().next); }
bool InputPlayback::inLastFrame() {
  const TapeState& t = T();
  return t.playing && t.playingFrame && t.next + 1 == t.frames.size();
}
bool InputPlayback::TakeLiveCancel() {
  const bool c = T().liveCancel;
  T().liveCancel = false;
  return c;
}

bool InputPlayback::finished() {
  const TapeState& t = T();
  return t.playing && t.frameStarted && t.next >= t.frames.size();
}
int64_t InputPlayback::framesTotal() { return static_cast<int64_t>(T().frames.size()); }
int64_t InputPlayback::firstDivergedFrame() { return T().diverged; }

void InputPlayback::Stop() {
  TapeState& t = T();
  t.playing = t.playPending = false;
  t.frames.clear();
  t.events.clear();
  t.prelude.clear();
}

// ---- compression ----------------------------------------------------------------------------------

std::string CompressBytes(std::string_view raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

bool DecompressBytes(std::string_view compressed, size_t size, std::string& out) {
  // A few hundred megabytes is no replay: refuse before allocating what a damaged size asks for.
  if (size > (size_t{256} << 20)) return false;
  out.assign(size, '\0');
  uLongf got = static_cast<uLongf>(size);
  uLong used = static_cast<uLong>(compressed.size());
  const int rc =
      uncompress2(reinterpret_cast<Bytef*>(out.data()), &got, reinterpret_cast<const Bytef*>(compressed.data()), &used);
  return rc == Z_OK && got == size && used == compressed.size();
}

}  // namespace engine
