/*
 * Turns asset names into shared, immutable sounds, and remembers the outcome in one cache keyed by
 * the requested name. Load checks the name, finds the file and picks by size: small files go
 * through Decode, large ones are only probed and keep a path that OpenStream reopens for playback.
 * Create puts clips made in code into the same cache, so a later Load finds them without touching
 * the disk. Scene fields reach Load through the FieldCodec setter.
 */
#include "engine/audio/audio_clip.h"

#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "engine/audio/audio_decoding.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Failed names stay in the cache as null, so a scene asking every frame logs once, not forever.
std::unordered_map<std::string, AudioClipPtr>& Cache() {
  static std::unordered_map<std::string, AudioClipPtr> cache;
  return cache;
}

}  // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<int16_t> interleaved)
    : name_(std::move(name)), channels_(channels), frequency_(frequency), data_(std::move(interleaved)) {}

// A non-empty path is what makes streamed() true; data_ stays empty, so samples() answers from
// frames_.
AudioClip::AudioClip(std::string name, int channels, int frequency, size_t frames, std::string path)
    : name_(std::move(name)), channels_(channels), frequency_(frequency), frames_(frames), path_(std::move(path)) {}

std::unique_ptr<audio::SampleStream> AudioClip::OpenStream() const {
  if (!streamed()) return nullptr;
  std::string error;
  auto stream = audio::OpenSampleStream(path_, error);
  if (!stream) Log::Write("audio: clip " + name_ + " can no longer be read: " + error);
  return stream;
}

AudioClipPtr AudioClip::Create(std::string name, int channels, int frequency, std::vector<int16_t> interleaved) {
  if ((channels != 1 && channels != 2) || frequency <= 0) {
    Log::Write("audio: clip " + name + " needs one or two channels and a positive rate");
    return nullptr;
  }
  // The name is copied here because the next line still needs it as the key. That assignment
  // replaces an earlier entry, even a cached failure.
  auto clip = std::make_shared<const AudioClip>(name, channels, frequency, std::move(interleaved));
  Cache()[std::move(name)] = clip;
  return clip;
}

// Leaves the cache alone; Load stores the result. Whatever lacks the Ogg signature goes to the WAV
// parser.
AudioClipPtr AudioClip::Decode(std::string name, const uint8_t* bytes, size_t size, std::string& error) {
  audio::DecodedSound sound;
  const bool ogg = size >= 4 && std::memcmp(bytes, "OggS", 4) == 0;
  const bool ok = ogg ? audio::DecodeOgg(bytes, size, sound, error) : audio::DecodeWav(bytes, size, sound, error);
  if (!ok) return nullptr;
  return std::make_shared<const AudioClip>(std::move(name), sound.channels, sound.frequency, std::move(sound.samples));
}

AudioClipPtr AudioClip::Load(std::string_view name) {
  const std::string key(name);
  if (auto it = Cache().find(key); it != Cache().end()) return it->second;
  AudioClipPtr clip;
  // Names come from scene files; like every other asset they stay inside the asset folders.
  if (!Assets::IsAssetName(key) || fs::path(key).is_absolute()) {
    Log::Write("audio: clip name \"" + Assets::PrintableName(key) + "\" is not an asset name");
  } else {
    std::vector<std::string> candidates{key};
    // "audio/horn" tries audio/horn.wav, then audio/horn.ogg. The first that exists is taken, even
    // if it then fails to decode.
    if (!fs::path(key).has_extension()) candidates = {key + ".wav", key + ".ogg"};
    std::string found;
    uintmax_t size = 0;
    for (const auto& c : candidates) {
      const std::string path = Assets::Path(c);
      std::error_code ec;  // an unreadable folder or an overlong name is "not found", not an exception in a frame
      // Whatever is there is taken as the clip: what is no plain file is refused below, saying why.
      if (fs::exists(fs::status(path, ec))) {
        found = path;
        size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
        // file_size reports failure as the largest value, which would otherwise be logged as too
        // large.
        if (ec) size = 0;
        break;
      }
    }
    std::string bytes;
    std::string error;
    if (found.empty()) {
      Log::Write("audio: no clip named \"" + key + "\" in the assets");
    } else if (size > kMaxFileBytes) {
      Log::Write("audio: clip " + found + " is too large (" + std::to_string(size) + " bytes)");
    } else if (size >= kStreamBytes) {
      // Files of 1048576 bytes and up land here. This stream only checks the file and supplies its
      // format and length; it closes when the branch ends.
      if (auto stream = audio::OpenSampleStream(found, error))
        clip = std::make_shared<const AudioClip>(key, stream->channels(), stream->frequency(), stream->frames(), found);
      else Log::Write("audio: clip " + found + " is not playable: " + error);
    } else if (!Assets::ReadFile(found, kStreamBytes, bytes, &error)) {
      Log::Write("audio: cannot read clip: " + error);
    } else if (!(clip = Decode(key, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error))) {
      Log::Write("audio: clip " + found + " is not playable: " + error);
    }
  }
  // Keyed by the name asked for, not the file found, so "audio/horn" and "audio/horn.wav" get
  // separate entries.
  Cache()[key] = clip;
  return clip;
}

void AudioClip::ResetStatics() { Cache().clear(); }

// On an error c keeps its former clip, since it is assigned only after Load succeeds.
SetError FieldCodec<AudioClipPtr>::Set(AudioClipPtr& c, const Json& j, const RefResolver*) {
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    c = nullptr;
    return {};
  }
  if (!j.is_string()) return "expected the name of an audio clip, got " + j.dump();
  AudioClipPtr clip = AudioClip::Load(j.get<std::string>());
  if (!clip) return "no playable audio clip named " + j.dump();
  c = std::move(clip);
  return {};
}

}  // namespace engine
