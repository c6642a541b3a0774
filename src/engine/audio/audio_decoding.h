#pragma once
// Decoders from file bytes to interleaved 16-bit samples. Input is untrusted: every size read
// from a header is checked against what is really there.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio {

struct DecodedSound {
  int channels = 0;
  int frequency = 0;
  std::vector<int16_t> samples;  // interleaved
};

// False and `error` when the bytes are not a playable sound.
bool DecodeWav(const uint8_t* bytes, size_t size, DecodedSound& out, std::string& error);
bool DecodeOgg(const uint8_t* bytes, size_t size, DecodedSound& out, std::string& error);

// Samples read from a sound file a piece at a time, so a long clip never sits in memory whole.
class SampleStream {
 public:
  virtual ~SampleStream() = default;
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  size_t frames() const { return frames_; }  // sample frames per channel in the whole sound
  // Up to `frames` interleaved frames into `out`; fewer at the end of the sound, 0 after it (or
  // when the file can no longer be read).
  virtual size_t Read(int16_t* out, size_t frames) = 0;
  // Back to the first frame; false when the file can no longer be read.
  virtual bool Rewind() = 0;

 protected:
  int channels_ = 0;
  int frequency_ = 0;
  size_t frames_ = 0;
};

// Opens a WAV or OGG file for reading piece by piece; nullptr and `error` when it is not a
// playable sound.
std::unique_ptr<SampleStream> OpenSampleStream(const std::string& path, std::string& error);

}  // namespace engine::audio
