/*
 * Turns queued input events into a per-frame picture that game code reads through static getters.
 * The Queue functions only append events; BeginFrame applies them in order to one shared State,
 * then works out the named inputs and the acceleration, and the getters report that result until
 * the next BeginFrame. Events queued inside NextFrame take a second queue and arrive one frame
 * later than the others. Named inputs are looked up in the map given to SetMap, so it has to be
 * set before they can be queued or read.
 */
#include "engine/input/input.h"

#include "engine/input/input_events.h"
#include "engine/input/input_state.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <variant>

#include "engine/core/log.h"
#include "engine/core/reflection.h"

namespace engine {

namespace input_detail {
// Built on first use, so it does not depend on the order in which static initialisers run.
State& S() {
  static State s;
  return s;
}
}  // namespace input_detail

using namespace input_detail;
namespace {


// Finds a named input by way of a small cache keyed on the address of the name's characters, since
// a string literal comes back with the same address each frame. The returned pointer goes into
// s.named and holds only until SetMap or ResetStatics replaces that list.
const Named* FindNamed(std::string_view name) {
  State& s = S();
  // The shift drops the low four address bits, so 0x1230 and 0x123F share a slot. A clash merely
  // overwrites the slot and costs another search.
  Lookup& last = s.lookups[(reinterpret_cast<uintptr_t>(name.data()) >> 4) % s.lookups.size()];
  // Address and length are not enough, because a reused buffer can hold another text at the same
  // place; the stored name is compared too. The index test comes first so that comparison stays
  // inside the list.
  if (last.data == name.data() && last.size == name.size() && last.index < s.named.size() &&
      s.map.inputs()[last.index].name == name)
    return &s.named[last.index];
  auto it = s.index.find(name);
  if (it != s.index.end()) {
    last = {name.data(), name.size(), it->second};
    return &s.named[it->second];
  }
  // An empty name is a control left unbound on purpose (the garage's parked trucks), not a typo.
  if (name.empty()) return nullptr;
  // The names are asked for every frame; one line per missing name is plenty.
  if (s.warned.find(name) == s.warned.end()) {
    s.warned.emplace(name);
    Log::Write("input: no input named \"" + std::string(name) + "\" in input.json");
  }
  return nullptr;
}

// The pointer goes into the pads vector, so it must not be kept across a pad being added or
// removed.
Pad* FindPad(int id) {
  for (auto& p : S().pads)
    if (p.id == id) return &p;
  return nullptr;
}

// Pads count as one device: a button held on one of them is enough. Analog controls report false
// here and go through AnalogValue instead.
bool ControlHeld(const State& s, const Control& c) {
  switch (c.kind) {
    case Control::Kind::Key: return s.keys[c.code].held;
    case Control::Kind::MouseButton: return s.mouse[c.code].held;
    case Control::Kind::GamepadButton:
      for (const auto& p : s.pads)
        if (p.buttons[c.code].held) return true;
      return false;
    default: return false;
  }
}

// Edges are only ORed into down and up, so a caller can collect several controls into the same two
// flags.
void ControlEdges(const State& s, const Control& c, bool& down, bool& up) {
  auto take = [&](const Digital& d) {
    down |= d.down;
    up |= d.up;
  };
  switch (c.kind) {
    case Control::Kind::Key: take(s.keys[c.code]); break;
    case Control::Kind::MouseButton: take(s.mouse[c.code]); break;
    case Control::Kind::GamepadButton:
      for (const auto& p : s.pads) take(p.buttons[c.code]);
      // A disconnected pad is no longer in s.pads; the buttons it held get their release from
      // here.
      up |= s.padReleased[c.code];
      break;
    default: break;
  }
}

float AnalogValue(const State& s, const AnalogBinding& b, float defaultDead) {
  if (b.control.kind == Control::Kind::MouseAxis) {
    // Deltas are not sticks: no dead zone, just the scale.
    const float v = b.control.code == static_cast<uint16_t>(MouseAxis::X)   ? s.mouseDelta.x
                    : b.control.code == static_cast<uint16_t>(MouseAxis::Y) ? -s.mouseDelta.y
                                                                            : s.wheel.y;
    return v * b.scale;
  }
  float v = 0;
  // The pad whose axis is furthest from rest wins; on a tie the earlier pad keeps its value.
  for (const auto& p : s.pads) {
    const float a = p.axes[b.control.code];
    if (std::fabs(a) > std::fabs(v)) v = a;
  }
  // A binding's own dead zone counts when it is zero or more; a negative one means the input's
  // default.
  const float dead = b.deadZone >= 0 ? b.deadZone : defaultDead;
  const float mag = std::fabs(v);
  // With a dead zone of 0.2, a stick at 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. This return also avoids
  // a division by zero for a dead zone of 1, since pad axes are clamped to -1..1.
  if (mag <= dead) return 0;
  // Rescaled past the dead zone so a stick still reaches full travel smoothly.
  const float eased = std::min(1.0f, (mag - dead) / (1.0f - dead));
  return std::copysign(eased, v) * b.scale;
}

// On equal magnitude the first argument wins, so in UpdateNamed a key at 1 beats a stick at -1.
float Larger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

// Combines keys, buttons, analog bindings and injected values into one state per input. defs and
// s.named run in parallel, the same index meaning the same input.
void UpdateNamed(State& s, float dt) {
  const auto& defs = s.map.inputs();
  // Mouse and wheel deltas go back to zero next frame without an event, so a frame that has them
  // needs another update after it.
  bool settled = s.mouseDelta == Vec2(0, 0) && s.wheel == Vec2(0, 0);
  for (size_t i = 0; i < defs.size(); ++i) {
    const InputDefinition& d = defs[i];
    Named& n = s.named[i];
    bool pos = n.virtualButton.held, neg = false;
    bool down = n.virtualButton.down, up = n.virtualButton.up;
    for (const auto& c : d.positive) {
      pos |= ControlHeld(s, c);
      ControlEdges(s, c, down, up);
    }
    // Negative controls only steer the axis; they give no press or release. Positive and negative
    // held together cancel to a target of 0.
    for (const auto& c : d.negative) neg |= ControlHeld(s, c);
    const float target = (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);

    float analog = n.virtualAxis.value_or(0.0f);
    for (const auto& b : d.analog) analog = Larger(analog, AnalogValue(s, b, d.deadZone));

    // Keys ease towards their target; sticks and injected values are already analog.
    float& sm = n.smoothed;
    // With snap, reversing starts from the centre: at 0.8 with a target of -1 the value drops to 0
    // first and then moves on towards -1 in the same frame.
    if (d.snap && target != 0 && sm != 0 && (target > 0) != (sm > 0)) sm = 0;
    if (target != 0) {
      // A sensitivity of 3 with dt 0.1 moves the value by 0.3 per frame; zero or less jumps
      // straight to the target. Gravity does the same for the way back to 0.
      sm = d.sensitivity <= 0 ? target : math::MoveTowards(sm, target, d.sensitivity * dt);
    } else {
      sm = d.gravity <= 0 ? 0.0f : math::MoveTowards(sm, 0.0f, d.gravity * dt);
    }
    n.raw = Larger(target, analog);
    n.value = Larger(sm, analog);

    // The magnitude is tested, so an axis pushed either way acts as a press. Edges come from
    // crossing the press point: with 0.5, going from 0.4 to 0.6 is a press and staying at 0.6 is
    // nothing new.
    const bool analogHeld = std::fabs(analog) >= d.pressPoint;
    if (analogHeld && !n.analogHeld) down = true;
    if (!analogHeld && n.analogHeld) up = true;
    n.analogHeld = analogHeld;
    n.button.held = pos || analogHeld;
    n.button.down = down;
    n.button.up = up;
    // A key held at its full value counts as settled. A press or release does not, because one
    // more update is needed to clear the edge.
    settled = settled && sm == target && !down && !up;
  }
  s.settled = settled;
}

void UpdateAcceleration(State& s) {
  // A real sensor reading replaces the simulated tilt altogether.
  if (s.sensor) {
    s.accel = *s.sensor;
    return;
  }
  // A device held in landscape, leaning back a little; "Tilt X" turns it like a wheel
  // (clockwise for positive), "Tilt Y" leans it further back or forwards.
  float tx = 0, ty = 0;
  // SetMap stores SIZE_MAX for a tilt input the map lacks, which fails this test and leaves that
  // tilt at 0.
  if (s.tiltX < s.named.size()) tx = s.named[s.tiltX].value;
  if (s.tiltY < s.named.size()) ty = s.named[s.tiltY].value;
  const float roll = math::Clamp(tx, -1.0f, 1.0f) * 60.0f * math::kDeg2Rad;
  const float pitch = (30.0f + math::Clamp(ty, -1.0f, 1.0f) * 40.0f) * math::kDeg2Rad;
  // The result has length 1. At rest roll is 0 and pitch 30 degrees, giving about (0, -0.87,
  // -0.5); full "Tilt X" rolls to 60 degrees and gives about (0.75, -0.43, -0.5).
  s.accel = Vec3(std::sin(roll) * std::cos(pitch), -std::cos(roll) * std::cos(pitch), -std::sin(pitch));
}

Touch* FindTouch(int id) {
  for (auto& t : S().touches)
    if (t.fingerId == id) return &t;
  return nullptr;
}

void ApplyPointer(const PointerEvent& e) {
  State& s = S();
  if (e.id < 0) {
    // The mouse: its pointer is its cursor and left button.
    s.mouseDelta += e.position - s.mousePos;
    s.mousePos = e.position;
    if (e.kind == PointerEvent::Kind::Down) s.mouse[0].Set(true);
    if (e.kind == PointerEvent::Kind::Up) s.mouse[0].Set(false);
  } else {
    Touch* t = FindTouch(e.id);
    switch (e.kind) {
      case PointerEvent::Kind::Down:
        // A Down for a finger already listed restarts that touch instead of adding a second one
        // with the same id.
        if (!t) {
          s.touches.push_back({});
          t = &s.touches.back();
        }
        *t = Touch{e.id, e.position, Vec2(0, 0), e.position, TouchPhase::Began};
        break;
      case PointerEvent::Kind::Move:
        if (!t) return;  // a finger we never saw go down
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        // A finger that lands and moves within one frame stays Began, so readers don't miss the
        // start of the touch.
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        break;
      case PointerEvent::Kind::Up:
        if (!t) return;
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        // The ended touch stays listed for the rest of this frame; the next BeginFrame removes it.
        t->phase = TouchPhase::Ended;
        break;
    }
  }
  // Moves and releases of unknown fingers have returned above, so they don't reach this list.
  s.pointerEvents.push_back(e);
}

// std::visit picks the overload for the event's type; a new event type needs its own here or the
// visit won't compile.
struct Apply {
  State& s;
  void operator()(const KeyEv& e) {
    if (e.key == KeyCode::None || e.key >= KeyCode::Count) return;
    // Key repeats arrive as further downs while the key is held and must not count as new presses,
    // so this looks at the state before Set changes it.
    if (e.down && !s.keys[static_cast<size_t>(e.key)].held) s.anyKeyDown = true;
    s.keys[static_cast<size_t>(e.key)].Set(e.down);
  }
  void operator()(const MouseButtonEv& e) {
    if (e.button < 0 || e.button >= kMouseButtonCount) return;
    if (e.button == 0) {
      // The left button goes through ApplyPointer at the current cursor position, so it shows up
      // as a pointer event as well as a button.
      ApplyPointer({-1, e.down ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, s.mousePos, 0});
    } else {
      s.mouse[static_cast<size_t>(e.button)].Set(e.down);
    }
  }
  void operator()(const MouseMoveEv& e) { ApplyPointer({-1, PointerEvent::Kind::Move, e.position, 0}); }
  void operator()(const WheelEv& e) { s.wheel += e.notches; }
  void operator()(const PointerEv& e) { ApplyPointer(e.e); }
  void operator()(const PadAddedEv& e) {
    if (FindPad(e.id)) return;
    Pad p;
    p.id = e.id;
    p.name = e.name;
    s.pads.push_back(std::move(p));
    Log::Write("input: gamepad connected: " + e.name);
  }
  void operator()(const PadRemovedEv& e) {
    for (auto it = s.pads.begin(); it != s.pads.end(); ++it) {
      if (it->id != e.id) continue;
      // Whatever it held is let go, so a held button ends with a release like any other.
      for (size_t b = 0; b < it->buttons.size(); ++b)
        if (it->buttons[b].held) s.padReleased[b] = true;
      Log::Write("input: gamepad disconnected: " + it->name);
      // The erase invalidates the iterator, hence the return straight after it.
      s.pads.erase(it);
      return;
    }
  }
  void operator()(const PadButtonEv& e) {
    if (Pad* p = FindPad(e.id)) p->buttons[static_cast<size_t>(e.button)].Set(e.down);
  }
  void operator()(const PadAxisEv& e) {
    if (Pad* p = FindPad(e.id)) p->axes[static_cast<size_t>(e.axis)] = math::Clamp(e.value, -1.0f, 1.0f);
  }
  // An empty reading takes the sensor away, and UpdateAcceleration goes back to the simulated
  // tilt.
  void operator()(const AccelEv& e) { s.sensor = e.reading; }
  void operator()(const NamedButtonEv& e) { s.named[e.index].virtualButton.Set(e.down); }
  void operator()(const NamedAxisEv& e) { s.named[e.index].virtualAxis = e.value; }
};

void Push(Event e) {
  State& s = S();
  (s.deferring > 0 ? s.later : s.queue).push_back(std::move(e));
}

void PushText(TextEdit e) {
  State& s = S();
  (s.deferring > 0 ? s.textLater : s.textQueue).push_back(std::move(e));
}

}  // namespace

// ---- frame --------------------------------------------------------------------------------------

void Input::SetMap(InputMap map) {
  State& s = S();
  s.map = std::move(map);
  s.index.clear();
  // Held state, smoothing and injected values start afresh, with one entry per definition in the
  // map's order.
  s.named.assign(s.map.inputs().size(), Named{});
  s.warned.clear();
  for (size_t i = 0; i < s.map.inputs().size(); ++i) s.index.emplace(s.map.inputs()[i].name, i);
  auto at = [&](const char* name) {
    auto it = s.index.find(name);
    return it == s.index.end() ? SIZE_MAX : it->second;
  };
  s.tiltX = at("Tilt X");
  s.tiltY = at("Tilt Y");
  // Makes the next BeginFrame update the named inputs even if it brings no events.
  s.settled = false;
  // Cached indices belong to the old map and could point at the wrong input.
  s.lookups = {};
}

const InputMap& Input::map() { return S().map; }

// Order matters here: last frame's edges and deltas are cleared, the queued events applied, and
// the named inputs worked out from the result. Calling it twice in a frame would lose the first
// call's presses.
void Input::BeginFrame(float dt, double now) {
  State& s = S();
  s.now = now;
  // Edges can only come from applied events, so after a frame without any there is nothing to
  // clear.
  if (s.edges) {
    for (auto& k : s.keys) k.ClearEdges();
    for (auto& m : s.mouse) m.ClearEdges();
    for (auto& p : s.pads)
      for (auto& b : p.buttons) b.ClearEdges();
    for (auto& n : s.named) n.virtualButton.ClearEdges();
    s.edges = false;
  }
  s.anyKeyDown = false;
  s.claimed = false;
  s.padReleased.fill(false);
  s.mouseDelta = Vec2(0, 0);
  s.wheel = Vec2(0, 0);
  s.pointerEvents.clear();
  std::erase_if(s.touches,
                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0, 0);
  }

