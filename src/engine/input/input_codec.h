#pragma once
// The byte form of a run's input: varints, floats, the devices' events and the named axes packed
// against their own prediction. The tape (input_record.cpp) writes and reads frames with it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_events.h"

namespace engine::input_codec {

void PutVarint(std::string& out, uint64_t v);
void PutFloat(std::string& out, float f);
void PutDouble(std::string& out, double d);
void PutString(std::string& out, std::string_view s);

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
  // A float or double as its bytes.
  template <class T> T Fixed() {
    T v{};
    if (in.size() - at < sizeof(T) || at > in.size()) {
      bad = true;
      at = in.size();
      return T{};
    }
    std::memcpy(&v, in.data() + at, sizeof(T));
    at += sizeof(T);
    return v;
  }
  float Float() { return Fixed<float>(); }
  double Double() { return Fixed<double>(); }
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

// One event, its named axis values into `axes`. Pointer targets go as object paths.
void PutEvent(std::string& out, const input_detail::Event& event, AxisBits& axes);
// The next event; paths met so far collect in `paths` (pointer targets refer to them by number).
// False when the bytes are not an event of a map with `namedCount` named inputs.
bool ReadEvent(Reader& r, std::vector<std::string>& paths, size_t namedCount, AxisBits& axes,
               input_detail::Event& out);

}  // namespace engine::input_codec
