// The truck, the interface and the birds: every clip here is built from oscillators and noise.
// Loops are made periodic by construction (whole cycles in the loop length, noise filtered
// circularly) so they can repeat without a seam at any pitch the vehicle asks for.
#include "audio_synth/clips.h"

namespace synth {
namespace {

// A diesel under load: each cylinder firing rings a low resonance, the cylinders differ a little,
// and a breathy noise rides on the firings. `firingHz` times the loop length must be a whole
// multiple of `cylinders` so the firing pattern repeats exactly at the loop point.
Mono EngineLoop(double seconds, double firingHz, int cylinders, double noise, double brightness, uint64_t seed) {
  Rng rng(seed);
  const size_t n = Frames(seconds);
  Mono out(n, 0.0f);
  std::vector<double> cylGain(cylinders);
  for (double& g : cylGain) g = rng.Range(0.75, 1.0);
  const int firings = static_cast<int>(std::lround(seconds * firingHz));
  const double ring = 70.0 + 110.0 * brightness;  // resonance of the block, Hz
  const size_t tail = Frames(0.06);
  for (int k = 0; k < firings; ++k) {
    const size_t start = static_cast<size_t>(std::llround(k * static_cast<double>(n) / firings));
    const double g = cylGain[k % cylinders];
    for (size_t j = 0; j < tail; ++j) {
      const double t = static_cast<double>(j) / kRate;
      const double v =
          g * std::exp(-t * 55.0) * (std::sin(kTau * ring * t) + 0.45 * std::sin(kTau * 2.7 * ring * t) * brightness);
      out[(start + j) % n] += static_cast<float>(v);  // wraps: the last firings ring into the start
    }
  }
  // Breath of the intake and exhaust, pulsing with the firings.
  Mono hiss = WhiteNoise(n, rng);
  FilterCircular(hiss, Biquad::Make("band", 400 + 900 * brightness, 0.7));
  for (size_t i = 0; i < n; ++i) {
    const double phase = std::fmod(static_cast<double>(i) * firings / n, 1.0);
    out[i] += static_cast<float>(noise * hiss[i] * (0.4 + 0.6 * std::exp(-phase * 4.0)));
  }
  // The low rumble of the whole cycle (whole cycles in the loop).
  const double cycleHz = firingHz / cylinders;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[i] += static_cast<float>(0.25 * std::sin(kTau * cycleHz * t) * std::sin(kTau * firingHz * 0.5 * t));
  }
  for (float& v : out) v = std::tanh(1.6f * v);
  Normalize(out, 0.85);
  return out;
}

Mono EngineStart() {
  Rng rng(11);
  const double total = 2.2;
  const size_t n = Frames(total);
  Mono out(n, 0.0f);
  // Starter motor: a whine chopped by the compression strokes.
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    if (t > 1.0) break;
    const double crank = 0.5 + 0.5 * std::sin(kTau * 9.0 * t);
    phase += (240 + 40 * t) / kRate;
    out[i] += static_cast<float>(0.35 * crank * crank * std::sin(kTau * phase) * std::min(1.0, t * 20) *
                                 std::min(1.0, (1.0 - t) * 10));
  }
  // Catch: firings speed up then settle at idle.
  double t = 0.85;
  while (t < total - 0.1) {
    const double since = t - 0.85;
    const double rate = since < 0.5 ? 12 + 60 * since : 42 - 12 * std::min(1.0, (since - 0.5) / 0.6);
    const size_t s = Frames(t);
    const double g = since < 0.2 ? since / 0.2 : 1.0;
    for (size_t j = 0; j < Frames(0.05) && s + j < n; ++j) {
      const double u = static_cast<double>(j) / kRate;
      out[s + j] += static_cast<float>(g * std::exp(-u * 60.0) * (std::sin(kTau * 110 * u) + 0.3 * rng.Noise()));
    }
    t += 1.0 / rate;
  }
  Normalize(out, 0.85);
  Fade(out, 0.005, 0.15);
  return out;
}

