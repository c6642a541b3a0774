#pragma once
// Sound in the scene: AudioSource plays clips from its object, AudioListener is the ear that
// follows its object (usually the camera). Both are engine components set from scene files.
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"
#include "engine/core/static_fields.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
 public:
  AudioSource() = default;
  ~AudioSource() override;

  // Editor-set. Changes made from code reach the device at the end of the frame.
  AudioClipPtr clip;
  float volume = 1;
  float pitch = 1;  // 2 plays twice as fast and an octave up; kept within 0.01..10
  bool loop = false;
  bool playOnAwake = true;  // plays `clip` whenever the source becomes active and enabled
  bool mute = false;
  bool spatial = false;     // true: heard from the object's position, fading with distance
  float minDistance = 1;    // full volume up to here
  float maxDistance = 500;  // no further fading beyond here

  // Starts `clip` from its beginning, also when it is already playing.
  void Play();
  // Pauses the clip and any one-shots; UnPause continues them where they were.
  void Pause();
  void UnPause();
  // Stops the clip and every one-shot of this source.
  void Stop();
  // Plays `shot` once on top of whatever the source plays, at volume × volumeScale, without
  // touching `clip`. Several may overlap.
  void PlayOneShot(const AudioClipPtr& shot, float volumeScale = 1);
  // True while the clip or any one-shot is playing; false when stopped, finished or paused.
  bool isPlaying() const;
  // Seconds into the clip.
  double time() const;

 protected:
  void Enabled() override;
  void Disabled() override;

 private:
  friend class AudioSystem;
  struct Shot {
    audio::VoiceId voice;
    float scale;
  };
  audio::VoiceParams Params(float scale, bool clipVoice) const;
  audio::Backend* backend() const;
  bool CanPlay(const char* what);
  void Sync();  // end of frame: clip changes, parameters, finished one-shots
  void ReleaseVoices();

  AudioSystem* system_ = nullptr;
  audio::VoiceId main_ = audio::kNoVoice;
  AudioClipPtr bound_;  // the clip the main voice was started with
  audio::VoiceParams applied_;
  std::vector<Shot> shots_;
  bool warned_ = false;
};

class AudioListener : public Component {
 public:
  // volume: the global volume of everything heard, 0 to 1 and beyond.
#define VARNOK_AUDIO_LISTENER_STATICS(F, K) F(float, volume, 1)
  VARNOK_STATIC_FIELDS(VARNOK_AUDIO_LISTENER_STATICS)
  VARNOK_STATICS_MEMBERS();
};

}  // namespace engine
