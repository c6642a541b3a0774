#pragma once
// What plays the sound: OpenAL on a real device, or a silent stand-in that only keeps time, so
// headless runs and machines without speakers still know which sources play and for how long.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/math.h"

namespace engine::audio {

using VoiceId = uint32_t;  // 0: none
constexpr VoiceId kNoVoice = 0;

enum class VoiceState { Stopped, Playing, Paused };

// Everything about a voice that may change while it plays.
struct VoiceParams {
  float gain = 1;
  float pitch = 1;
  bool loop = false;
  bool spatial = false;  // false: 2D, heard at the listener whatever the position
  Vec3 position{0, 0, 0};
  float minDistance = 1;
  float maxDistance = 500;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;

  // kNoVoice when the device has no voices left.
  virtual VoiceId Open() = 0;
  virtual void Close(VoiceId voice) = 0;
  // Starts `clip` from its beginning.
  virtual void Play(VoiceId voice, const AudioClipPtr& clip, const VoiceParams& params) = 0;
  virtual void Pause(VoiceId voice) = 0;
  virtual void Resume(VoiceId voice) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void Update(VoiceId voice, const VoiceParams& params) = 0;
  virtual VoiceState State(VoiceId voice) const = 0;
  virtual double Offset(VoiceId voice) const = 0;  // seconds into the clip

  virtual void SetListener(const Vec3& position, const Vec3& forward, const Vec3& up, float gain) = 0;
  // Real devices advance by themselves; the silent backend moves its voices on by this much.
  virtual void Advance(double seconds) {}
};

std::unique_ptr<Backend> MakeSilentBackend();
// nullptr (with a log line) when no output device can be opened.
std::unique_ptr<Backend> MakeOpenAlBackend();

// Pitch range both backends honour; OpenAL refuses zero and negative pitch.
constexpr float kMinPitch = 0.01f;
constexpr float kMaxPitch = 10.0f;

}  // namespace engine::audio