// Two or three reed tones beating against each other through a horn-shaped band-pass.
Mono Horn(const std::vector<double>& tonesHz, double seconds, double bodyHz, uint64_t seed) {
  Rng rng(seed);
  const size_t n = Frames(seconds + 0.2);
  Mono out(n, 0.0f);
  Wavetable reed({1, 0.7, 0.5, 0.38, 0.3, 0.22, 0.17, 0.12, 0.09, 0.06, 0.04, 0.03});
  for (double hz : tonesHz) {
    double phase = rng.Uniform();
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double vib = 1 + 0.004 * std::sin(kTau * 5.5 * t);
      const double droop = t < 0.05 ? 1 - 0.03 * (1 - t / 0.05) : 1;  // air pressure builds up
      phase += hz * vib * droop / kRate;
      out[i] += static_cast<float>(reed.At(phase) * Adsr(t, seconds, 0.03, 0.1, 0.85, 0.15));
    }
  }
  Mono body = out;
  Filter(body, Biquad::Make("band", bodyHz, 0.9));
  Filter(out, Biquad::Make("low", 3200, 0.7));
  for (size_t i = 0; i < n; ++i) out[i] = 0.55f * out[i] + 0.8f * body[i];
  Normalize(out, 0.85);
  Fade(out, 0.002, 0.02);
  return out;
}

Mono Click() {
  Rng rng(5);
  const size_t n = Frames(0.045);
  Mono out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[i] = static_cast<float>(std::exp(-t * 160) * (std::sin(kTau * 1850 * t) + 0.5 * std::sin(kTau * 3100 * t)) +
                                0.25 * std::exp(-t * 900) * rng.Noise());
  }
  Normalize(out, 0.7);
  Fade(out, 0.0005, 0.005);
  return out;
}

// Body thump, metal ringing at inharmonic partials, a burst of crunch and falling debris.
Mono Crash(double seconds, double weight, int debris, uint64_t seed) {
  Rng rng(seed);
  const size_t n = Frames(seconds);
  Mono out(n, 0.0f);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += (40 + 90 * std::exp(-t * 18)) / kRate;
    out[i] += static_cast<float>(weight * std::exp(-t * 9) * std::sin(kTau * phase));
  }
  const double partials[] = {312, 761, 1247, 1933, 2711};
  for (double p : partials) {
    const double decay = rng.Range(4, 9), amp = rng.Range(0.08, 0.2) * (1.2 - 0.4 * weight);
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / kRate;
      out[i] += static_cast<float>(amp * std::exp(-t * decay) * std::sin(kTau * p * t));
    }
  }
  Mono crunch = WhiteNoise(n, rng);
  Filter(crunch, Biquad::Make("band", 900 + 600 * (1 - weight), 0.6));
  for (size_t i = 0; i < n; ++i)
    out[i] += static_cast<float>(1.4 * crunch[i] * std::exp(-static_cast<double>(i) / kRate * 14));
  for (int d = 0; d < debris; ++d) {
    const size_t at = Frames(rng.Range(0.08, seconds * 0.6));
    const double hz = rng.Range(1500, 4200), amp = rng.Range(0.05, 0.18);
    for (size_t j = 0; j < Frames(0.03) && at + j < n; ++j) {
      const double t = static_cast<double>(j) / kRate;
      out[at + j] += static_cast<float>(amp * std::exp(-t * 150) * std::sin(kTau * hz * t));
    }
  }
  for (float& v : out) v = std::tanh(1.3f * v);
  Normalize(out, 0.9);
  Fade(out, 0.001, 0.2);
  return out;
}

// Metal dragged over rock: gritty noise in a band, with a faint squeal. Loops.
Mono Scrape() {
  Rng rng(21);
  const double seconds = 1.5;
  const size_t n = Frames(seconds);
  Mono grit = WhiteNoise(n, rng);
  FilterCircular(grit, Biquad::Make("band", 1400, 0.8));
  Mono rough = WhiteNoise(n, rng);
  FilterCircular(rough, Biquad::Make("low", 18, 0.7));  // slow changes of the contact
  Normalize(rough, 1.0);
  Mono out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double squeal =
        0.12 * std::sin(kTau * 1200 * t + 0.8 * std::sin(kTau * 4 * t));  // 1800 and 6 cycles per loop
    out[i] = static_cast<float>(grit[i] * (0.6 + 0.4 * rough[i]) + squeal);
  }
  Normalize(out, 0.8);
  return out;
}

