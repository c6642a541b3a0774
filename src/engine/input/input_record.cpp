/*
 * Records a run's input frame by frame and plays it back in place of the live input. One static
 * TapeState is shared by the frame tap, RunTapeSystem and the static methods of InputRecorder and
 * InputPlayback. Tap sees a frame's events and either collects or replaces them, FixedStep counts
 * the steps, and EndFrame writes the recorded frame or moves the playback on. The Start methods
 * only mark the tape as pending; the switch happens in the next EndFrame. The last part turns the
 * devices' current state into events, or clears it.
 */
#include "engine/input/input_record.h"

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
#include "engine/input/input_codec.h"
#include "engine/input/input_events.h"
#include "engine/input/input_state.h"

namespace engine {
using namespace input_detail;
using namespace input_codec;
namespace {

// ---- state ----------------------------------------------------------------------------------------

struct PlayFrame {
  double delta;
  float timeScale;
  uint32_t steps;
  // Frames share one event list: if frame 0 has two events and frame 1 has three, their pairs are
  // 0, 2 and 2, 3.
  uint32_t first, count;  // into events
};

struct TapeState {
  // recording
  bool recordPending = false, recording = false;
  // Holds the heads and events only; the named axis values gather in axisBits.values until Stop
  // joins the two.
  std::string out;
  std::vector<Event> frameEvents;               // this frame's, kept between frames for their storage
  std::vector<std::optional<float>> namedAxis;  // what the named axes were last set to
  AxisBits axisBits;
  // NaN equals nothing, itself included, so the first frame counts as changed and writes its delta
  // and time scale.
  double lastDelta = std::numeric_limits<double>::quiet_NaN();
  float frameScale = 1, lastScale = std::numeric_limits<float>::quiet_NaN();  // the clock's speed as the frame began
  int64_t recorded = 0;
  bool inFrame = false;
  // playback
  bool playPending = false, playing = false;
  // These events still carry path numbers in targetObject, not object ids; Tap resolves copies of
  // them.
  std::vector<Event> prelude, events;
  std::vector<std::string> paths;
  std::vector<PlayFrame> frames;
  // The frame being played or about to be; EndFrame moves it on, not Tap, so it stays put while
  // the frame runs.
  size_t next = 0;
  bool frameStarted = false;
  bool playingFrame = false;  // between a played frame's input and its end
  int64_t diverged = -1;
  bool liveCancel = false;
  // BeginRecording fills this and InputPlayback::Start overwrites it, so a recording's start has
  // to be fetched before a playback is started.
  RunStart start;
  // both
  uint32_t steps = 0;
};

TapeState& T() {
  static TapeState t;
  return t;
}

// Turns a path number back into an object id only when the frame plays, as the object may be made
// during the run. A path that finds nothing gives 0, a pointer without a target.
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
  // Starts the count for this frame; FixedStep adds to it and EndFrame writes or compares it.
  t.steps = 0;
  if (t.playing) {
    // Live input is set aside, but a watcher may still want out: Escape, or a pad's B or Start.
    for (const Event& e : events) {
      if (const auto* k = std::get_if<KeyEv>(&e); k && k->down && k->key == KeyCode::Escape) t.liveCancel = true;
      if (const auto* b = std::get_if<PadButtonEv>(&e);
          b && b->down && (b->button == GamepadButton::B || b->button == GamepadButton::Start))
        t.liveCancel = true;
    }
    // Happens even when no recorded frame is left, so live input stays out until
    // InputPlayback::Stop.
    events.clear();
    if (t.next == 0 && !t.frameStarted) events = t.prelude;
    if (t.next < t.frames.size()) {
      const PlayFrame& f = t.frames[t.next];
      // The clock's speed is the game's own state, but a watcher may have changed it (a faster
      // autopilot): the frame runs at the speed it was recorded at.
      Time::timeScale = f.timeScale;
      // Copied, not moved, because Resolve is about to write this run's object ids into them.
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
      // Skips only the recording of the event; it stays in `events` and is still applied. An empty
      // optional counts as a value here, so letting go of an axis is recorded once.
      if (t.namedAxis[a->index] == a->value) continue;
      t.namedAxis[a->index] = a->value;
    }
    t.frameEvents.push_back(e);
  }
}

// Notes what the run starts from (clock, random state, time settings) and opens the stream with
// the devices' state, the part that playback reads as its prelude.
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
  // Seeded from the current state, so that a first event repeating a value already held is dropped
  // as well.
  t.namedAxis.assign(Input::map().inputs().size(), std::nullopt);
  for (const Event& e : state)
    if (const auto* a = std::get_if<NamedAxisEv>(&e); a && a->index < t.namedAxis.size())
      t.namedAxis[a->index] = a->value;
  // Must be fresh before the first PutEvent: playback begins with an empty history too, and the
  // predictions have to agree.
  t.axisBits = AxisBits{};
  PutVarint(t.out, state.size());
  for (const Event& e : state) PutEvent(t.out, e, t.axisBits);
}

