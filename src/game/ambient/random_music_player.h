#pragma once
// The background music: one player for the whole run, kept across scene loads, that plays random
// tracks back to back at the stored music volume.
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"
#include "engine/core/static_fields.h"

namespace engine {
class AudioSource;
}

class RandomMusicPlayer : public engine::Behaviour {
 public:
#define VARNOK_RANDOM_MUSIC_PLAYER_STATICS(F, K) K(engine::Ref<RandomMusicPlayer>, Instance, nullptr) F(bool, m_firstStart, true)
  VARNOK_STATIC_FIELDS(VARNOK_RANDOM_MUSIC_PLAYER_STATICS)

  std::vector<engine::AudioClipPtr> StartTracks;  // the first track of the run; may be empty
  std::vector<engine::AudioClipPtr> MusicTracks;  // every later track
  engine::Ref<engine::AudioSource> _AudioSource;
  float m_volume = 0.8f;

  void OnCreate() override;
  void OnTick() override;
  void OnDestroy() override;
  void SetVolume(float volume) { m_volume = volume; }

  VARNOK_STATICS_MEMBERS();

 private:
  void PlayRandom(const std::vector<engine::AudioClipPtr>& tracks);
};