// Tyres sliding: a narrow band of noise with a wavering tone. Loops.
Mono Skid() {
  Rng rng(31);
  const size_t n = Frames(1.0);
  Mono band = WhiteNoise(n, rng);
  FilterCircular(band, Biquad::Make("band", 950, 6));
  Normalize(band, 1.0);
  Mono out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[i] = static_cast<float>(0.6 * band[i] + 0.35 * std::sin(kTau * 880 * t + 1.5 * std::sin(kTau * 7 * t)));
  }
  Normalize(out, 0.8);
  return out;
}

// Air rushing past the cab, swelling slowly. Loops.
Mono Wind() {
  Rng rng(41);
  const double seconds = 3.0;
  const size_t n = Frames(seconds);
  Mono out = WhiteNoise(n, rng);
  FilterCircular(out, Biquad::Make("low", 600, 0.6));
  FilterCircular(out, Biquad::Make("high", 80, 0.7));
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[i] *= static_cast<float>(0.7 + 0.3 * std::sin(kTau * t / seconds) * std::sin(kTau * 2 * t / seconds + 1));
  }
  Normalize(out, 0.8);
  return out;
}

Mono GearShift() {
  Rng rng(51);
  const size_t n = Frames(0.28);
  Mono out(n, 0.0f);
  const double hits[] = {0.0, 0.09};
  for (double h : hits) {
    const size_t s = Frames(h);
    for (size_t j = 0; s + j < n; ++j) {
      const double t = static_cast<double>(j) / kRate;
      out[s + j] += static_cast<float>(std::exp(-t * 45) * (std::sin(kTau * 180 * t) + 0.4 * std::sin(kTau * 620 * t)) +
                                       0.3 * std::exp(-t * 200) * rng.Noise());
    }
  }
  Normalize(out, 0.8);
  Fade(out, 0.001, 0.03);
  return out;
}

// Bell-like tones: each note a handful of partials ringing down, struck at its own time.
struct Note {
  double at, hz, decay, level;
};

Mono Chime(const std::vector<Note>& notes, double seconds, uint64_t seed) {
  Rng rng(seed);
  const size_t n = Frames(seconds);
  Mono out(n, 0.0f);
  for (const Note& note : notes) {
    const size_t s = Frames(note.at);
    for (size_t j = 0; s + j < n; ++j) {
      const double t = static_cast<double>(j) / kRate;
      const double env = std::exp(-t * note.decay) * std::min(1.0, t / 0.002);
      out[s + j] += static_cast<float>(note.level * env *
                                       (std::sin(kTau * note.hz * t) + 0.45 * std::sin(kTau * 2.01 * note.hz * t) +
                                        0.2 * std::exp(-t * 30) * std::sin(kTau * 3.98 * note.hz * t)));
    }
    // A breath of noise on the strike, so it reads as struck rather than switched on.
    for (size_t j = 0; s + j < n && j < Frames(0.01); ++j) out[s + j] += 0.05f * rng.Noise();
  }
  Normalize(out, 0.8);
  Fade(out, 0.0005, 0.05);
  return out;
}

// A dull knock falling in pitch: something went over the side.
Mono Thud() {
  Rng rng(91);
  const size_t n = Frames(0.45);
  Mono out(n, 0.0f);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += kTau * (150 * std::exp(-t * 5) + 55) / kRate;
    out[i] = static_cast<float>(std::exp(-t * 9) * std::sin(phase) + 0.35 * std::exp(-t * 40) * rng.Noise());
  }
  Filter(out, Biquad::Make("low", 1400, 0.7));
  Normalize(out, 0.85);
  Fade(out, 0.001, 0.05);
  return out;
}

// A bird song: a sequence of chirps, each a short glide with a touch of its octave.
struct Chirp {
  double at, length, fromHz, toHz, trillHz, trillDepth;
};