void EndRecordedFrame() {
  TapeState& t = T();
  // Does nothing unless Tap has opened a frame, so a Stop in mid-frame closes it once and a second
  // call adds nothing.
  if (!t.inFrame) return;
  t.inFrame = false;
  const double delta = Time::frameRealDelta;
  const bool newDelta = !(delta == t.lastDelta);
  const bool newScale = !(t.frameScale == t.lastScale);
  // A first frame with two fixed steps and no events gives (2 << 3) | 4 | 1 = 21. The delta, the
  // scale and the events must follow in this order, as InputPlayback::Start reads them.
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
    // A new system starts with a blank tape: a recording or playback still held there is dropped.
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
        // Only the first difference is kept and logged; the playback goes on regardless.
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
      // The prelude describes the devices from a cleared state, so anything still held has to go
      // before it is applied.
      ClearDevices();
      // There is room for one tap only; this puts Tap back if another has taken its place.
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
// Keeps its count after Stop or Abort; it returns to 0 when the next recording begins.
int64_t InputRecorder::frames() { return T().recorded; }
const RunStart& InputRecorder::start() { return T().start; }

std::string InputRecorder::Stop() {
  TapeState& t = T();
  // A frame in progress (stopped from a tick) is closed with what it has run so far.
  if (t.recording) EndRecordedFrame();
  t.recording = t.recordPending = false;
  std::string out;
  // The length in front tells playback where the events end and the axis values begin, as the two
  // are simply joined.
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
  // Everything is decoded into locals first, so a damaged recording returns false and leaves a
  // running recording or playback as it was.
  TapeState& t = T();
  std::vector<Event> prelude, events;
  std::vector<std::string> paths;
  std::vector<PlayFrame> frames;
  // Named inputs are stored by position, so the current map has to list them in the order it had
  // when recording.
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
  // An event takes at least one byte, so a count above the number of bytes cannot be true and is
  // refused before the loop.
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
      // The recorder sets bit 1 only for a frame with events, so a count of 0 here is damage.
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
    // Also catches a first frame that brought no delta or scale: both are still NaN, which fails
    // isfinite and, because the range test is negated, fails that as well.
    if (r.bad || !std::isfinite(f.delta) || f.delta < 0 ||
        !(f.timeScale >= 0 && f.timeScale <= kMaxPlaybackTimeScale)) {
      error = "the recorded input is damaged at frame " + std::to_string(frames.size());
      return false;
    }
    frames.push_back(f);
  }
  // Each value read answers to one axis event, so leftovers mean that the two streams do not
  // belong together.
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
  // Even a playback already running stops here; EndFrame starts the new one once the current frame
  // is over.
  t.playing = false;
  t.playPending = true;
  return true;
}

bool InputPlayback::active() { return T().playing || T().playPending; }

// Only looks: the answer stays the same until EndFrame moves on, and after the last frame it is
// false with `delta` untouched.
bool InputPlayback::NextDelta(double& delta) {
  const TapeState& t = T();
  if (t.next >= t.frames.size()) return false;
  delta = t.frames[t.next].delta;
  return true;
}

