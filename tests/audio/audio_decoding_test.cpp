// WAV and OGG decoding: every sample layout we accept turns into the same 16-bit values, and
// broken files turn into an error, never a crash or garbage.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_decoding.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"

namespace {

using engine::audio::DecodedSound;

// Appends the low byte first, the order RIFF files use, whatever the host's own order is: 0xFFFE
// becomes FE FF.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
// Low byte first as well, so a chunk size of 40 is stored as 28 00 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// Copies exactly four characters and no terminator, so a shorter name must be filled up with
// spaces, as "fmt " is.
void PutTag(std::vector<uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// What MakeWav needs to write a header. The defaults describe 16-bit mono PCM; in `format`, 1 is
// integer PCM, 2 is ADPCM and 3 is IEEE float.
struct WavFormat {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 16;
  // Selects the longer fmt chunk, where the tag field reads 0xFFFE and `format` moves into the
  // sub-format GUID.
  bool extensible = false;
  // Copied into the file as it stands, so it must bring its own tag, size and pad byte.
  std::vector<uint8_t> extraChunkBeforeData;  // e.g. an odd-sized LIST chunk
};

WavFormat Format(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, bool extensible = false) {
  WavFormat s;
  s.format = format;
  s.channels = channels;
  s.rate = rate;
  s.bits = bits;
  s.extensible = extensible;
  return s;
}

// A RIFF file around `samples` (raw bytes in the stated layout).
std::vector<uint8_t> MakeWav(const WavFormat& s, const std::vector<uint8_t>& samples, int64_t declaredData = -1) {
  std::vector<uint8_t> b;
  b.reserve(64 + samples.size());
  PutTag(b, "RIFF");
  Put32(b, 0);  // patched below
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  // The plain fmt body is 16 bytes. The extensible one adds a 2-byte extension size and the 22
  // bytes it announces: 16 + 2 + 22 = 40.
  Put32(b, s.extensible ? 40 : 16);
  Put16(b, s.extensible ? 0xFFFE : s.format);
  Put16(b, s.channels);
  Put32(b, s.rate);
  Put32(b, s.rate * s.channels * s.bits / 8);
  // Bytes per frame: 16-bit stereo gives 4. Widths that are not whole bytes round down, so 12-bit
  // mono gives 1 and 4-bit mono gives 0; only cases that must be refused use those.
  Put16(b, static_cast<uint16_t>(s.channels * s.bits / 8));
  Put16(b, s.bits);
  if (s.extensible) {
    // The 22 bytes that follow: valid bits (2), channel mask (4), format tag (2) and GUID tail
    // (14).
    Put16(b, 22);
    Put16(b, s.bits);
    // The channel mask: 3 is front left plus front right, 4 is front centre alone.
    Put32(b, s.channels == 2 ? 3 : 4);
    Put16(b, s.format);  // sub-format GUID: format tag, then the fixed tail
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + 14);
  }
  b.insert(b.end(), s.extraChunkBeforeData.begin(), s.extraChunkBeforeData.end());
  PutTag(b, "data");
  // A negative `declaredData` means the true size. Any other value is written as given, even 0,
  // which lets a test declare a size that disagrees with the bytes present. The parameter is 64
  // bits wide so that 0xFFFFFFFF stays distinct from the -1 default.
  Put32(b, declaredData >= 0 ? static_cast<uint32_t>(declaredData) : static_cast<uint32_t>(samples.size()));
  b.insert(b.end(), samples.begin(), samples.end());
  // The RIFF size leaves out the tag and the size field itself, hence the 8. It can only be filled
  // in here, once the optional parts are in place.
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  std::memcpy(&b[4], &riff, 4);
  return b;
}

// Takes the elements' memory as it lies, so the result matches the WAV byte order on a
// little-endian host only. T must be a plain number type.
template <class T> std::vector<uint8_t> Bytes(const std::vector<T>& v) {
  std::vector<uint8_t> b(v.size() * sizeof(T));
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// Keeps the low three bytes of each value, low byte first, so values must fit in 24 signed bits.
// The cast to unsigned makes the shift work on the two's complement pattern: -4194304 is FFC00000
// and is stored as 00 00 C0.
std::vector<uint8_t> Pcm24(const std::vector<int32_t>& v) {
  std::vector<uint8_t> b;
  for (int32_t x : v)
    for (int i = 0; i < 3; ++i) b.push_back((static_cast<uint32_t>(x) >> (8 * i)) & 0xFF);
  return b;
}

// Full scale up, silence, half scale down, in every layout: all must read back alike.
struct LayoutCase {
  const char* name;
  WavFormat format;
  std::vector<uint8_t> samples;
};

// 8-bit WAV samples are unsigned around 128, which is why that row holds 255, 128 and 64 where the
// others hold signed values.
TEST(WavDecoding, EverySampleLayoutReadsAsTheSameSixteenBitValues) {
  const std::vector<LayoutCase> cases = {
      {"pcm8", Format(1, 1, 8000, 8), {255, 128, 64}},
      {"pcm16", Format(1, 1, 8000, 16), Bytes(std::vector<int16_t>{32767, 0, -16384})},
      {"pcm24", Format(1, 1, 8000, 24), Pcm24({8388607, 0, -4194304})},
      {"pcm32", Format(1, 1, 8000, 32), Bytes(std::vector<int32_t>{2147483647, 0, -1073741824})},
      {"float32", Format(3, 1, 8000, 32), Bytes(std::vector<float>{1.0f, 0.0f, -0.5f})},
      {"float64", Format(3, 1, 8000, 64), Bytes(std::vector<double>{1.0, 0.0, -0.5})},
      {"extensible pcm16", Format(1, 1, 8000, 16, true), Bytes(std::vector<int16_t>{32767, 0, -16384})},
      {"extensible float32", Format(3, 1, 8000, 32, true), Bytes(std::vector<float>{1.0f, 0.0f, -0.5f})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = MakeWav(c.format, c.samples);
    DecodedSound out;
    std::string error;
    ASSERT_TRUE(engine::audio::DecodeWav(file.data(), file.size(), out, error)) << error;
    EXPECT_EQ(out.channels, 1);
    EXPECT_EQ(out.frequency, 8000);
    // Stops the test here on a wrong count, because the lines below index three samples.
    ASSERT_EQ(out.samples.size(), 3u);
    // The wide tolerance is for the 8-bit row: its highest value gives (255 - 128) * 256 = 32512,
    // which is 255 short of 32767. Silence and half scale have exact counterparts, so they get a
    // tolerance of 1.
    EXPECT_NEAR(out.samples[0], 32767, 256);
    EXPECT_NEAR(out.samples[1], 0, 1);
    EXPECT_NEAR(out.samples[2], -16384, 1);
  }
}

TEST(WavDecoding, StereoKeepsChannelOrderAndSkipsPaddedChunks) {
  WavFormat s = Format(1, 2, 22050, 16);
  // An odd-sized chunk is followed by one pad byte; missing it would misread everything after.
  s.extraChunkBeforeData = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  const auto file = MakeWav(s, Bytes(std::vector<int16_t>{100, -100, 200, -200}));
  DecodedSound out;
  std::string error;
  ASSERT_TRUE(engine::audio::DecodeWav(file.data(), file.size(), out, error)) << error;
  EXPECT_EQ(out.channels, 2);
  EXPECT_EQ(out.frequency, 22050);
  // Samples are interleaved left, right: the left channel is 100, 200 and the right one -100,
  // -200. Swapped channels or a start one sample off would show here.
  EXPECT_EQ(out.samples, (std::vector<int16_t>{100, -100, 200, -200}));
}

TEST(WavDecoding, DataSizeBeyondTheFileKeepsTheWholeFramesThatArePresent) {
  // Streaming writers that were cut off declare more (or ~0) bytes than they wrote.
  const auto samples = Bytes(std::vector<int16_t>{1, 2, 3});
  // A declared size of 0 is also expected to yield what follows the data header, so it does not
  // mean an empty sound as long as bytes are there.
  for (int64_t declared : {int64_t{1000}, int64_t{0xFFFFFFFF}, int64_t{0}}) {
    SCOPED_TRACE(declared);
    auto file = MakeWav(Format(1, 1, 8000, 16), samples, declared);
    // Added after MakeWav, so no size field counts it. Seven bytes now follow the data header, and
    // at 2 bytes a frame only three whole frames may come out.
    file.push_back(0x7F);  // half a frame torn off at the end
    DecodedSound out;
    std::string error;
    ASSERT_TRUE(engine::audio::DecodeWav(file.data(), file.size(), out, error)) << error;
    EXPECT_EQ(out.samples, (std::vector<int16_t>{1, 2, 3}));
  }
}

// The cuts follow the layout of a plain file: 12 bytes are the RIFF header, 20 reach the fmt body,
// 28 end halfway through it, and 36 end right after it, where the data chunk would begin.
TEST(WavDecoding, BrokenOrUnsupportedFilesAreRefusedWithAReason) {
  const auto good = MakeWav(Format(1, 1, 8000, 16), Bytes(std::vector<int16_t>{1, 2}));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"not riff", std::vector<uint8_t>(64, 'x')},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
      {"cut inside fmt", std::vector<uint8_t>(good.begin(), good.begin() + 28)},
      {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
      {"three channels", MakeWav(Format(1, 3, 8000, 16), Bytes(std::vector<int16_t>{1, 2, 3}))},
      {"adpcm", MakeWav(Format(2, 1, 8000, 4), std::vector<uint8_t>{0, 0, 0, 0})},
      {"12-bit pcm", MakeWav(Format(1, 1, 8000, 12), std::vector<uint8_t>{0, 0, 0, 0})},
      {"zero rate", MakeWav(Format(1, 1, 0, 16), Bytes(std::vector<int16_t>{1}))},
      {"no samples", MakeWav(Format(1, 1, 8000, 16), {})},
      {"huge chunk size", good},
  };
  // A chunk before data claiming 4 GB must not send the reader past the end.
  std::vector<uint8_t>& huge = cases.back().bytes;
  // Offset 36 puts the chunk between fmt and data. Its size reads as 0xFFFFFFF0; added to the
  // body's start at 44 in 32 bits, that would wrap round to 28, back inside the fmt chunk, rather
  // than land past the end.
  huge.insert(huge.begin() + 36, {'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0xFF});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedSound out;
    std::string error;
    EXPECT_FALSE(engine::audio::DecodeWav(c.bytes.data(), c.bytes.size(), out, error));
    // `error` is new for each case, so a text in it can only come from this call.
    EXPECT_FALSE(error.empty());
  }
}

// A file that cannot be opened gives an empty vector rather than a failure, so callers check the
// size or the decode result.
std::vector<uint8_t> ReadFixture(const char* name) {
  // Beside this file in the source tree; the build may name this file relative to itself (a shared
  // compiler cache does), so the tree is found from the assets the suite runs with.
  const char* assets = std::getenv("VARNOK_ASSETS");
  const auto path = (assets ? std::filesystem::path(assets).parent_path() / "tests" / "audio"
                            : std::filesystem::path(__FILE__).parent_path()) /
                    name;
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Root mean square of one channel, with full scale as 1. It starts at the channel's index and
// steps by the channel count: in {100, -100, 200, -200}, channel 1 picks -100 and -200. With no
// frames the result is 0 instead of a division by zero.
double Rms(const std::vector<int16_t>& s, int channels, int channel) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = channel; i < s.size(); i += channels, ++n) sum += (s[i] / 32768.0) * (s[i] / 32768.0);
  return n ? std::sqrt(sum / n) : 0;
}

TEST(OggDecoding, DecodesAStereoVorbisFileWithItsLengthAndChannels) {
  // Half a second at 22050 Hz: a 440 Hz tone at half scale on the left, silence on the right.
  const auto bytes = ReadFixture("tone_left_440.ogg");
  ASSERT_FALSE(bytes.empty());
  std::string error;
  auto clip = engine::AudioClip::Decode("tone", bytes.data(), bytes.size(), error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 22050);
  EXPECT_NEAR(clip->length(), 0.5, 0.01);
  // A sine's RMS is its peak divided by the square root of 2, so half scale gives about 0.354.
  EXPECT_NEAR(Rms(clip->data(), 2, 0), 0.5 / std::sqrt(2.0), 0.03);
  // Vorbis is lossy, so the silent channel is held to a small bound and not to exact zero.
  EXPECT_LT(Rms(clip->data(), 2, 1), 0.01);
}

TEST(OggDecoding, DamagedStreamsAreRefusedWithAReason) {
  const auto bytes = ReadFixture("tone_left_440.ogg");
  // Keeps the cut at 100 bytes and the loop up to index 199 inside the file.
  ASSERT_GT(bytes.size(), 200u);
  std::vector<uint8_t> garbledHeaders = bytes;
  // The first 30 bytes stay, so the file still begins with the Ogg page marker and has to be
  // refused for what comes after it. XOR with a value other than zero changes each byte it
  // touches.
  for (size_t i = 30; i < 200; ++i) garbledHeaders[i] ^= 0x5A;
  const std::vector<std::vector<uint8_t>> cases = {
      {'O', 'g', 'g', 'S'},
      std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100),
      garbledHeaders,
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    DecodedSound out;
    std::string error;
    EXPECT_FALSE(engine::audio::DecodeOgg(cases[i].data(), cases[i].size(), out, error));
    EXPECT_FALSE(error.empty());
  }
}

// ---- streamed clips: read from the file a piece at a time ------------------------------------

// Every frame of a stream, read in pieces of `piece` frames, twice over with a rewind between.
std::vector<int16_t> ReadAll(engine::audio::SampleStream& s, size_t piece) {
  // Read counts frames while the buffer counts samples, so sizes are multiplied by the channel
  // count. A short last piece adds only the frames it delivered, and a result of 0 ends the loop.
  // This makes one pass; callers rewind.
  std::vector<int16_t> all, buf(piece * s.channels());
  for (size_t got; (got = s.Read(buf.data(), piece)) > 0;)
    all.insert(all.end(), buf.begin(), buf.begin() + got * s.channels());
  return all;
}

// The process id keeps test processes running side by side apart. Within one process the same name
// is overwritten, and callers remove the file. The temporary stream closes at the end of its
// statement, so the bytes are on disk before the path is returned.
std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  const auto path =
      std::filesystem::temp_directory_path() / ("varnok-stream-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

TEST(SampleStream, ReadsInPiecesExactlyWhatDecodingWholeGivesAndStartsAgainOnRewind) {
  std::vector<int16_t> ramp(30001);
  // Steps of 37 that wrap round the 16-bit range: -32768, -32731 and so on up to 32759 at i =
  // 1771, then -32740. Neighbouring samples differ, so a lost, repeated or shifted frame shows in
  // the comparison.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>((i * 37) % 65536 - 32768);
  std::vector<float> floats(20000);
  for (size_t i = 0; i < floats.size(); ++i) floats[i] = std::sin(static_cast<float>(i) * 0.01f) * 0.7f;
  WavFormat padded = Format(1, 2, 22050, 16);
  padded.extraChunkBeforeData = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  const std::vector<LayoutCase> cases = {
      {"pcm16 mono", Format(1, 1, 44100, 16), Bytes(ramp)},
      {"pcm16 stereo after a padded chunk", padded, Bytes(std::vector<int16_t>(ramp.begin(), ramp.end() - 1))},
      {"float32 mono", Format(3, 1, 8000, 32), Bytes(floats)},
      {"pcm24 mono", Format(1, 1, 8000, 24), Pcm24({8388607, 0, -4194304, 12345, -1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = MakeWav(c.format, c.samples);
    DecodedSound whole;
    std::string error;
    ASSERT_TRUE(engine::audio::DecodeWav(file.data(), file.size(), whole, error)) << error;
    const std::string path = WriteTemp("case.wav", file);
    auto stream = engine::audio::OpenSampleStream(path, error);
    ASSERT_NE(stream, nullptr) << error;
    EXPECT_EQ(stream->channels(), whole.channels);
    EXPECT_EQ(stream->frequency(), whole.frequency);
    EXPECT_EQ(stream->frames() * whole.channels, whole.samples.size());
    // 4093 divides none of the frame counts above, so each case also ends on a short piece: the
    // 30001 mono frames are seven full pieces and 1350 more.
    EXPECT_EQ(ReadAll(*stream, 4093), whole.samples);
    EXPECT_EQ(stream->Read(whole.samples.data(), 10), 0u) << "nothing after the end";
    ASSERT_TRUE(stream->Rewind());
    // One frame at a time is the smallest read, so any state lost between calls would show.
    EXPECT_EQ(ReadAll(*stream, 1), whole.samples) << "a rewound stream reads the same again";
    std::filesystem::remove(path);
  }
}

TEST(SampleStream, OggStreamsTheSameSamplesAsItsWholeDecode) {
  const auto bytes = ReadFixture("tone_left_440.ogg");
  DecodedSound whole;
  std::string error;
  ASSERT_TRUE(engine::audio::DecodeOgg(bytes.data(), bytes.size(), whole, error)) << error;
  const std::string path = WriteTemp("tone.ogg", bytes);
  auto stream = engine::audio::OpenSampleStream(path, error);
  ASSERT_NE(stream, nullptr) << error;
  EXPECT_EQ(stream->channels(), 2);
  EXPECT_EQ(stream->frames() * 2, whole.samples.size());
  EXPECT_EQ(ReadAll(*stream, 1000), whole.samples);
  ASSERT_TRUE(stream->Rewind());
  // Another piece size moves the places where reads split the decoded audio, and the samples must
  // not depend on them.
  EXPECT_EQ(ReadAll(*stream, 777), whole.samples);
  std::filesystem::remove(path);
}

TEST(SampleStream, FilesThatAreNotSoundsAreRefusedWithAReason) {
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"ogg header only", {'O', 'g', 'g', 'S', 0, 0}},
      {"wav without samples", MakeWav(Format(1, 1, 8000, 16), {})},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    // The name has no extension, so nothing in it tells which format to expect.
    const std::string path = WriteTemp("bad", bytes);
    std::string error;
    EXPECT_EQ(engine::audio::OpenSampleStream(path, error), nullptr);
    EXPECT_FALSE(error.empty());
    std::filesystem::remove(path);
  }
  // A path that does not exist must fail the same way as bad contents: a null stream and a reason.
  std::string error;
  EXPECT_EQ(engine::audio::OpenSampleStream("/nonexistent/varnok/clip.wav", error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(AudioClipLoad, MusicStaysOnDiskAndShortClipsAreDecodedWhole) {
  engine::AudioClip::ResetStatics();
  auto music = engine::AudioClip::Load("audio/music_1.wav");
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->streamed());
  EXPECT_TRUE(music->data().empty()) << "a long clip is not decoded up front";
  EXPECT_GT(music->length(), 20.0) << "its length comes from the file's header";
  auto click = engine::AudioClip::Load("audio/click.wav");
  ASSERT_NE(click, nullptr);
  EXPECT_FALSE(click->streamed());
  // A clip decoded whole holds as many values as samples() reports, whereas a streamed one has a
  // length but an empty data().
  EXPECT_EQ(click->data().size(), click->samples());
}

// The browser's package carries the music as Ogg Vorbis where the desktop has WAV, so the music
// player names its tracks without an extension: each must still be found, and streamed, here.
TEST(AudioClipLoad, TheMusicPlayersTracksAreFoundWithoutAnExtension) {
  engine::AudioClip::ResetStatics();
  std::string text, error;
  ASSERT_TRUE(engine::Assets::ReadText("prefabs/RandomMusicPlayer.json", text, &error)) << error;
  // Counts the tracks checked, since loops over an empty or renamed component would otherwise pass
  // without testing anything.
  size_t tracks = 0;
  const engine::Json prefab = engine::Json::parse(text);
  for (const auto& component : prefab.at("components")) {
    if (component.at("type").get<std::string>() != "RandomMusicPlayer") continue;
    for (const char* list : {"StartTracks", "MusicTracks"}) {
      // at() throws when a list is missing from the component, so a renamed list fails the test
      // instead of being passed over.
      for (const auto& name : component.at(list)) {
        SCOPED_TRACE(name.get<std::string>());
        EXPECT_FALSE(std::filesystem::path(name.get<std::string>()).has_extension());
        auto clip = engine::AudioClip::Load(name.get<std::string>());
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->streamed());
        ++tracks;
      }
    }
  }
  EXPECT_GT(tracks, 0u) << "the prefab names no tracks";
}

TEST(AudioClipLoad, ANameWithoutExtensionFindsAnOggWhereThereIsNoWav) {
  // The asset root is shared by the whole process, so it is kept here and put back after the load.
  const std::string previousRoot = engine::Assets::Root();
  const auto root = std::filesystem::temp_directory_path() / ("varnok-ogg-root-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "audio");
  const auto bytes = ReadFixture("tone_left_440.ogg");
  std::ofstream(root / "audio" / "web_only_tune.ogg", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  engine::Assets::SetRoot(root.string());
  engine::AudioClip::ResetStatics();
  auto clip = engine::AudioClip::Load("audio/web_only_tune");
  // Root, static state and folder are restored before the first assertion: a failing ASSERT
  // returns at once and would leave later tests pointing at the temporary root.
  engine::Assets::SetRoot(previousRoot);
  engine::AudioClip::ResetStatics();
  std::filesystem::remove_all(root);
  ASSERT_NE(clip, nullptr);
  // The file is already deleted here, so only the clip's format is looked at and no samples are
  // read.
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 22050);
}

}  // namespace