Mono BirdCall(const std::vector<Chirp>& chirps, double seconds) {
  const size_t n = Frames(seconds);
  Mono out(n, 0.0f);
  for (const Chirp& c : chirps) {
    double phase = 0;
    const size_t s = Frames(c.at), len = Frames(c.length);
    for (size_t j = 0; j < len && s + j < n; ++j) {
      const double u = static_cast<double>(j) / len;
      const double t = static_cast<double>(j) / kRate;
      const double hz = c.fromHz + (c.toHz - c.fromHz) * u + c.trillDepth * std::sin(kTau * c.trillHz * t);
      phase += hz / kRate;
      const double env = std::sin(kPi * u) * std::sin(kPi * u);
      out[s + j] += static_cast<float>(env * (std::sin(kTau * phase) + 0.18 * std::sin(2 * kTau * phase)));
    }
  }
  Normalize(out, 0.6);
  Fade(out, 0.002, 0.02);
  return out;
}

}  // namespace

std::vector<Clip> EffectClips() {
  std::vector<Clip> clips;
  auto add = [&](const char* name, Mono m) { clips.push_back(Clip{name, {std::move(m)}}); };
  // 48 firings a second of a six-cylinder: 8 whole engine cycles in the one-second loop.
  add("engine_loop.wav", EngineLoop(1.0, 48, 6, 0.5, 1.0, 1));
  add("engine_idle.wav", EngineLoop(1.2, 25, 6, 0.25, 0.3, 2));  // 30 firings = 5 cycles
  add("engine_start.wav", EngineStart());
  add("horn_1.wav", Horn({185.0, 233.1, 277.2}, 1.1, 900, 61));          // air horn, major triad
  add("horn_2.wav", Horn({370.0, 466.2}, 0.8, 1400, 62));                // bright two-tone
  add("horn_3.wav", Horn({110.0, 138.6}, 1.4, 520, 63));                 // deep
  add("horn_air.wav", Horn({98.0, 123.5, 146.8, 196.0}, 1.8, 450, 64));  // the big truck's air horn
  add("click.wav", Click());
  add("crash_high.wav", Crash(1.4, 1.0, 9, 71));
  add("crash_low.wav", Crash(0.7, 0.6, 3, 72));
  add("scrape.wav", Scrape());
  add("skid.wav", Skid());
  add("wind.wav", Wind());
  add("gear_shift.wav", GearShift());
  // The result screen and the shop: a star, a counted coin, a lost piece, a purchase.
  add("star.wav", Chime({{0.0, 1046.5, 7, 1.0}, {0.06, 1568.0, 9, 0.6}}, 0.7, 81));
  add("coin.wav", Chime({{0.0, 2093.0, 38, 1.0}, {0.025, 2637.0, 42, 0.7}}, 0.16, 82));
  add("cargo_lost.wav", Thud());
  add("purchase.wav", Chime({{0.0, 523.3, 6, 1.0}, {0.09, 659.3, 6, 0.9}, {0.18, 784.0, 6, 0.9}, {0.27, 1046.5, 4, 1.0}},
                            1.3, 83));
  add("bird_call_1.wav", BirdCall({{0.05, 0.09, 2600, 3900, 0, 0},
                                   {0.22, 0.09, 2600, 3900, 0, 0},
                                   {0.39, 0.09, 2700, 4100, 0, 0},
                                   {0.56, 0.22, 4200, 3000, 0, 0}},
                                  1.0));
  add("bird_call_2.wav", BirdCall({{0.05, 0.25, 1900, 1700, 0, 0},
                                   {0.42, 0.35, 1500, 1450, 6, 40},
                                   {1.05, 0.25, 1900, 1700, 0, 0},
                                   {1.42, 0.35, 1500, 1450, 6, 40}},
                                  2.0));
  add("bird_call_3.wav",
      BirdCall({{0.05, 0.7, 3100, 3300, 28, 450}, {0.9, 0.12, 4200, 2600, 0, 0}, {1.1, 0.12, 4200, 2600, 0, 0}}, 1.4));
  return clips;
}

}  // namespace synth
