/*
 * Turns WAV and Ogg Vorbis data into interleaved 16-bit samples, either all at once from memory or
 * piece by piece from an open file. Both WAV routes share ParseWav, which finds and checks the
 * sample layout, and ConvertSamples, which brings each supported format to 16 bits; both Ogg
 * routes rely on stb_vorbis. OpenSampleStream reads the head of a file, chooses the format by its
 * signature and hands the open file to a WavStream or OggStream, which owns it from then on.
 * Failures return false or null with a reason in the error string.
 */
#include "engine/audio/audio_decoding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/scene.h"

// stb_vorbis is a single-file library: this translation unit holds its implementation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wsign-compare"
#ifndef __clang__  // GCC's own; the browser build's clang knows it not
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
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

// Assembled byte by byte, so the result is little-endian on any host and the pointer needs no
// alignment.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// NaN has to go first, as clamp lets it through and lrint has no defined result for it. 1.0 gives
// 32767, -1.0 gives -32767, and 2.0 is clamped to 32767.
int16_t FromFloat(double v) {
  if (!(v == v)) return 0;  // NaN
  return static_cast<int16_t>(std::lrint(std::clamp(v, -1.0, 1.0) * 32767.0));
}

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

}  // namespace

namespace {

// Where a WAV file's samples are and how they are written.
struct WavLayout {
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  size_t dataOffset = 0;  // from the start of the file
  size_t dataSize = 0;
  // Bytes of one sample for every channel: 16-bit stereo gives 2 * 2 = 4. It is zero until
  // ParseWav has filled in a checked format, so don't divide by it earlier.
  size_t frameBytes() const { return static_cast<size_t>(bits / 8) * channels; }
};

// Walks the chunks of a WAV file. `bytes` holds the first `have` bytes of a file of `fileSize`
// bytes: enough to read the headers, while the samples may stay on disk.
bool ParseWav(const uint8_t* bytes, size_t have, size_t fileSize, WavLayout& out, std::string& error) {
  // The walk below needs have <= fileSize; otherwise fileSize - body could wrap around.
  if (have < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  bool haveFormat = false, haveData = false;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  size_t pos = 12;
  while (pos + 8 <= have) {
    const uint8_t* id = bytes + pos;
    // Writers that stream (or were stopped early) leave sizes of 0 or ~0: take what is there.
    const size_t declared = U32(bytes + pos + 4);
    const size_t body = pos + 8;
    const size_t avail = std::min(declared, fileSize - body);
    if (std::memcmp(id, "fmt ", 4) == 0) {
      // The format fields are read from memory, so they are limited by the bytes in hand as well
      // as by the chunk and the file.
      const size_t inHand = std::min(avail, have - body);
      if (inHand < 16) {
        error = "format chunk too short";
        return false;
      }
      format = U16(bytes + body);
      channels = U16(bytes + body + 2);
      rate = U32(bytes + body + 4);
      bits = U16(bytes + body + 14);
      if (format == kExtensible) {
        if (inHand < 40) {
          error = "extensible format chunk too short";
          return false;
        }
        // The extensible tag only says that the real format is stored further on; from here the
        // chunk is judged by that one.
        format = U16(bytes + body + 24);  // first two bytes of the sub-format GUID
      }
      haveFormat = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      out.dataOffset = body;
      // In a 1000-byte file whose samples start at 44, a declared size of 0 or 0xFFFFFFFF gives
      // 956 bytes. Other sizes are cut to what the file holds.
      out.dataSize = (declared == 0 || declared == 0xFFFFFFFFu) ? fileSize - body : avail;
      haveData = true;
      // Stops before the samples are skipped. If the format chunk hasn't come yet, the walk goes
      // on to look for it.
      if (haveFormat) break;
    }
    // The chunk claims to run past the end of the file, so no further chunk can follow it.
    if (declared > fileSize - body) break;
    // Chunks are padded to an even length: a body at 20 with 5 bytes puts the next header at 26.
    pos = body + declared + (declared & 1);
  }
  if (!haveFormat) {
    error = "no format chunk";
    return false;
  }
  if (!haveData) {
    error = "no data chunk";
    return false;
  }
  if (channels != 1 && channels != 2) {
    error = "only mono and stereo are supported, got " + std::to_string(channels) + " channels";
    return false;
  }
  if (rate < 1000 || rate > 384000) {
    error = "implausible sample rate " + std::to_string(rate);
    return false;
  }
  // Together with the channel check, this guarantees that frameBytes() isn't zero in the division
  // below and in the callers.
  const bool pcmOk = format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool floatOk = format == kFloat && (bits == 32 || bits == 64);
  if (!pcmOk && !floatOk) {
    error = "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits";
    return false;
  }
  out.format = format;
  out.channels = channels;
  out.bits = bits;
  out.rate = rate;
  // Whole frames only: 10 bytes of 16-bit stereo make 10 / 4 = 2 frames, and the last 2 bytes are
  // ignored.
  if (out.dataSize / out.frameBytes() == 0) {
    error = "no samples";
    return false;
  }  // a torn last frame is dropped
  return true;
}

// `count` samples as the layout writes them, to 16 bits.
void ConvertSamples(const WavLayout& l, const uint8_t* data, size_t count, int16_t* out) {
  const size_t bytesPerSample = l.bits / 8;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = data + i * bytesPerSample;
    int16_t v = 0;
    if (l.format == kFloat) {
      if (l.bits == 32) {
        float f;
        // Copied rather than cast, since p may not be aligned for a float.
        std::memcpy(&f, p, 4);
        v = FromFloat(f);
      } else {
        double d;
        std::memcpy(&d, p, 8);
        v = FromFloat(d);
      }
    } else {
      switch (l.bits) {
        // 8-bit samples are unsigned around 128: 128 becomes 0 and 255 becomes 127 * 256 = 32512.
        case 8: v = static_cast<int16_t>((static_cast<int>(p[0]) - 128) << 8); break;
        case 16: v = static_cast<int16_t>(U16(p)); break;
        // The wider integer formats keep their top two bytes without rounding: 24-bit bytes 56 34
        // 12 (hex) give 0x1234.
        case 24: v = static_cast<int16_t>(U16(p + 1)); break;
        case 32: v = static_cast<int16_t>(U16(p + 2)); break;
      }
    }
    out[i] = v;
  }
}

}  // namespace

