// Sound through OpenAL Soft. One AL source per voice, one AL buffer per clip, made on first play
// and kept while the clip lives. A streamed clip (music) instead gets a few buffers of its own per
// voice, refilled from the file every frame as the device uses them up.
#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_decoding.h"
#include "engine/audio/device_chatter.h"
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
    for (auto& [source, stream] : streams_) EndStream(source, *stream);
    streams_.clear();
    for (auto& [source, clip] : playing_) {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
    }
    for (ALuint s : sources_) alDeleteSources(1, &s);
    for (auto& [key, b] : buffers_) alDeleteBuffers(1, &b.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    ForwardDeviceChatter();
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
    DropStream(id);
    alSourcei(s, AL_BUFFER, 0);
    alDeleteSources(1, &s);
    sources_.erase(it);
    playing_.erase(id);
  }

  void Play(VoiceId id, const AudioClipPtr& clip, const VoiceParams& params) override {
    if (!Known(id)) return;
    alSourceStop(id);
    DropStream(id);
    alSourcei(id, AL_BUFFER, 0);
    playing_.erase(id);
    if (!clip) return;
    if (clip->streamed()) {
      PlayStreamed(id, clip, params);
      return;
    }
    const ALuint buffer = BufferFor(clip);
    if (!buffer) return;
    alSourcei(id, AL_BUFFER, static_cast<ALint>(buffer));
    playing_[id] = clip;  // keeps the clip, and so its buffer, alive while the source holds it
    Update(id, params);
    alSourcePlay(id);
  }

  void Pause(VoiceId id) override {
    if (State(id) != VoiceState::Playing) return;
    alSourcePause(id);
    if (Stream* st = StreamOf(id)) st->paused = true;
  }
  void Resume(VoiceId id) override {
    if (State(id) != VoiceState::Paused) return;
    alSourcePlay(id);
    if (Stream* st = StreamOf(id)) st->paused = false;
  }
  void Stop(VoiceId id) override {
    if (!Known(id)) return;
    alSourceStop(id);
    DropStream(id);
  }

  void Update(VoiceId id, const VoiceParams& p) override {
    if (!Known(id)) return;
    alSourcef(id, AL_GAIN, std::max(0.0f, p.gain));
    alSourcef(id, AL_PITCH, std::clamp(p.pitch, kMinPitch, kMaxPitch));
    // A streamed voice loops by starting its file again; an AL loop would repeat the queue.
    if (Stream* st = StreamOf(id)) st->loop = p.loop;
    alSourcei(id, AL_LOOPING, p.loop && !StreamOf(id) ? AL_TRUE : AL_FALSE);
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
    // A stream that ran dry between two frames (a long load) is still playing: the next refill
    // starts it again.
    if (const Stream* st = StreamOf(id); st && !st->ended) return st->paused ? VoiceState::Paused : VoiceState::Playing;
    return VoiceState::Stopped;
  }

  double Offset(VoiceId id) const override {
    if (!Known(id)) return 0;
    if (const Stream* st = StreamOf(id)) {
      ALint sample = 0, state = AL_STOPPED;
      alGetSourcei(id, AL_SOURCE_STATE, &state);
      size_t into = 0;
      if (state == AL_STOPPED) {
        // Run dry: the device is at the end of what was queued, and reports no offset at all.
        for (size_t frames : st->queuedFrames) into += frames;
      } else {
        alGetSourcei(id, AL_SAMPLE_OFFSET, &sample);
        into = static_cast<size_t>(std::max(0, sample));
      }
      const double total = static_cast<double>(st->clip->samples());
      const double frame = std::fmod(static_cast<double>(st->playedFrames + into), total);
      return frame / st->clip->frequency();
    }
    ALfloat sec = 0;
    alGetSourcef(id, AL_SEC_OFFSET, &sec);
    return sec;
  }

  void Advance(double) override {
    for (auto& [id, st] : streams_) Refill(id, *st);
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
  // About a second and a half of sound queued per streamed voice: plenty for any frame.
  static constexpr size_t kStreamBuffers = 4;
  static constexpr size_t kStreamFrames = 16384;

  struct Stream {
    AudioClipPtr clip;
    std::unique_ptr<SampleStream> reader;
    std::array<ALuint, kStreamBuffers> buffers{};
    std::vector<ALuint> free;          // buffers not queued
    std::vector<size_t> queuedFrames;  // frames in each queued buffer, oldest first
    std::vector<int16_t> scratch;
    size_t playedFrames = 0;  // frames of the buffers already played
    bool loop = false, paused = false;
    bool ended = false;    // the file is read out and the queue has drained
    bool readOut = false;  // the file is read out
  };

  Stream* StreamOf(VoiceId id) {
    auto it = streams_.find(id);
    return it == streams_.end() ? nullptr : it->second.get();
  }
  const Stream* StreamOf(VoiceId id) const {
    auto it = streams_.find(id);
    return it == streams_.end() ? nullptr : it->second.get();
  }

  void PlayStreamed(VoiceId id, const AudioClipPtr& clip, const VoiceParams& params) {
    auto st = std::make_unique<Stream>();
    st->clip = clip;
    st->reader = clip->OpenStream();
    if (!st->reader) return;
    alGetError();
    alGenBuffers(static_cast<ALsizei>(kStreamBuffers), st->buffers.data());
    if (alGetError() != AL_NO_ERROR) {
      Log::Write("audio: the device refused the clip " + clip->name());
      return;
    }
    st->free.assign(st->buffers.begin(), st->buffers.end());
    st->loop = params.loop;
    Stream& ref = *st;
    streams_[id] = std::move(st);
    playing_[id] = clip;
    Update(id, params);
    Refill(id, ref);
    alSourcePlay(id);
  }

  // Takes back the buffers the device has played and queues fresh pieces of the file in them.
  void Refill(VoiceId id, Stream& st) {
    if (st.ended) return;
    ALint processed = 0;
    alGetSourcei(id, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
      ALuint b = 0;
      alSourceUnqueueBuffers(id, 1, &b);
      st.free.push_back(b);
      if (!st.queuedFrames.empty()) {
        st.playedFrames += st.queuedFrames.front();
        st.queuedFrames.erase(st.queuedFrames.begin());
      }
    }
    const int channels = st.clip->channels();
    const ALenum format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    st.scratch.resize(kStreamFrames * static_cast<size_t>(channels));
    while (!st.free.empty() && !st.readOut) {
      size_t got = st.reader->Read(st.scratch.data(), kStreamFrames);
      if (got == 0 && st.loop && st.reader->Rewind()) got = st.reader->Read(st.scratch.data(), kStreamFrames);
      if (got == 0) {
        st.readOut = true;
        break;
      }
      const ALuint b = st.free.back();
      st.free.pop_back();
      alBufferData(b, format, st.scratch.data(), static_cast<ALsizei>(got * channels * sizeof(int16_t)),
                   st.clip->frequency());
      alSourceQueueBuffers(id, 1, &b);
      st.queuedFrames.push_back(got);
    }
    ALint state = AL_STOPPED;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    if (st.queuedFrames.empty() && st.readOut) {
      st.ended = true;
    } else if (state == AL_STOPPED && !st.paused && !st.queuedFrames.empty()) {
      alSourcePlay(id);  // it ran dry: carry on where the file is
    }
  }

  void EndStream(VoiceId id, Stream& st) {
    alSourceStop(id);
    alSourcei(id, AL_BUFFER, 0);
    alDeleteBuffers(static_cast<ALsizei>(kStreamBuffers), st.buffers.data());
  }

  void DropStream(VoiceId id) {
    auto it = streams_.find(id);
    if (it == streams_.end()) return;
    EndStream(id, *it->second);
    streams_.erase(it);
  }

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
  std::unordered_map<ALuint, std::unique_ptr<Stream>> streams_;
  bool warnedVoices_ = false;
};

}  // namespace

std::unique_ptr<Backend> MakeOpenAlBackend() {
  CaptureDeviceChatter();
  ALCdevice* device = alcOpenDevice(nullptr);
  ForwardDeviceChatter();
  if (!device) {
    Log::Write("audio: no output device; sounds are tracked but not heard");
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  const bool current = context && alcMakeContextCurrent(context);
  ForwardDeviceChatter();
  if (!current) {
    Log::Write("audio: the output device could not be set up; sounds are tracked but not heard");
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  return std::make_unique<OpenAlBackend>(device, context);
}

}  // namespace engine::audio
