// The real backend end to end: OpenAL Soft renders into its wave-file writer instead of a sound
// card, and the file must hold our tone at its pitch.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_decoding.h"
#include "support/world_fixture.h"

namespace {

TEST(OpenAlBackend, PlaysAClipThatReachesTheOutputAtItsPitch) {
  const std::string dir = testsupport::MakeTempDir("varnok-openal");
  const std::string conf = dir + "/alsoft.conf", out = dir + "/out.wav";
  std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\nsample-type = int16\n"
                      << "[wave]\nfile = " << out << "\n";
  // OpenAL Soft reads its configuration once, at its first call in the process.
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);  // a driver list from the environment would override the file

  constexpr int kRate = 44100;
  constexpr double kHz = 440, kSeconds = 0.3;
  std::vector<int16_t> tone(static_cast<size_t>(kRate * kSeconds));
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * kHz * i / kRate));
  auto clip = std::make_shared<const engine::AudioClip>("tone", 1, kRate, std::move(tone));
  {
    auto backend = engine::audio::MakeOpenAlBackend();
    ASSERT_NE(backend, nullptr) << "OpenAL could not open its wave writer";
    EXPECT_STREQ(backend->name(), "openal");
    backend->SetListener({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f);
    const auto voice = backend->Open();
    ASSERT_NE(voice, engine::audio::kNoVoice);
    backend->Play(voice, clip, engine::audio::VoiceParams{});
    EXPECT_EQ(backend->State(voice), engine::audio::VoiceState::Playing);
    // The writer mixes in real time; give the clip its length and a margin, bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && backend->State(voice) != engine::audio::VoiceState::Stopped)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(backend->State(voice), engine::audio::VoiceState::Stopped);
    backend->Close(voice);
  }  // closing the device finishes the file

  std::ifstream in(out, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  engine::audio::DecodedSound sound;
  std::string error;
  ASSERT_TRUE(engine::audio::DecodeWav(bytes.data(), bytes.size(), sound, error)) << error;
  ASSERT_EQ(sound.channels, 2);
  // Where the tone is loud, its zero crossings give its frequency back.
  size_t loud = 0, crossings = 0;
  double sum = 0;
  int prevSign = 0;
  for (size_t i = 0; i < sound.samples.size(); i += 2) {
    const double v = sound.samples[i] / 32768.0;
    if (std::abs(v) < 0.02 && prevSign == 0) continue;
    ++loud;
    sum += v * v;
    const int sign = v > 0 ? 1 : (v < 0 ? -1 : prevSign);
    if (prevSign != 0 && sign != prevSign) ++crossings;
    prevSign = sign;
  }
  ASSERT_GT(loud, static_cast<size_t>(0.2 * sound.frequency)) << "the output is silent";
  EXPECT_GT(std::sqrt(sum / loud), 0.05);
  const double measuredHz = crossings / 2.0 / (static_cast<double>(loud) / sound.frequency);
  EXPECT_NEAR(measuredHz, kHz, kHz * 0.25);
  std::filesystem::remove_all(dir);
}

}  // namespace
