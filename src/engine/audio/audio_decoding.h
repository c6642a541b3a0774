#pragma once
// Decoders from file bytes to interleaved 16-bit samples. Input is untrusted: every size read
// from a header is checked against what is really there.
#include <cstddef>
#include <cstdint>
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

}  // namespace engine::audio
