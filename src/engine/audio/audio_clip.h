#pragma once
// A sound: 16-bit samples, one or two channels, loaded by name from the assets (WAV or OGG) and
// shared by every source that plays it. Short clips are decoded whole; long ones (music) stay on
// disk and are read in pieces while they play.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/reflection.h"

namespace engine {

namespace audio {
class SampleStream;
}

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
 public:
  AudioClip(std::string name, int channels, int frequency, std::vector<int16_t> interleaved);
  // A clip whose samples stay in the file at `path`, `frames` sample frames long.
  AudioClip(std::string name, int channels, int frequency, size_t frames, std::string path);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  // Sample frames per channel.
  size_t samples() const { return streamed() ? frames_ : channels_ ? data_.size() / channels_ : 0; }
  double length() const { return frequency_ ? static_cast<double>(samples()) / frequency_ : 0; }
  // The decoded samples; empty for a streamed clip.
  const std::vector<int16_t>& data() const { return data_; }
  bool streamed() const { return !path_.empty(); }
  // A fresh reader over a streamed clip's file, from its beginning; nullptr with a log line when
  // the file can no longer be read (or the clip is not streamed).
  std::unique_ptr<audio::SampleStream> OpenStream() const;
  // Clip files at least this large are streamed rather than decoded whole.
  static constexpr size_t kStreamBytes = 1 << 20;
  // Clip files larger than this are refused: no sound of the game comes near it.
  static constexpr size_t kMaxFileBytes = size_t{512} << 20;

  // By asset name ("audio/horn_1.wav"; a name without extension also tries .wav and .ogg).
  // Loaded once and cached; nullptr with a log line when missing or undecodable.
  static AudioClipPtr Load(std::string_view name);
  // A clip made in code, registered under `name` so scene copies and lookups find it too.
  static AudioClipPtr Create(std::string name, int channels, int frequency, std::vector<int16_t> interleaved);
  // Decodes WAV or OGG bytes (told apart by their header); nullptr and `error` when they are not
  // a sound this engine can play.
  static AudioClipPtr Decode(std::string name, const uint8_t* bytes, size_t size, std::string& error);
  // Drops the cache (tests); clips still held by sources stay valid.
  static void ResetStatics();

 private:
  std::string name_;
  int channels_;
  int frequency_;
  std::vector<int16_t> data_;
  size_t frames_ = 0;
  std::string path_;
};

// Clip fields in scene files hold the clip's asset name; null or "" is no clip.
template <> struct FieldCodec<AudioClipPtr> {
  static constexpr FieldKind kind = FieldKind::String;
  static Json Get(const AudioClipPtr& c) { return c ? Json(c->name()) : Json(nullptr); }
  static SetError Set(AudioClipPtr& c, const Json& j, const RefResolver*);
};

}  // namespace engine