  Apply apply{s};
  // After the swap, anything queued while this batch is being applied lands in s.queue and waits
  // for the next frame.
  s.applying.swap(s.queue);
  if (s.tap) s.tap(s.applying);
  const bool events = !s.applying.empty();
  for (Event& e : s.applying) std::visit(apply, e);
  s.applying.clear();
  // Deferred events join the queue only once this frame's batch is done, so the next BeginFrame
  // applies them, ahead of whatever is queued later.
  for (Event& e : s.later) s.queue.push_back(std::move(e));
  s.later.clear();
  s.text.clear();
  s.text.swap(s.textQueue);
  for (TextEdit& e : s.textLater) s.textQueue.push_back(std::move(e));
  s.textLater.clear();
  if (events) s.edges = true;
  // A parked truck's frames bring no events: its named inputs stay as they were.
  if (events || !s.settled) {
    UpdateNamed(s, dt);
    // Runs after UpdateNamed because the simulated tilt reads the named values just worked out.
    UpdateAcceleration(s);
  }
  for (auto& p : s.pads)
    if (p.rumble > 0 && now >= p.rumbleUntil) p.rumble = 0;
}

void Input::SetRumbleBackend(RumbleBackend backend) { S().rumbleBackend = std::move(backend); }

void Input::QueueText(std::string utf8) {
  if (!utf8.empty()) PushText({std::move(utf8), false});
}
// An erase travels in the same queue as typed text, so a reader gets both in the order they were
// made.
void Input::QueueTextErase() { PushText({std::string(), true}); }

