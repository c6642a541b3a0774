// The clips the build synthesises: each is found by its asset name, has the length and channel
// count the game was designed around, is audible, does not clip, and loops meet without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_decoding.h"

namespace {

struct Expected {
  const char* name;
  int channels;
  double minSeconds, maxSeconds;
  bool loops;
};

const Expected kClips[] = {
    {"audio/engine_loop.wav", 1, 1.0, 1.0, true},   {"audio/engine_idle.wav", 1, 1.2, 1.2, true},
    {"audio/engine_start.wav", 1, 1.5, 3.0, false}, {"audio/horn_1.wav", 1, 0.6, 2.0, false},
    {"audio/horn_2.wav", 1, 0.6, 2.0, false},       {"audio/horn_3.wav", 1, 0.6, 2.0, false},
    {"audio/click.wav", 1, 0.02, 0.1, false},       {"audio/crash_high.wav", 1, 0.8, 2.0, false},
    {"audio/crash_low.wav", 1, 0.4, 1.5, false},    {"audio/scrape.wav", 1, 1.5, 1.5, true},
    {"audio/skid.wav", 1, 1.0, 1.0, true},          {"audio/wind.wav", 1, 3.0, 3.0, true},
    {"audio/gear_shift.wav", 1, 0.1, 0.5, false},   {"audio/bird_call_1.wav", 1, 0.5, 3.0, false},
    {"audio/bird_call_2.wav", 1, 0.5, 3.0, false},  {"audio/bird_call_3.wav", 1, 0.5, 3.0, false},
    {"audio/music_1.wav", 2, 20, 60, false},        {"audio/music_2.wav", 2, 20, 60, false},
    {"audio/music_3.wav", 2, 20, 60, false},
};

// Every sample of a clip, whether it was decoded whole or is read from its file as it plays.
std::vector<int16_t> AllSamples(const engine::AudioClip& c) {
  if (!c.streamed()) return c.data();
  std::vector<int16_t> all(c.samples() * static_cast<size_t>(c.channels()));
  auto stream = c.OpenStream();
  EXPECT_NE(stream, nullptr);
  if (stream) {
    EXPECT_EQ(stream->Read(all.data(), c.samples()), c.samples());
  }
  return all;
}

double Channel(const engine::AudioClip& c, const std::vector<int16_t>& samples, size_t frame, int ch) {
  return samples[frame * c.channels() + ch] / 32768.0;
}

TEST(GeneratedClips, EachIsFoundHasItsLengthIsAudibleAndDoesNotClip) {
  engine::AudioClip::ResetStatics();
  for (const Expected& e : kClips) {
    SCOPED_TRACE(e.name);
    auto clip = engine::AudioClip::Load(e.name);
    ASSERT_NE(clip, nullptr) << "not generated or not found through the asset lookup";
    EXPECT_EQ(clip->channels(), e.channels);
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_GE(clip->length(), e.minSeconds - 1e-6);
    EXPECT_LE(clip->length(), e.maxSeconds + 1e-6);
    const std::vector<int16_t> samples = AllSamples(*clip);
    for (int ch = 0; ch < clip->channels(); ++ch) {
      double sum = 0;
      size_t railed = 0;
      for (size_t i = 0; i < clip->samples(); ++i) {
        const double v = Channel(*clip, samples, i, ch);
        sum += v * v;
        railed += std::abs(v) >= 32767.0 / 32768.0;
      }
      EXPECT_GT(std::sqrt(sum / clip->samples()), 0.05) << "channel " << ch << " is nearly silent";
      EXPECT_LT(railed, clip->samples() / 1000 + 1) << "channel " << ch << " clips";
    }
  }
}

TEST(GeneratedClips, LoopsJoinEndToStartLikeAnyOtherPairOfSamples) {
  // A seam shows up as a jump from the last sample to the first far larger than the signal's
  // ordinary sample-to-sample steps.
  for (const Expected& e : kClips) {
    if (!e.loops) continue;
    SCOPED_TRACE(e.name);
    auto clip = engine::AudioClip::Load(e.name);
    ASSERT_NE(clip, nullptr);
    const std::vector<int16_t> samples = AllSamples(*clip);
    std::vector<double> steps;
    for (size_t i = 1; i < clip->samples(); ++i)
      steps.push_back(std::abs(Channel(*clip, samples, i, 0) - Channel(*clip, samples, i - 1, 0)));
    std::sort(steps.begin(), steps.end());
    const double p99 = steps[steps.size() * 99 / 100];
    const double seam = std::abs(Channel(*clip, samples, 0, 0) - Channel(*clip, samples, clip->samples() - 1, 0));
    EXPECT_LE(seam, p99);
  }
}

}  // namespace
