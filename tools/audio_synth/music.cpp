// Background music: short songs of three sections (A B A) and a closing chord. A soft pad carries
// the chords, a plucked bass the roots, an electric-piano melody wanders over a pentatonic scale
// and lands on chord tones on the strong beats, light drums join after the first section. The
// melody of A is drawn once and repeated, which is what makes it sound like a tune.
#include <array>

#include "audio_synth/clips.h"

namespace synth {
namespace {

struct Chord {
  int root;  // semitones above the key
  bool minor;
};

struct Song {
  const char* name;
  double bpm;
  int key;  // MIDI note of the tonic
  bool minor;
  std::vector<Chord> a, b;  // one chord a bar, four bars each
  uint64_t seed;
};

struct Note {
  double start, length;  // seconds
  int midi;
};

std::vector<int> ChordTones(const Chord& c, int key) {
  const int third = c.minor ? 3 : 4;
  return {key + c.root, key + c.root + third, key + c.root + 7};
}

// Puts each chord tone in the octave closest to `centre`, so chords move smoothly.
std::vector<int> Voice(const std::vector<int>& tones, int centre) {
  std::vector<int> out;
  for (int t : tones) {
    int v = t;
    while (v < centre - 6) v += 12;
    while (v >= centre + 6) v -= 12;
    out.push_back(v);
  }
  return out;
}

// A small reverb (four damped combs into two all-passes) for a bit of room.
class Reverb {
 public:
  explicit Reverb(int spread) {
    const int combs[4] = {1557, 1617, 1491, 1422}, passes[2] = {556, 225};
    for (int i = 0; i < 4; ++i) comb_[i].buf.assign(combs[i] + spread, 0.0f);
    for (int i = 0; i < 2; ++i) pass_[i].buf.assign(passes[i] + spread, 0.0f);
  }
  float Run(float x) {
    float sum = 0;
    for (auto& c : comb_) {
      const float y = c.buf[c.pos];
      c.damp = y * 0.75f + c.damp * 0.25f;
      c.buf[c.pos] = x + c.damp * 0.82f;
      c.pos = (c.pos + 1) % c.buf.size();
      sum += y;
    }
    float y = sum * 0.25f;
    for (auto& p : pass_) {
      const float b = p.buf[p.pos];
      p.buf[p.pos] = y + b * 0.5f;
      y = b - y;
      p.pos = (p.pos + 1) % p.buf.size();
    }
    return y;
  }

