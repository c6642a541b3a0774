// A streamed clip through the real backend: OpenAL Soft renders into its wave-file writer, and the
// file must hold the whole clip, far longer than the few pieces queued at once, gap-free.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_decoding.h"
#include "support/world_fixture.h"

namespace {

void Put16(std::ofstream& f, uint16_t v) { f.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8)); }
void Put32(std::ofstream& f, uint32_t v) {
  for (int i = 0; i < 4; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A mono 16-bit tone as a WAV file.
void WriteTone(const std::string& path, int rate, double hz, double seconds) {
  const uint32_t frames = static_cast<uint32_t>(rate * seconds);
  std::ofstream f(path, std::ios::binary);
  f.write("RIFF", 4);
  Put32(f, 36 + frames * 2);
  f.write("WAVEfmt ", 8);
  Put32(f, 16);
  Put16(f, 1);
  Put16(f, 1);
  Put32(f, static_cast<uint32_t>(rate));
  Put32(f, static_cast<uint32_t>(rate * 2));
  Put16(f, 2);
  Put16(f, 16);
  f.write("data", 4);
  Put32(f, frames * 2);
  for (uint32_t i = 0; i < frames; ++i)
    Put16(f, static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * i / rate))));
}

TEST(OpenAlBackend, StreamsALongClipWholeAndWithoutGaps) {
  // OpenAL Soft reads its configuration once per process: this test needs a process of its own
  // (as ctest gives it).
  if (std::getenv("ALSOFT_CONF")) GTEST_SKIP() << "OpenAL was already set up in this process";
  const std::string dir = testsupport::MakeTempDir("varnok-openal-stream");
  const std::string conf = dir + "/alsoft.conf", out = dir + "/out.wav", clipPath = dir + "/tone.wav";
  std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\nsample-type = int16\n"
                      << "[wave]\nfile = " << out << "\n";
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);

  constexpr int kRate = 44100;
  constexpr double kHz = 330, kSeconds = 2.5;  // well over the backend's queue of pieces
  WriteTone(clipPath, kRate, kHz, kSeconds);
  std::string error;
  auto reader = engine::audio::OpenSampleStream(clipPath, error);
  ASSERT_NE(reader, nullptr) << error;
  auto clip = std::make_shared<const engine::AudioClip>("tone", 1, kRate, reader->frames(), clipPath);
  ASSERT_TRUE(clip->streamed());
  {
    auto backend = engine::audio::MakeOpenAlBackend();
    ASSERT_NE(backend, nullptr) << "OpenAL could not open its wave writer";
    backend->SetListener({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f);
    const auto voice = backend->Open();
    ASSERT_NE(voice, engine::audio::kNoVoice);
    backend->Play(voice, clip, engine::audio::VoiceParams{});
    EXPECT_EQ(backend->State(voice), engine::audio::VoiceState::Playing);
    // Frames every 20 ms refill the queue, as the audio system's end of frame does.
    double lastOffset = -1;
    bool offsetGrows = true;
    // Bounded by the wall clock, not a count of sleeps: a loaded machine oversleeps.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && backend->State(voice) != engine::audio::VoiceState::Stopped) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      backend->Advance(0.02);
      const double at = backend->Offset(voice);
      if (backend->State(voice) == engine::audio::VoiceState::Playing && at + 1e-9 < lastOffset) offsetGrows = false;
      lastOffset = at;
    }
    EXPECT_TRUE(offsetGrows) << "the play head moves on through the pieces";
    EXPECT_EQ(backend->State(voice), engine::audio::VoiceState::Stopped) << "the clip ends at its end";
    backend->Close(voice);
  }

  std::ifstream in(out, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  engine::audio::DecodedSound sound;
  ASSERT_TRUE(engine::audio::DecodeWav(bytes.data(), bytes.size(), sound, error)) << error;
  ASSERT_EQ(sound.channels, 2);
  // From the first loud sample to the last: the whole clip, with no stretch of silence inside.
  // Zero crossings are counted up to the last loud sample only: the device's silent tail after the
  // clip carries dither noise, and it is longer the slower the machine closes the device.
  size_t first = 0, last = 0, longestQuiet = 0, quiet = 0, crossings = 0, heardCrossings = 0;
  bool started = false;
  int prevSign = 0;
  for (size_t f = 0; f < sound.samples.size() / 2; ++f) {
    const double v = sound.samples[2 * f] / 32768.0;
    const bool loud = std::abs(v) > 0.01;
    if (loud && !started) {
      started = true;
      first = f;
    }
    if (!started) continue;
    if (loud) {
      last = f;
      longestQuiet = std::max(longestQuiet, quiet);
      quiet = 0;
    } else {
      ++quiet;
    }
    const int sign = v > 0 ? 1 : (v < 0 ? -1 : prevSign);
    if (prevSign != 0 && sign != prevSign) ++crossings;
    prevSign = sign;
    if (loud) heardCrossings = crossings;
  }
  ASSERT_TRUE(started) << "the output is silent";
  const double heard = static_cast<double>(last - first) / sound.frequency;
  EXPECT_NEAR(heard, kSeconds, 0.05) << "the whole clip reaches the output";
  EXPECT_LT(longestQuiet, static_cast<size_t>(sound.frequency / 200)) << "no gap between pieces";
  EXPECT_NEAR(heardCrossings / 2.0 / heard, kHz, kHz * 0.05);
  std::filesystem::remove_all(dir);
}

}  // namespace
