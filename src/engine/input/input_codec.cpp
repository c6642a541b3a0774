/*
 * Packs input events into a byte stream and unpacks them again, so that a recorded run can be
 * stored and replayed. PutEvent writes a type byte and then the event's fields; ReadEvent switches
 * on that byte and reads the same fields in the same order, so a change on one side needs its twin
 * on the other. Named axis values leave the main stream and go through the caller's AxisBits,
 * whose history must see the same values in the same order when writing and when reading. Bytes
 * that do not form an acceptable event make ReadEvent answer false.
 */
#include "engine/input/input_codec.h"

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine::input_codec {
using namespace input_detail;
namespace {

// The frames are a byte stream: first the devices as they were at the start (a count and that many
// events), then per frame a head (fixed steps << 3, bit 0: a new real delta follows, bit 1: events
// follow, bit 2: a new time scale follows), the delta as 8 bytes and the time scale as 4 when they
// changed, and the events. Each event is a type byte and its
// fields; numbers are little-endian varints, floats their 4 bytes (a named axis as a varint, see
// AxisBits), so a run replays bit for bit.

enum EventType : uint8_t {
  // These numbers are the type bytes of the stream: kKey is 0, kPadAxis is 8. A new type put
  // anywhere but just before kTypeCount shifts the later ones, and runs stored earlier would be
  // misread.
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

// Empty when the id is 0, no World is current or the object is gone; ReadEvent takes an empty path
// as a pointer without a target.
std::string TargetPath(uint64_t id) {
  World* w = World::Current();
  Object* o = w && id ? w->FindById(id) : nullptr;
  return o ? o->Path() : std::string();
}

}  // namespace

// Seven bits per byte, lowest first, the high bit saying that more follow: 300 goes out as 0xAC
// 0x02. Zero still takes one byte, and the largest values take ten.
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




void PutEvent(std::string& out, const Event& event, AxisBits& axes) {
  struct Put {
    std::string& o;
    AxisBits& axes;
    void operator()(const KeyEv& e) {
      o.push_back(kKey);
      // The pressed flag shares the number with the key, in bit 0: key 4 pressed is (4 << 1) | 1 =
      // 9, released 8.
      PutVarint(o, (static_cast<uint64_t>(e.key) << 1) | e.down);
    }
    void operator()(const MouseButtonEv& e) {
      o.push_back(kMouseButton);
      // Stored one higher, so button 0 pressed is 3; ReadEvent refuses 0 in the upper bits and
      // takes the one off again.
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
      // An id of -1 becomes 0 and fits one byte; without the + 1 it would widen to 2^64 - 1 and
      // take ten.
      PutVarint(o, static_cast<uint64_t>(e.e.id + 1));
      o.push_back(static_cast<char>(e.e.kind));
      PutFloat(o, e.e.position.x);
      PutFloat(o, e.e.position.y);
      PutString(o, e.e.targetObject ? TargetPath(e.e.targetObject) : std::string());
    }
    void operator()(const PadAddedEv& e) {
      o.push_back(kPadAdded);
      // By way of uint32_t a negative id takes five bytes instead of ten, and the cast back to int
      // in ReadEvent restores it.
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
      // Bit 0 tells whether a value follows in the other stream. A released axis writes nothing
      // there and leaves its history as it was.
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
      // Read into a local first: the order in which a call's arguments are evaluated is not fixed,
      // so two reads inside Vec2(...) could swap x and y.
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
      // Indexing r.in directly has no bounds check, unlike the Reader's own methods, so the end is
      // tested before a single byte is taken.
      if (r.done()) return false;
      const auto kind = static_cast<uint8_t>(r.in[r.at++]);
      if (kind > static_cast<uint8_t>(PointerEvent::Kind::Up)) return false;
      e.kind = static_cast<PointerEvent::Kind>(kind);
      e.position.x = r.Float();
      e.position.y = r.Float();
      std::string path = r.String();
      if (!path.empty()) {
        paths.push_back(std::move(path));
        // The size after the push is the path's index plus one: the first path gives 1, and 0
        // keeps meaning no target.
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
        // The caller must have set axes.in. Restore also moves the axis's history on, so values
        // have to be restored in the order they were written.
        if (!axes.Restore(static_cast<size_t>(v >> 1), axes.in->Varint(), f) || axes.in->bad) return false;
        value = f;
      }
      out = NamedAxisEv{static_cast<size_t>(v >> 1), value};
      break;
    }
    default: return false;
  }
  // A Reader that runs out returns zeros and sets `bad` instead of stopping, so one check here
  // covers the field reads above.
  return !r.bad;
}

}  // namespace engine::input_codec