void Input::StartTextInput() { S().textInput = true; }
void Input::StopTextInput() { S().textInput = false; }
bool Input::textInputActive() { return S().textInput; }
const std::vector<TextEdit>& Input::textEdits() { return S().text; }

void Input::ResetStatics() {
  State& s = S();
  RumbleBackend keep = std::move(s.rumbleBackend);
  // Assigning over the static keeps references handed out by S() valid. The map goes back to its
  // default as well, so SetMap is needed again.
  s = State{};
  s.rumbleBackend = std::move(keep);  // belongs to the running backend, not to game state
}

// ---- reading ------------------------------------------------------------------------------------

void Input::ClaimFrame() { S().claimed = true; }
bool Input::frameClaimed() { return S().claimed; }

float Input::GetAxis(std::string_view name) {
  const Named* n = FindNamed(name);
  return n && !S().claimed ? n->value : 0.0f;
}
float Input::GetAxisRaw(std::string_view name) {
  const Named* n = FindNamed(name);
  return n && !S().claimed ? n->raw : 0.0f;
}
bool Input::GetButton(std::string_view name) {
  const Named* n = FindNamed(name);
  return n && !S().claimed && n->button.held;
}
bool Input::GetButtonDown(std::string_view name) {
  const Named* n = FindNamed(name);
  return n && !S().claimed && n->button.down;
}
bool Input::GetButtonUp(std::string_view name) {
  // Not masked by a claim, so code that saw the press before still learns that the button was let
  // go.
  const Named* n = FindNamed(name);
  return n && n->button.up;
}
bool Input::HasInput(std::string_view name) { return S().index.find(name) != S().index.end(); }

