#pragma once
// Small signal-processing kit for the clip synthesiser: oscillators, filters, envelopes and a
// 16-bit WAV writer. Everything is deterministic so a rebuild produces byte-identical clips.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;

using Mono = std::vector<float>;

struct Stereo {
  Mono left, right;
  explicit Stereo(size_t n = 0) : left(n, 0.0f), right(n, 0.0f) {}
  size_t size() const { return left.size(); }
};

inline size_t Frames(double seconds) { return static_cast<size_t>(std::llround(seconds * kRate)); }
inline double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// xorshift64*: fixed seeds give the same clips on every machine, unlike std's distributions.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 2685821657736338717ull;
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  int Int(int lo, int hi) { return lo + static_cast<int>(Uniform() * (hi - lo + 1)); }  // [lo, hi]
  float Noise() { return static_cast<float>(Uniform() * 2.0 - 1.0); }

 private:
  uint64_t s_;
};

// RBJ biquad. Kept as a struct with plain state so it can be run over a buffer twice (see
// FilterCircular) to make filtered noise loop without a seam.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;

  static Biquad Make(const char* kind, double hz, double q) {
    const double w = kTau * hz / kRate, c = std::cos(w), s = std::sin(w), alpha = s / (2 * q);
    Biquad f;
    double a0 = 1 + alpha;
    const std::string k = kind;
    if (k == "low") {
      f.b0 = (1 - c) / 2;
      f.b1 = 1 - c;
      f.b2 = (1 - c) / 2;
    } else if (k == "high") {
      f.b0 = (1 + c) / 2;
      f.b1 = -(1 + c);
      f.b2 = (1 + c) / 2;
    } else {  // band, constant 0 dB peak gain
      f.b0 = alpha;
      f.b1 = 0;
      f.b2 = -alpha;
    }
    f.a1 = -2 * c;
    f.a2 = 1 - alpha;
    f.b0 /= a0;
    f.b1 /= a0;
    f.b2 /= a0;
    f.a1 /= a0;
    f.a2 /= a0;
    return f;
  }
  float Run(float x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return static_cast<float>(y);
  }
};

inline void Filter(Mono& x, Biquad f) {
  for (float& v : x) v = f.Run(v);
}

// Runs the filter over the buffer once to reach its steady state on the looped signal, then again
// for real: the output is periodic in the buffer length, so it loops seamlessly.
inline void FilterCircular(Mono& x, Biquad f) {
  for (float v : x) f.Run(v);
  for (float& v : x) v = f.Run(v);
}

inline Mono WhiteNoise(size_t n, Rng& rng) {
  Mono out(n);
  for (float& v : out) v = rng.Noise();
  return out;
}

// One cycle of a band-limited additive waveform, read with linear interpolation.
class Wavetable {
 public:
  static constexpr int kSize = 4096;
  explicit Wavetable(const std::vector<double>& harmonicAmps) : table_(kSize + 1) {
    double peak = 0;
    for (int i = 0; i < kSize; ++i) {
      double v = 0;
      for (size_t h = 0; h < harmonicAmps.size(); ++h) v += harmonicAmps[h] * std::sin(kTau * (h + 1) * i / kSize);
      table_[i] = static_cast<float>(v);
      peak = std::max(peak, std::abs(v));
    }
    for (int i = 0; i < kSize; ++i) table_[i] /= static_cast<float>(peak);
    table_[kSize] = table_[0];
  }
  // phase in cycles, any value.
  float At(double phase) const {
    double p = (phase - std::floor(phase)) * kSize;
    const int i = static_cast<int>(p);
    const float f = static_cast<float>(p - i);
    return table_[i] + (table_[i + 1] - table_[i]) * f;
  }

 private:
  std::vector<float> table_;
};

// Attack-decay-sustain-release; t is seconds since the note began, len its held length.
inline double Adsr(double t, double len, double a, double d, double s, double r) {
  if (t < 0) return 0;
  double level;
  if (t < a) level = t / a;
  else if (t < a + d) level = 1 - (1 - s) * (t - a) / d;
  else level = s;
  if (t >= len) {
    const double held = len < a ? len / a : (len < a + d ? 1 - (1 - s) * (len - a) / d : s);
    const double k = 1 - (t - len) / r;
    return k <= 0 ? 0 : held * k;
  }
  return level;
}

inline void Normalize(Mono& x, double peak) {
  double m = 0;
  for (float v : x) m = std::max(m, static_cast<double>(std::abs(v)));
  if (m <= 0) return;
  const float g = static_cast<float>(peak / m);
  for (float& v : x) v *= g;
}

inline void Normalize(Stereo& x, double peak) {
  double m = 0;
  for (size_t i = 0; i < x.size(); ++i) m = std::max({m, (double)std::abs(x.left[i]), (double)std::abs(x.right[i])});
  if (m <= 0) return;
  const float g = static_cast<float>(peak / m);
  for (size_t i = 0; i < x.size(); ++i) {
    x.left[i] *= g;
    x.right[i] *= g;
  }
}

// Short fades so one-shot clips never start or stop on a click.
inline void Fade(Mono& x, double inSeconds, double outSeconds) {
  const size_t fi = std::min(x.size(), Frames(inSeconds)), fo = std::min(x.size(), Frames(outSeconds));
  for (size_t i = 0; i < fi; ++i) x[i] *= static_cast<float>(i) / fi;
  for (size_t i = 0; i < fo; ++i) x[x.size() - 1 - i] *= static_cast<float>(i) / fo;
}

inline int16_t ToPcm(float v) {
  const float c = std::clamp(v, -1.0f, 1.0f);
  return static_cast<int16_t>(std::lrint(c * 32767.0f));
}

// Writes 16-bit PCM WAV through a temporary name, so a half-written clip never looks finished.
inline bool WriteWav(const std::string& path, const std::vector<const Mono*>& channels) {
  const uint16_t ch = static_cast<uint16_t>(channels.size());
  const uint32_t frames = static_cast<uint32_t>(channels[0]->size());
  const uint32_t dataBytes = frames * ch * 2;
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  auto u32 = [&](uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + dataBytes);
  std::fwrite("WAVE", 1, 4, f);
  std::fwrite("fmt ", 1, 4, f);
  u32(16);
  u16(1);
  u16(ch);
  u32(kRate);
  u32(kRate * ch * 2);
  u16(ch * 2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  std::vector<int16_t> interleaved(static_cast<size_t>(frames) * ch);
  for (uint32_t i = 0; i < frames; ++i)
    for (uint16_t c = 0; c < ch; ++c) interleaved[static_cast<size_t>(i) * ch + c] = ToPcm((*channels[c])[i]);
  for (int16_t s : interleaved) u16(static_cast<uint16_t>(s));
  const bool ok = std::ferror(f) == 0;
  if (std::fclose(f) != 0 || !ok) {
    std::remove(tmp.c_str());
    return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace synth
