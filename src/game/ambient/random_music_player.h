#pragma once
// The background music: one player for the whole run, kept across scene loads, that plays random
// tracks back to back at the stored music volume.
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"

namespace engine {
class AudioSource;
}

class RandomMusicPlayer : public engine::Behaviour {
 public:
  static inline engine::Ref<RandomMusicPlayer> Instance;
  static inline bool m_firstStart = true;

  std::vector<engine::AudioClipPtr> StartTracks;  // the first track of the run; may be empty
  std::vector<engine::AudioClipPtr> MusicTracks;  // every later track
  engine::Ref<engine::AudioSource> _AudioSource;
  float m_volume = 0.8f;

  void OnCreate() override;
  void OnTick() override;
  void OnDestroy() override;
  void SetVolume(float volume) { m_volume = volume; }

  static void ResetStatics();

 private:
  void PlayRandom(const std::vector<engine::AudioClipPtr>& tracks);
};
