#include "game/ambient/random_music_player.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/session/save_data.h"

VARNOK_COMPONENT(RandomMusicPlayer, engine::Behaviour) {
  t.Field("StartTracks", &RandomMusicPlayer::StartTracks);
  t.Field("MusicTracks", &RandomMusicPlayer::MusicTracks);
  t.Field("m_volume", &RandomMusicPlayer::m_volume);
  t.Handler("SetVolume", &RandomMusicPlayer::SetVolume);
}

VARNOK_STATICS_FROM_LIST(RandomMusicPlayer, VARNOK_RANDOM_MUSIC_PLAYER_STATICS)

void RandomMusicPlayer::OnCreate() {
  engine::World& world = object().world();
  // Every menu scene carries a player so that any of them can start the game; the one that came
  // first keeps playing and later copies take themselves away.
  if (world.FindObjectsOfType<RandomMusicPlayer>().size() > 1) {
    world.Destroy(&object());
    return;
  }
  if (!m_firstStart) return;

  world.DontDestroyOnLoad(object());
  Instance = this;
  m_volume = SaveData::MusicVolume();

  _AudioSource = GetComponent<engine::AudioSource>();
  if (!_AudioSource) {
    engine::Log::Write("music: no audio source on " + object().Path() + ", the run stays silent");
    m_firstStart = false;
    return;
  }
  _AudioSource->playOnAwake = false;
  _AudioSource->loop = false;
  _AudioSource->volume = m_volume;
  if (StartTracks.empty() && MusicTracks.empty()) engine::Log::Write("music: " + object().Path() + " has no tracks");

  PlayRandom(StartTracks.empty() ? MusicTracks : StartTracks);
  m_firstStart = false;
}

void RandomMusicPlayer::OnTick() {
  if (!_AudioSource) return;
  if (m_volume == 0) {
    _AudioSource->Pause();
    return;
  }
  _AudioSource->volume = m_volume;
  // A paused track counts as not playing: raising the volume again starts a fresh one.
  if (!_AudioSource->isPlaying()) PlayRandom(MusicTracks);
}

void RandomMusicPlayer::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void RandomMusicPlayer::PlayRandom(const std::vector<engine::AudioClipPtr>& tracks) {
  if (tracks.empty()) return;
  const auto index = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(tracks.size())));
  _AudioSource->clip = tracks[index];
  _AudioSource->Play();
}