bool Input::GetKey(KeyCode key) {
  // KeyCode::None passes the range test but reads false, since Apply refuses to store events for
  // it.
  return key < KeyCode::Count && !S().claimed && S().keys[static_cast<size_t>(key)].held;
}
bool Input::GetKeyDown(KeyCode key) {
  return key < KeyCode::Count && !S().claimed && S().keys[static_cast<size_t>(key)].down;
}
bool Input::GetKeyUp(KeyCode key) { return key < KeyCode::Count && S().keys[static_cast<size_t>(key)].up; }
bool Input::GetKey(std::string_view n) {
  auto k = KeyFromName(n);
  return k && GetKey(*k);
}
bool Input::GetKeyDown(std::string_view n) {
  auto k = KeyFromName(n);
  return k && GetKeyDown(*k);
}
bool Input::GetKeyUp(std::string_view n) {
  auto k = KeyFromName(n);
  return k && GetKeyUp(*k);
}
bool Input::anyKey() {
  if (S().claimed) return false;
  for (const auto& k : S().keys)
    if (k.held) return true;
  return false;
}
bool Input::anyKeyDown() { return S().anyKeyDown && !S().claimed; }

Vec2 Input::mousePosition() { return S().mousePos; }
Vec2 Input::mouseScrollDelta() { return S().wheel; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < kMouseButtonCount && S().mouse[static_cast<size_t>(b)].held; }
bool Input::GetMouseButtonDown(int b) {
  return b >= 0 && b < kMouseButtonCount && S().mouse[static_cast<size_t>(b)].down;
}
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kMouseButtonCount && S().mouse[static_cast<size_t>(b)].up; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
  const auto& t = S().touches;
  // An index out of range gives a default Touch, so a stale index is harmless.
  return i >= 0 && i < static_cast<int>(t.size()) ? t[static_cast<size_t>(i)] : Touch{};
}
const std::vector<PointerEvent>& Input::pointerEvents() { return S().pointerEvents; }