bool DecodeWav(const uint8_t* bytes, size_t size, DecodedSound& out, std::string& error) {
  WavLayout l;
  // The whole file is in memory, so the bytes in hand and the file size are the same. out is
  // untouched when parsing fails.
  if (!ParseWav(bytes, size, size, l, error)) return false;
  const size_t frames = l.dataSize / l.frameBytes();
  out.channels = l.channels;
  out.frequency = static_cast<int>(l.rate);
  out.samples.resize(frames * l.channels);
  ConvertSamples(l, bytes + l.dataOffset, out.samples.size(), out.samples.data());
  return true;
}

bool DecodeOgg(const uint8_t* bytes, size_t size, DecodedSound& out, std::string& error) {
  if (size < 4 || std::memcmp(bytes, "OggS", 4) != 0) {
    error = "not an Ogg file";
    return false;
  }
  // The decoder takes its length as an int, so a larger size can't be passed on.
  if (size > static_cast<size_t>(INT_MAX)) {
    error = "file too large";
    return false;
  }
  int channels = 0, rate = 0;
  short* decoded = nullptr;
  // The count is per channel, negative on failure. The buffer comes from malloc and is ours to
  // free.
  const int frames = stb_vorbis_decode_memory(bytes, static_cast<int>(size), &channels, &rate, &decoded);
  if (frames < 0 || !decoded) {
    error = "not a decodable Ogg Vorbis stream";
    std::free(decoded);
    return false;
  }
  struct Free {
    void operator()(short* p) const { std::free(p); }
  };
  // Frees the decoder's buffer on each return below, after the samples have been copied out.
  std::unique_ptr<short, Free> hold(decoded);
  if (channels != 1 && channels != 2) {
    error = "only mono and stereo are supported, got " + std::to_string(channels) + " channels";
    return false;
  }
  if (frames == 0) {
    error = "no samples";
    return false;
  }
  out.channels = channels;
  out.frequency = rate;
  out.samples.assign(decoded, decoded + static_cast<size_t>(frames) * channels);
  return true;
}

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Expects a layout that ParseWav accepted. next_ counts frames already delivered and never passes
// frames_, so the subtraction in Read can't wrap.
class WavStream final : public SampleStream {
 public:
  WavStream(File file, const WavLayout& layout) : file_(std::move(file)), layout_(layout) {
    channels_ = layout.channels;
    frequency_ = static_cast<int>(layout.rate);
    frames_ = layout.dataSize / layout.frameBytes();
    // The file arrives positioned wherever the header checks left it; this moves it to the first
    // sample.
    Rewind();
  }
  size_t Read(int16_t* out, size_t frames) override {
    frames = std::min(frames, frames_ - next_);
    if (frames == 0 || !file_) return 0;
    bytes_.resize(frames * layout_.frameBytes());
    // Reading single bytes lets a short read be counted; the division then drops a partly read
    // frame.
    const size_t got = std::fread(bytes_.data(), 1, bytes_.size(), file_.get()) / layout_.frameBytes();
    ConvertSamples(layout_, bytes_.data(), got * layout_.channels, out);
    next_ += got;
    if (got < frames) next_ = frames_;  // the file shrank under us: the sound ends here
    return got;
  }
  bool Rewind() override {
    next_ = 0;
    return file_ && std::fseek(file_.get(), static_cast<long>(layout_.dataOffset), SEEK_SET) == 0;
  }

