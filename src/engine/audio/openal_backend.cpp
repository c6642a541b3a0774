// Sound through OpenAL Soft. One AL source per voice, one AL buffer per clip, made on first play
// and kept while the clip lives.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"

namespace engine::audio {
namespace {

// Our world is left-handed (x right, y up, z forward); OpenAL's is right-handed. Mirroring z
// keeps a sound on the listener's right heard on the right.
void ToAl(const Vec3& v, ALfloat out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

class OpenAlBackend final : public Backend {
 public:
  OpenAlBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  }
  ~OpenAlBackend() override {
    for (auto& [source, clip] : playing_) {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
    }
    for (ALuint s : sources_) alDeleteSources(1, &s);
    for (auto& [key, b] : buffers_) alDeleteBuffers(1, &b.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  const char* name() const override { return "openal"; }

  VoiceId Open() override {
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR || s == 0) {
      if (!warnedVoices_) Log::Write("audio: the device has no voices left; further sounds are dropped");
      warnedVoices_ = true;
      return kNoVoice;
    }
    sources_.insert(s);
    return s;
  }

  void Close(VoiceId id) override {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    ALuint s = id;
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    alDeleteSources(1, &s);
    sources_.erase(it);
    playing_.erase(id);
  }

  void Play(VoiceId id, const AudioClipPtr& clip, const VoiceParams& params) override {
    if (!Known(id)) return;
    alSourceStop(id);
    alSourcei(id, AL_BUFFER, 0);
    playing_.erase(id);
    if (!clip) return;
    const ALuint buffer = BufferFor(clip);
    if (!buffer) return;
    alSourcei(id, AL_BUFFER, static_cast<ALint>(buffer));
    playing_[id] = clip;  // keeps the clip, and so its buffer, alive while the source holds it
    Update(id, params);
    alSourcePlay(id);
  }

  void Pause(VoiceId id) override {
    if (State(id) == VoiceState::Playing) alSourcePause(id);
  }
  void Resume(VoiceId id) override {
    if (State(id) == VoiceState::Paused) alSourcePlay(id);
  }
  void Stop(VoiceId id) override {
    if (Known(id)) alSourceStop(id);
  }

  void Update(VoiceId id, const VoiceParams& p) override {
    if (!Known(id)) return;
    alSourcef(id, AL_GAIN, std::max(0.0f, p.gain));
    alSourcef(id, AL_PITCH, std::clamp(p.pitch, kMinPitch, kMaxPitch));
    alSourcei(id, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    alSourcei(id, AL_SOURCE_RELATIVE, p.spatial ? AL_FALSE : AL_TRUE);
    ALfloat pos[3] = {0, 0, 0};
    if (p.spatial) ToAl(p.position, pos);
    alSourcefv(id, AL_POSITION, pos);
    alSourcef(id, AL_REFERENCE_DISTANCE, std::max(0.01f, p.minDistance));
    alSourcef(id, AL_MAX_DISTANCE, std::max(std::max(0.01f, p.minDistance), p.maxDistance));
  }

  VoiceState State(VoiceId id) const override {
    if (!Known(id)) return VoiceState::Stopped;
    ALint state = AL_STOPPED;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return VoiceState::Playing;
    if (state == AL_PAUSED) return VoiceState::Paused;
    return VoiceState::Stopped;
  }

  double Offset(VoiceId id) const override {
    if (!Known(id)) return 0;
    ALfloat sec = 0;
    alGetSourcef(id, AL_SEC_OFFSET, &sec);
    return sec;
  }

  void SetListener(const Vec3& position, const Vec3& forward, const Vec3& up, float gain) override {
    ALfloat pos[3], orient[6];
    ToAl(position, pos);
    ToAl(forward, orient);
    ToAl(up, orient + 3);
    alListenerfv(AL_POSITION, pos);
    alListenerfv(AL_ORIENTATION, orient);
    alListenerf(AL_GAIN, std::max(0.0f, gain));
  }

 private:
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer = 0;
  };

  bool Known(VoiceId id) const { return id && sources_.count(id) != 0; }

  ALuint BufferFor(const AudioClipPtr& clip) {
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end() && !it->second.clip.expired()) return it->second.buffer;
    // Clips that died free their buffers here; no source can hold them (playing_ keeps clips alive).
    for (auto b = buffers_.begin(); b != buffers_.end();) {
      if (b->second.clip.expired()) {
        alDeleteBuffers(1, &b->second.buffer);
        b = buffers_.erase(b);
      } else {
        ++b;
      }
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, clip->data().data(), static_cast<ALsizei>(clip->data().size() * sizeof(int16_t)),
                 clip->frequency());
    if (alGetError() != AL_NO_ERROR) {
      Log::Write("audio: the device refused the clip " + clip->name());
      alDeleteBuffers(1, &buffer);
      return 0;
    }
    buffers_[clip.get()] = Buffer{clip, buffer};
    return buffer;
  }

  ALCdevice* device_;
  ALCcontext* context_;
  std::unordered_set<ALuint> sources_;
  std::unordered_map<ALuint, AudioClipPtr> playing_;
  std::unordered_map<const AudioClip*, Buffer> buffers_;
  bool warnedVoices_ = false;
};

}  // namespace

std::unique_ptr<Backend> MakeOpenAlBackend() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    Log::Write("audio: no output device; sounds are tracked but not heard");
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    Log::Write("audio: the output device could not be set up; sounds are tracked but not heard");
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  return std::make_unique<OpenAlBackend>(device, context);
}

}  // namespace engine::audio