Vec3 Input::acceleration() { return S().accel; }
bool Input::accelerationFromSensor() { return S().sensor.has_value(); }

int Input::gamepadCount() { return static_cast<int>(S().pads.size()); }
std::vector<std::string> Input::GetJoystickNames() {
  std::vector<std::string> out;
  for (const auto& p : S().pads) out.push_back(p.name);
  return out;
}
bool Input::GetGamepadButton(GamepadButton b) {
  if (S().claimed) return false;
  for (const auto& p : S().pads)
    if (p.buttons[static_cast<size_t>(b)].held) return true;
  return false;
}
float Input::GetGamepadAxis(GamepadAxis a) {
  float v = 0;
  if (S().claimed) return v;
  // This is the raw axis value: no dead zone is applied, unlike for named inputs.
  for (const auto& p : S().pads) v = Larger(v, p.axes[static_cast<size_t>(a)]);
  return v;
}

int Input::RumbleGamepads(float strength, float seconds) {
  State& s = S();
  // NaN would slip through the clamps below, so values that are not finite become 0 first.
  if (!std::isfinite(strength)) strength = 0;
  if (!std::isfinite(seconds)) seconds = 0;
  strength = math::Clamp01(strength);
  seconds = std::max(0.0f, seconds);
  for (auto& p : s.pads) {
    p.rumble = seconds > 0 ? strength : 0;
    // Counted from the time of the last BeginFrame: at 10.0 with 0.5 seconds, the first frame at
    // or after 10.5 sets the stored strength back to 0.
    p.rumbleUntil = s.now + seconds;
    if (s.rumbleBackend) s.rumbleBackend(p.id, strength, seconds);
  }
  s.lastRumble = {strength, seconds, static_cast<int>(s.pads.size())};
  // Counts the connected pads, whether or not a backend is set to drive them.
  return static_cast<int>(s.pads.size());
}
RumbleRequest Input::lastRumble() { return S().lastRumble; }
float Input::gamepadRumble(int padId) {
  const Pad* p = FindPad(padId);
  return p ? p->rumble : 0.0f;
}