 private:
  struct Line {
    std::vector<float> buf;
    size_t pos = 0;
    float damp = 0;
  };
  std::array<Line, 4> comb_;
  std::array<Line, 2> pass_;
};

// The melody of one four-bar section: rhythm patterns in eighths, notes walking the scale.
std::vector<Note> Melody(const Song& s, const std::vector<Chord>& chords, double barStart, double beat, Rng& rng,
                         int& last) {
  static const std::vector<std::vector<int>> rhythms = {{2, 2, 2, 2}, {3, 1, 2, 2}, {2, 1, 1, 4}, {1, 1, 2, 2, 2},
                                                        {4, 2, 2},    {2, 2, 4},    {3, 3, 2}};
  const std::vector<int> pent = s.minor ? std::vector<int>{0, 3, 5, 7, 10} : std::vector<int>{0, 2, 4, 7, 9};
  std::vector<int> scale;  // melody register, about G4 to C6
  for (int oct = -12; oct <= 24; oct += 12)
    for (int p : pent)
      if (int m = s.key + oct + p; m >= 64 && m <= 86) scale.push_back(m);
  auto nearestIndex = [&](int midi) {
    size_t best = 0;
    for (size_t i = 1; i < scale.size(); ++i)
      if (std::abs(scale[i] - midi) < std::abs(scale[best] - midi)) best = i;
    return best;
  };
  std::vector<Note> notes;
  for (size_t bar = 0; bar < chords.size(); ++bar) {
    const auto& pattern = rhythms[rng.Int(0, static_cast<int>(rhythms.size()) - 1)];
    const auto tones = ChordTones(chords[bar], s.key);
    int pos = 0;  // eighths into the bar
    for (int len : pattern) {
      int midi;
      if (pos % 4 == 0) {  // strong beat: the chord tone nearest the last note
        midi = last;
        int bestDist = 99;
        for (int t : tones)
          for (int oct = -24; oct <= 24; oct += 12)
            if (int c = t + oct; c >= 64 && c <= 86 && std::abs(c - last) < bestDist) {
              bestDist = std::abs(c - last);
              midi = c;
            }
      } else {  // weak beat: a step or two along the scale, pulled back towards the middle
        int idx = static_cast<int>(nearestIndex(last));
        int step = rng.Int(1, 2) * (rng.Uniform() < 0.5 ? -1 : 1);
        if (idx + step < 1 || (last > 79 && step > 0)) step = -step;
        idx = std::clamp(idx + step, 0, static_cast<int>(scale.size()) - 1);
        midi = scale[idx];
      }
      if (!(len == 1 && rng.Uniform() < 0.25))  // an occasional rest keeps it breathing
        notes.push_back({barStart + (bar * 8 + pos) * beat / 2, len * beat / 2 * 0.95, midi});
      last = midi;
      pos += len;
    }
  }
  return notes;
}

Clip Render(const Song& s) {
  Rng rng(s.seed);
  const double beat = 60.0 / s.bpm, bar = 4 * beat;
  // A B A, then one bar of the tonic chord left to ring.
  std::vector<Chord> chords;
  for (const auto* section : {&s.a, &s.b, &s.a}) chords.insert(chords.end(), section->begin(), section->end());
  const double songEnd = chords.size() * bar;
  const double total = songEnd + bar + 1.0;
  const size_t n = Frames(total);
  Stereo dry(n), wet(n);

  Wavetable pad({1, 0.45, 0.3, 0.18, 0.12, 0.08, 0.05, 0.03});
  Wavetable bass({1, 0.35, 0.12, 0.05});

  auto add = [&](Stereo& bus, size_t at, float v, float pan) {  // pan -1 left .. 1 right
    if (at >= n) return;
    bus.left[at] += v * (1 - pan) * 0.5f * 1.4f;
    bus.right[at] += v * (1 + pan) * 0.5f * 1.4f;
  };

  // Pad: every chord tone twice, detuned, one copy a little to each side.
  auto padChord = [&](const std::vector<int>& voiced, double start, double len, float level) {
    for (int m : voiced) {
      for (int side = -1; side <= 1; side += 2) {
        const double hz = MidiToHz(m) * (1 + side * 0.0025);
        double phase = rng.Uniform();
        const size_t s0 = Frames(start), count = Frames(len + 1.0);
        for (size_t j = 0; j < count; ++j) {
          const double t = static_cast<double>(j) / kRate;
          phase += hz / kRate;
          const float v = static_cast<float>(level * pad.At(phase) * Adsr(t, len, 0.35, 0.6, 0.75, 0.9));
          add(wet, s0 + j, v, 0.6f * side);
        }
      }
    }
  };
  int centre = s.key - 5;
  for (size_t i = 0; i < chords.size(); ++i) padChord(Voice(ChordTones(chords[i], s.key), centre), i * bar, bar, 0.07f);
  padChord(Voice(ChordTones(Chord{0, s.minor}, s.key), centre), songEnd, bar, 0.08f);

  // Bass: root on one, a push before three, three.
  auto bassNote = [&](int midi, double start, double len, float level) {
    const double hz = MidiToHz(midi);
    double phase = 0;
    const size_t s0 = Frames(start), count = Frames(len + 0.1);
    for (size_t j = 0; j < count; ++j) {
      const double t = static_cast<double>(j) / kRate;
      phase += hz / kRate;
      add(dry, s0 + j, static_cast<float>(level * bass.At(phase) * Adsr(t, len, 0.006, 0.3, 0.55, 0.08)), 0.0f);
    }
  };
  int bassRoot = s.key - 24;
  while (bassRoot < 36) bassRoot += 12;
  for (size_t i = 0; i < chords.size(); ++i) {
    const int root = bassRoot + chords[i].root - (chords[i].root > 7 ? 12 : 0);
    const double t0 = i * bar;
    bassNote(root, t0, beat * 1.4, 0.3f);
    bassNote(root, t0 + beat * 1.5, beat * 0.4, 0.18f);
    bassNote(root + (i % 2 ? 7 : 0), t0 + beat * 2, beat * 1.8, 0.26f);
  }
  bassNote(bassRoot, songEnd, bar, 0.3f);

  // Melody: A drawn once and played twice, B its own; the song ends on the tonic.
  int last = s.key + 12;
  std::vector<Note> melodyA = Melody(s, s.a, 0, beat, rng, last);
  std::vector<Note> melodyB = Melody(s, s.b, 4 * bar, beat, rng, last);
  std::vector<Note> melody = melodyA;
  melody.insert(melody.end(), melodyB.begin(), melodyB.end());
  for (Note nt : melodyA) {
    nt.start += 8 * bar;
    melody.push_back(nt);
  }
  melody.push_back({songEnd, bar * 0.9, s.key + 12});
  for (const Note& nt : melody) {
    const double hz = MidiToHz(nt.midi);
    const size_t s0 = Frames(nt.start), count = Frames(nt.length + 0.5);
    for (size_t j = 0; j < count; ++j) {
      const double t = static_cast<double>(j) / kRate;
      const double index = 1.6 * std::exp(-t * 5) + 0.25;  // bright strike, mellow tail
      const double v =
          std::sin(kTau * hz * t + index * std::sin(kTau * hz * t)) * Adsr(t, nt.length, 0.004, 0.45, 0.45, 0.3);
      add(dry, s0 + j, static_cast<float>(0.16 * v), 0.15f);
      add(wet, s0 + j, static_cast<float>(0.12 * v), 0.15f);
    }
  }

  // Drums from the second section on: kick on one and three, snare on two and four, soft hats.
  Rng noise(s.seed * 7 + 1);
  Biquad hatFilter = Biquad::Make("high", 7000, 0.7), snareFilter = Biquad::Make("band", 1900, 0.8);
  for (size_t i = 4; i < chords.size(); ++i) {
    for (int b = 0; b < 8; ++b) {
      const double t0 = i * bar + b * beat / 2;
      const size_t s0 = Frames(t0);
      if (b == 0 || b == 4) {
        double phase = 0;
        for (size_t j = 0; j < Frames(0.35); ++j) {
          const double t = static_cast<double>(j) / kRate;
          phase += (45 + 70 * std::exp(-t * 30)) / kRate;
          add(dry, s0 + j, static_cast<float>(0.45 * std::exp(-t * 11) * std::sin(kTau * phase)), 0.0f);
        }
      }
      if (b == 2 || b == 6) {
        for (size_t j = 0; j < Frames(0.25); ++j) {
          const double t = static_cast<double>(j) / kRate;
          const float v = static_cast<float>(std::exp(-t * 22) *
                                             (0.5 * snareFilter.Run(noise.Noise()) + 0.3 * std::sin(kTau * 190 * t)));
          add(dry, s0 + j, 0.16f * v, -0.1f);
          add(wet, s0 + j, 0.08f * v, -0.1f);
        }
      }
      if (b % 2 == 1) {
        for (size_t j = 0; j < Frames(0.06); ++j) {
          const double t = static_cast<double>(j) / kRate;
          add(dry, s0 + j, static_cast<float>(0.05 * std::exp(-t * 70) * hatFilter.Run(noise.Noise())), 0.3f);
        }
      }
    }
  }

  Reverb rl(0), rr(23);
  Stereo out(n);
  for (size_t i = 0; i < n; ++i) {
    out.left[i] = std::tanh(1.1f * (dry.left[i] + wet.left[i] * 0.8f + 0.35f * rl.Run(wet.left[i])));
    out.right[i] = std::tanh(1.1f * (dry.right[i] + wet.right[i] * 0.8f + 0.35f * rr.Run(wet.right[i])));
  }
  Normalize(out, 0.8);
  Fade(out.left, 0.02, 1.5);
  Fade(out.right, 0.02, 1.5);
  return Clip{s.name, {std::move(out.left), std::move(out.right)}};
}

}  // namespace

std::vector<Clip> MusicClips() {
  const std::vector<Song> songs = {
      // C major, easy-going: I V vi IV, then IV I V vi.
      {"music_1.wav",
       100,
       60,
       false,
       {{0, false}, {7, false}, {9, true}, {5, false}},
       {{5, false}, {0, false}, {7, false}, {9, true}},
       101},
      // A minor, slower and wistful: i VI III VII, then iv i VI VII.
      {"music_2.wav",
       84,
       57,
       true,
       {{0, true}, {8, false}, {3, false}, {10, false}},
       {{5, true}, {0, true}, {8, false}, {10, false}},
       202},
      // D major, brisk: I vi IV V, then ii V I vi.
      {"music_3.wav",
       116,
       62,
       false,
       {{0, false}, {9, true}, {5, false}, {7, false}},
       {{2, true}, {7, false}, {0, false}, {9, true}},
       303},
  };
  std::vector<Clip> clips;
  for (const Song& s : songs) clips.push_back(Render(s));
  return clips;
}

}  // namespace synth