 private:
  File file_;
  WavLayout layout_;
  size_t next_ = 0;
  std::vector<uint8_t> bytes_;
};

// Owns the decoder and closes it on destruction.
class OggStream final : public SampleStream {
 public:
  explicit OggStream(stb_vorbis* v) : v_(v) {
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    channels_ = info.channels;
    frequency_ = static_cast<int>(info.sample_rate);
    frames_ = stb_vorbis_stream_length_in_samples(v);
  }
  ~OggStream() override { stb_vorbis_close(v_); }
  size_t Read(int16_t* out, size_t frames) override {
    size_t done = 0;
    while (done < frames) {
      // Pieces of at most 65536 frames keep the int argument small: 131072 shorts for stereo,
      // however much the caller asks for.
      const size_t want = std::min<size_t>(frames - done, 1 << 16);
      // The length passed in counts shorts over all channels, but the result counts frames, hence
      // done * channels_ for the offset.
      const int got = stb_vorbis_get_samples_short_interleaved(v_, channels_, out + done * channels_,
                                                               static_cast<int>(want * channels_));
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }
  bool Rewind() override { return stb_vorbis_seek_start(v_) != 0; }

 private:
  stb_vorbis* v_;
};

}  // namespace

std::unique_ptr<SampleStream> OpenSampleStream(const std::string& path, std::string& error) {
  File file(Assets::OpenFile(path, AudioClip::kMaxFileBytes, error));
  if (!file) return nullptr;
  uint8_t head[4096];
  // Only these bytes reach ParseWav, so a WAV's format and data headers must lie within the first
  // 4096; the samples may lie beyond.
  const size_t have = std::fread(head, 1, sizeof head, file.get());
  if (have >= 4 && std::memcmp(head, "OggS", 4) == 0) {
    // The decoder takes the stream that was checked, not the name again.
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) {
      error = "cannot read " + path;
      return nullptr;
    }
    int err = 0;
    // release() gives up our ownership; the 1 tells the decoder to close the file when it is
    // closed itself.
    stb_vorbis* v = stb_vorbis_open_file(file.release(), 1, &err, nullptr);
    if (!v) {
      error = "not a decodable Ogg Vorbis stream";
      return nullptr;
    }
    // From here the stream owns the decoder, so the refusals below close both it and the file.
    auto stream = std::make_unique<OggStream>(v);
    if (stream->channels() != 1 && stream->channels() != 2) {
      error = "only mono and stereo are supported, got " + std::to_string(stream->channels()) + " channels";
      return nullptr;
    }
    if (stream->frames() == 0) {
      error = "no samples";
      return nullptr;
    }
    return stream;
  }
  if (std::fseek(file.get(), 0, SEEK_END) != 0) {
    error = "cannot read " + path;
    return nullptr;
  }
  // ParseWav needs the full length to bound the data chunk, as only the head is in memory.
  const long size = std::ftell(file.get());
  if (size < 0) {
    error = "cannot read " + path;
    return nullptr;
  }
  WavLayout layout;
  if (!ParseWav(head, have, static_cast<size_t>(size), layout, error)) return nullptr;
  return std::make_unique<WavStream>(std::move(file), layout);
}

}  // namespace engine::audio