// ---- feeding ------------------------------------------------------------------------------------

void Input::QueueKey(KeyCode key, bool down) { Push(KeyEv{key, down}); }
void Input::QueueMouseButton(int button, bool down) { Push(MouseButtonEv{button, down}); }
void Input::QueueMouseMove(Vec2 position) { Push(MouseMoveEv{position}); }
void Input::QueueMouseWheel(Vec2 notches) { Push(WheelEv{notches}); }
void Input::QueuePointer(int id, PointerEvent::Kind kind, Vec2 position, uint64_t target) {
  // Every negative id becomes -1, the one id that stands for the mouse.
  Push(PointerEv{PointerEvent{id < 0 ? -1 : id, kind, position, target}});
}
void Input::QueueGamepadAdded(int padId, std::string name) { Push(PadAddedEv{padId, std::move(name)}); }
void Input::QueueGamepadRemoved(int padId) { Push(PadRemovedEv{padId}); }
void Input::QueueGamepadButton(int padId, GamepadButton b, bool down) { Push(PadButtonEv{padId, b, down}); }
void Input::QueueGamepadAxis(int padId, GamepadAxis a, float v) { Push(PadAxisEv{padId, a, v}); }
void Input::QueueAcceleration(std::optional<Vec3> reading) { Push(AccelEv{reading}); }
bool Input::QueueNamedButton(std::string_view name, bool down) {
  auto it = S().index.find(name);
  // An unknown name is reported by the return value alone; nothing is queued or logged.
  if (it == S().index.end()) return false;
  Push(NamedButtonEv{it->second, down});
  return true;
}
bool Input::QueueNamedAxis(std::string_view name, std::optional<float> value) {
  auto it = S().index.find(name);
  if (it == S().index.end()) return false;
  // An empty value stays empty and withdraws the injected axis, which then counts as 0.
  if (value) value = math::Clamp(*value, -1.0f, 1.0f);
  Push(NamedAxisEv{it->second, value});
  return true;
}
void Input::NextFrame(const std::function<void()>& queueEvents) {
  // A counter rather than a flag, so a nested NextFrame that ends leaves the outer one still
  // deferring.
  ++S().deferring;
  queueEvents();
  --S().deferring;
}

VARNOK_STATICS(Input) { s.Reset(&Input::ResetStatics); }

}  // namespace engine