int64_t InputPlayback::framesPlayed() { return static_cast<int64_t>(T().next); }
bool InputPlayback::inLastFrame() {
  const TapeState& t = T();
  // With three frames this is true while `next` is 2, from the tap until EndFrame clears
  // playingFrame.
  return t.playing && t.playingFrame && t.next + 1 == t.frames.size();
}
bool InputPlayback::TakeLiveCancel() {
  const bool c = T().liveCancel;
  T().liveCancel = false;
  return c;
}

bool InputPlayback::finished() {
  const TapeState& t = T();
  // Turns true once EndFrame has passed the last frame, and stays so until Stop, as nothing ends
  // the playback by itself.
  return t.playing && t.frameStarted && t.next >= t.frames.size();
}
int64_t InputPlayback::framesTotal() { return static_cast<int64_t>(T().frames.size()); }
int64_t InputPlayback::firstDivergedFrame() { return T().diverged; }

// framesPlayed and firstDivergedFrame still answer afterwards, but framesTotal falls to 0, so read
// it first.
void InputPlayback::Stop() {
  TapeState& t = T();
  t.playing = t.playPending = false;
  t.frames.clear();
  t.events.clear();
  t.prelude.clear();
}

// ---- the devices' side of a tape -----------------------------------------------------------------

namespace input_detail {

void SetFrameTap(FrameTap tap) { S().tap = std::move(tap); }

void CurrentStateAsEvents(std::vector<Event>& out) {
  State& s = S();
  // Each pad comes before its own buttons and axes, which refer to it by id.
  for (const auto& p : s.pads) {
    out.push_back(PadAddedEv{p.id, p.name});
    for (size_t b = 0; b < p.buttons.size(); ++b)
      if (p.buttons[b].held) out.push_back(PadButtonEv{p.id, static_cast<GamepadButton>(b), true});
    for (size_t a = 0; a < p.axes.size(); ++a)
      if (p.axes[a] != 0) out.push_back(PadAxisEv{p.id, static_cast<GamepadAxis>(a), p.axes[a]});
  }
  for (size_t k = 0; k < s.keys.size(); ++k)
    if (s.keys[k].held) out.push_back(KeyEv{static_cast<KeyCode>(k), true});
  out.push_back(MouseMoveEv{s.mousePos});
  for (size_t b = 0; b < s.mouse.size(); ++b)
    if (s.mouse[b].held) out.push_back(MouseButtonEv{static_cast<int>(b), true});
  // A finger still down goes in as a fresh Down at its present place, without a target; touches
  // that ended or were canceled are left out.
  for (const auto& t : s.touches)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
      out.push_back(PointerEv{PointerEvent{t.fingerId, PointerEvent::Kind::Down, t.position, 0}});
  if (s.sensor) out.push_back(AccelEv{s.sensor});
  for (size_t i = 0; i < s.named.size(); ++i) {
    if (s.named[i].virtualButton.held) out.push_back(NamedButtonEv{i, true});
    if (s.named[i].virtualAxis) out.push_back(NamedAxisEv{i, s.named[i].virtualAxis});
  }
}

// Builds a new State and moves over only what must survive, so a field added to State is reset
// here unless it is carried across too.
void ClearDevices() {
  State& s = S();
  State fresh;
  fresh.map = std::move(s.map);
  fresh.index = std::move(s.index);
  fresh.tiltX = s.tiltX;
  fresh.tiltY = s.tiltY;
  // Sized from fresh.map because s.map has just been moved from; `named` needs one slot per input
  // of the map.
  fresh.named.assign(fresh.map.inputs().size(), Named{});
  fresh.tap = std::move(s.tap);
  fresh.rumbleBackend = std::move(s.rumbleBackend);
  // A field still typing keeps the keyboard; only what was typed and not yet read goes.
  fresh.textInput = s.textInput;
  fresh.now = s.now;
  s = std::move(fresh);
}

}  // namespace input_detail

}  // namespace engine
