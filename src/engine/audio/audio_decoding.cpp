#include "engine/audio/audio_decoding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

// stb_vorbis is a single-file library: this translation unit holds its implementation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_vorbis.h>
#pragma GCC diagnostic pop
#undef L
#undef C
#undef R

namespace engine::audio {
namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

int16_t FromFloat(double v) {
  if (!(v == v)) return 0;  // NaN
  return static_cast<int16_t>(std::lrint(std::clamp(v, -1.0, 1.0) * 32767.0));
}

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

}  // namespace

bool DecodeWav(const uint8_t* bytes, size_t size, DecodedSound& out, std::string& error) {
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  bool haveFormat = false;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* id = bytes + pos;
    // Writers that stream (or were stopped early) leave sizes of 0 or ~0: take what is there.
    const size_t declared = U32(bytes + pos + 4);
    const size_t body = pos + 8;
    const size_t avail = std::min(declared, size - body);
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (avail < 16) { error = "format chunk too short"; return false; }
      format = U16(bytes + body);
      channels = U16(bytes + body + 2);
      rate = U32(bytes + body + 4);
      bits = U16(bytes + body + 14);
      if (format == kExtensible) {
        if (avail < 40) { error = "extensible format chunk too short"; return false; }
        format = U16(bytes + body + 24);  // first two bytes of the sub-format GUID
      }
      haveFormat = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      data = bytes + body;
      dataSize = (declared == 0 || declared == 0xFFFFFFFFu) ? size - body : avail;
      if (haveFormat) break;
    }
    if (declared > size - body) break;
    pos = body + declared + (declared & 1);
  }
  if (!haveFormat) { error = "no format chunk"; return false; }
  if (!data) { error = "no data chunk"; return false; }
  if (channels != 1 && channels != 2) { error = "only mono and stereo are supported, got " + std::to_string(channels) + " channels"; return false; }
  if (rate < 1000 || rate > 384000) { error = "implausible sample rate " + std::to_string(rate); return false; }
  const bool pcmOk = format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool floatOk = format == kFloat && (bits == 32 || bits == 64);
  if (!pcmOk && !floatOk) {
    error = "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits";
    return false;
  }
  const size_t bytesPerSample = bits / 8;
  const size_t frameBytes = bytesPerSample * channels;
  const size_t frames = dataSize / frameBytes;  // a torn last frame is dropped
  if (frames == 0) { error = "no samples"; return false; }
  out.channels = channels;
  out.frequency = static_cast<int>(rate);
  out.samples.resize(frames * channels);
  for (size_t i = 0; i < frames * channels; ++i) {
    const uint8_t* p = data + i * bytesPerSample;
    int16_t v = 0;
    if (format == kFloat) {
      if (bits == 32) {
        float f;
        std::memcpy(&f, p, 4);
        v = FromFloat(f);
      } else {
        double d;
        std::memcpy(&d, p, 8);
        v = FromFloat(d);
      }
    } else {
      switch (bits) {
        case 8: v = static_cast<int16_t>((static_cast<int>(p[0]) - 128) << 8); break;
        case 16: v = static_cast<int16_t>(U16(p)); break;
        case 24: v = static_cast<int16_t>(U16(p + 1)); break;
        case 32: v = static_cast<int16_t>(U16(p + 2)); break;
      }
    }
    out.samples[i] = v;
  }
  return true;
}

bool DecodeOgg(const uint8_t* bytes, size_t size, DecodedSound& out, std::string& error) {
  if (size < 4 || std::memcmp(bytes, "OggS", 4) != 0) { error = "not an Ogg file"; return false; }
  if (size > static_cast<size_t>(INT_MAX)) { error = "file too large"; return false; }
  int channels = 0, rate = 0;
  short* decoded = nullptr;
  const int frames = stb_vorbis_decode_memory(bytes, static_cast<int>(size), &channels, &rate, &decoded);
  if (frames < 0 || !decoded) { error = "not a decodable Ogg Vorbis stream"; std::free(decoded); return false; }
  struct Free { void operator()(short* p) const { std::free(p); } };
  std::unique_ptr<short, Free> hold(decoded);
  if (channels != 1 && channels != 2) { error = "only mono and stereo are supported, got " + std::to_string(channels) + " channels"; return false; }
  if (frames == 0) { error = "no samples"; return false; }
  out.channels = channels;
  out.frequency = rate;
  out.samples.assign(decoded, decoded + static_cast<size_t>(frames) * channels);
  return true;
}

}  // namespace engine::audio
